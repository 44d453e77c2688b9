#pragma once

#include "core/Matrix3.h"
#include "core/Point3.h"

#include <QList>
#include <QString>

#include <cstdint>

class ModelShape;

// Helpers shared by the mesh importers.

// What every mesh import does to the model it returns: the wire-frame display
// on, and the current layer.
void FinishMeshImport(ModelShape* model);

// (b - a) x (c - a), made a unit vector when it is longer than 1e-4 (shorter
// ones are left for the model to settle from the winding).
Point3 FaceNormal(const Point3& a, const Point3& b, const Point3& c);

// The placed meshes of a 3MF or AMF import as its result, taking ownership of
// the meshes: null for none; one untransformed mesh as it is; one placed mesh
// baked into a new model; several as a model group with their transforms.
// Finishes the result.
ModelShape* BuildModelFromMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms);

// Placed instances multiply over nested components and constellations; past
// this many placed triangles an import stops instead of exhausting memory.
constexpr qint64 MaxPlacedTriangles = 50'000'000;

// Collects placed copies of meshes under the triangle budget.
class MeshPlacement
{
public:
    MeshPlacement() = default;
    ~MeshPlacement();
    MeshPlacement(const MeshPlacement&) = delete;
    MeshPlacement& operator=(const MeshPlacement&) = delete;

    // Places a copy of the mesh; false (and nothing placed) once the budget
    // is spent, after which every further call fails too.
    bool Place(const ModelShape* mesh, const Matrix3& transform);
    bool Exceeded() const { return exceeded; }
    // Hands the placed meshes to BuildModelFromMeshes (null after a spent budget).
    ModelShape* TakeResult(const char* format);

private:
    QList<ModelShape*> meshes;
    QList<Matrix3> transforms;
    qint64 triangles = 0;
    bool exceeded = false;
};
