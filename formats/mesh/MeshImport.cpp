#include "formats/mesh/MeshImport.h"

#include "core/AppContext.h"
#include "shapes/model/ModelShape.h"

#include <QDebug>

#include <cmath>

void FinishMeshImport(ModelShape* model)
{
    if (!model) return;
    model->SetDisplayFlag(true);
    model->SetLayer(theApp.GetCurrentCutSetting());
}

Point3 FaceNormal(const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 u = b - a;
    const Point3 v = c - a;
    Point3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 1e-4f) n = n * (1.0f / len);
    return n;
}

ModelShape* BuildModelFromMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms)
{
    if (meshes.isEmpty()) return nullptr;
    ModelShape* result = nullptr;
    if (meshes.size() == 1) {
        const Matrix3 t = transforms.value(0);
        if (t.IsIdentity()) {
            result = meshes.first();
        } else {
            result = new ModelShape;
            ModelShape::AppendTransformed(result, meshes.first(), t);
            delete meshes.first();
        }
    } else {
        auto* group = new GroupModelShape;
        group->SetMeshes(meshes, transforms);
        result = group;
    }
    FinishMeshImport(result);
    return result;
}

MeshPlacement::~MeshPlacement()
{
    qDeleteAll(meshes);
}

bool MeshPlacement::Place(const ModelShape* mesh, const Matrix3& transform)
{
    if (exceeded || !mesh) return !exceeded;
    if (triangles + mesh->Faces.size() > MaxPlacedTriangles) {
        exceeded = true;
        return false;
    }
    triangles += mesh->Faces.size();
    meshes.append(static_cast<ModelShape*>(mesh->Clone(nullptr)));
    transforms.append(transform);
    return true;
}

ModelShape* MeshPlacement::TakeResult(const char* format)
{
    if (exceeded) {
        qWarning().noquote() << format << "Import: more than" << MaxPlacedTriangles
                             << "placed triangles, nothing imported";
        return nullptr;
    }
    const QList<ModelShape*> taken = std::exchange(meshes, {});
    const QList<Matrix3> placed = std::exchange(transforms, {});
    return BuildModelFromMeshes(taken, placed);
}
