/*
 * Turns the meshes that readers produce into a finished model, and words the messages about what
 * was left out. MeshPlacement clones each placed mesh while its copy, triangle and memory budgets
 * last, and keeps a transform beside each clone. TakeResult then hands both lists to
 * BuildModelFromMeshes, which picks a single model or a group and finishes it. The remaining
 * functions compute face normals, parse header counts and build texts for the user.
 */
#include "formats/mesh/MeshImport.h"

#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/model/ModelShape.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>

void FinishMeshImport(ModelShape* model)
{
    if (!model) return;
    model->SetDisplayFlag(true);
    model->SetLayer(theApp.GetCurrentCutSetting());
}

// The cross product's length is twice the triangle's area. Corners (0,0,0), (2,0,0) and (0,3,0)
// give (0,0,6), returned as (0,0,1); two equal corners give a zero vector, which is returned
// undivided.
Point3 FaceNormal(const Point3& a, const Point3& b, const Point3& c)
{
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 1e-4) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    return Point3(float(nx), float(ny), float(nz));
}

QString UnusableTriangles::Text() const
{
    if (count == 0) return QString();
    // Text is meant for the end of reading: while no triangle has been accepted yet, it says that
    // nothing was imported.
    if (accepted == 0)
        return QCoreApplication::translate("MeshImport",
            "Every triangle of the file has a corner whose coordinates are not finite numbers (or lie more "
            "than %1 mm out); nothing was imported.")
            .arg(double(MaxMeshCoordinate));
    // Worked out before the call: lupdate's parser does not end on a
    // template argument list among translate()'s arguments.
    const int shown = int(std::min(count, qint64(INT32_MAX)));
    return QCoreApplication::translate("MeshImport",
        "%n triangle(s) were left out: a corner's coordinates are not finite numbers (or lie more than %1 "
        "mm out).",
        nullptr, shown)
        .arg(double(MaxMeshCoordinate));
}

ModelShape* BuildModelFromMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms)
{
    if (meshes.isEmpty()) return nullptr;
    ModelShape* result = nullptr;
    if (meshes.size() == 1) {
        // The two lists are paired by index. value(0) gives a default-constructed matrix when no
        // transforms were passed, where first() would not be allowed.
        const Matrix3 t = transforms.value(0);
        if (t.IsIdentity()) {
            result = meshes.first();
        } else {
            result = new ModelShape;
            ModelShape::AppendTransformed(result, meshes.first(), t);
            // The meshes belong to this function, and the baked model holds its own transformed
            // geometry, so the source is deleted here.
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
    // Frees only the clones that were never handed over, since TakeResult empties the list first.
    // The source meshes passed to Place are not touched.
    qDeleteAll(meshes);
}

bool MeshPlacement::Place(const ModelShape* mesh, const Matrix3& transform)
{
    if (cut) return false;
    // A null mesh counts as placed, so the caller's walk continues past it.
    if (exceeded || !mesh) return !exceeded;
    // Tested before anything is added, so the totals never pass the bounds: with 100,000 copies
    // held, the next one is refused and exceeded stays set.
    if (triangles + mesh->Faces.size() > MaxPlacedTriangles || meshes.size() >= MaxPlacedCopies) {
        exceeded = true;
        return false;
    }
    // The extents are worked out once per source mesh and found again by its address. A mesh must
    // therefore stay alive and unchanged for as long as copies of it are being placed.
    auto found = reach.constFind(mesh);
    if (found == reach.constEnd()) {
        Point3 r;
        for (const Point3& v : mesh->Vertices) {
            r.x = std::max(r.x, std::fabs(v.x));
            r.y = std::max(r.y, std::fabs(v.y));
            r.z = std::max(r.z, std::fabs(v.z));
        }
        found = reach.insert(mesh, r);
    }
    // Each mapped coordinate is at most this far out; worked out in double so
    // that the bound itself cannot overflow.
    const Point3& r = *found;
    // A coordinate cannot exceed the sum of the absolute terms that make it up. With m11 = 2, dx =
    // -5, a reach of 10 on x and no other terms, x is at most 25. This costs the same for any
    // number of vertices, but may refuse a copy whose real corners would just fit.
    const Matrix3& t = transform;
    const double x = std::fabs(double(t.m11)) * r.x + std::fabs(double(t.m21)) * r.y
        + std::fabs(double(t.m31)) * r.z + std::fabs(double(t.dx));
    const double y = std::fabs(double(t.m12)) * r.x + std::fabs(double(t.m22)) * r.y
        + std::fabs(double(t.m32)) * r.z + std::fabs(double(t.dy));
    const double z = std::fabs(double(t.m13)) * r.x + std::fabs(double(t.m23)) * r.y
        + std::fabs(double(t.m33)) * r.z + std::fabs(double(t.dz));
    // A NaN anywhere fails every comparison, so it fails this one too.
    if (!(std::max({ x, y, z }) <= double(MaxMeshCoordinate))) {
        ++unusable;
        return true;
    }
    // A copy of 12 triangles and 8 vertices asks for 32 * 12 + 12 * 8 = 480 bytes on top of the
    // shape's overhead. This comes before Clone, so that a copy without room is never made.
    if (budget) {
        const qint64 bytes = ImportBudget::ShapeOverhead + TriangleBytes * mesh->Faces.size()
            + VertexBytes * mesh->Vertices.size();
        if (!budget->Fits(bytes)) {
            cut = true;
            return false;
        }
        // The work is the triangles placed; a stop asked for ends it here.
        if (!budget->Hold(bytes) || !budget->Spend(1 + mesh->Faces.size())) {
            // A cancelled import is not marked as cut, so Cut does not report a lack of room for
            // it.
            cut = budget->Reason() != ImportBudget::Stop::Cancelled;
            return false;
        }
    }
    triangles += mesh->Faces.size();
    // Kept apart from the list's size because TakeResult empties the list, while CutText still
    // needs the number afterwards.
    ++copiesPlaced;
    meshes.append(static_cast<ModelShape*>(mesh->Clone(nullptr)));
    transforms.append(transform);
    return true;
}

QString MeshPlacement::UnusableText() const
{
    const int shown = int(std::min(unusable, qint64(INT32_MAX)));
    return QCoreApplication::translate("MeshImport",
        "%n placement(s) were left out: each would carry its mesh more than %1 mm out, or is not a finite "
        "transform.",
        nullptr, shown)
        .arg(double(MaxMeshCoordinate));
}

QString MeshPlacement::CutText(const QString& where) const
{
    const qint64 limit = budget ? budget->MemoryLimit() >> 20 : 0;
    return QCoreApplication::translate("MeshImport",
        "The file's %1 place more triangles than an import may keep (%2 MiB); only the first %L3 copies of "
        "its meshes (%L4 triangles) were placed.")
        .arg(where)
        .arg(limit)
        .arg(copiesPlaced)
        .arg(triangles);
}

ModelShape* MeshPlacement::TakeResult(const char* format)
{
    if (exceeded) {
        qWarning().noquote() << format << "Import: more than" << MaxPlacedTriangles << "placed triangles or"
                             << MaxPlacedCopies << "copies, nothing imported";
        return nullptr;
    }
    // Emptying the members passes ownership on; otherwise the destructor would delete meshes that
    // the result now uses.
    const QList<ModelShape*> taken = std::exchange(meshes, {});
    const QList<Matrix3> placed = std::exchange(transforms, {});
    return BuildModelFromMeshes(taken, placed);
}

qint64 HeaderCount(QByteArrayView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) return 0;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        // Holds the value at INT64_MAX instead of overflowing, yet goes on reading, so that a
        // later character that is no digit still makes the result 0. "+12" gives 12, "-12" gives
        // -12 and "12a" gives 0.
        value = value > (INT64_MAX - (c - '0')) / 10 ? INT64_MAX : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

QString NoModelText(const QString& why)
{
    return why + QLatin1Char('\n') + QCoreApplication::translate("MeshImport", "Nothing was imported.");
}

QString TooShortText(size_t bytes)
{
    return NoModelText(QCoreApplication::translate(
        "MeshImport", "The file holds %n byte(s), too few for a model.", nullptr, int(bytes)));
}

QString CountPastFileText(MeshElement counted, qint64 said, qint64 found, bool imported)
{
    // Whole sentences, so that each reads right in translation; by element,
    // then nothing imported or those found.
    static const char* const texts[][2] = {
        { QT_TRANSLATE_NOOP(
              "MeshImport", "The file says it holds %L1 vertices but ends after %L2: it was not imported."),
            QT_TRANSLATE_NOOP("MeshImport",
                "The file says it holds %L1 vertices but ends after %L2: only those were imported.") },
        { QT_TRANSLATE_NOOP(
              "MeshImport", "The file says it holds %L1 faces but ends after %L2: it was not imported."),
            QT_TRANSLATE_NOOP("MeshImport",
                "The file says it holds %L1 faces but ends after %L2: only those were imported.") },
        { QT_TRANSLATE_NOOP(
              "MeshImport", "The file says it holds %L1 triangles but ends after %L2: it was not imported."),
            QT_TRANSLATE_NOOP("MeshImport",
                "The file says it holds %L1 triangles but ends after %L2: only those were imported.") },
    };
    // The enum's value picks the row, so the rows of texts must stay in the order of MeshElement:
    // vertices, faces, triangles.
    return QCoreApplication::translate("MeshImport", texts[int(counted)][imported ? 1 : 0])
        .arg(said)
        .arg(found);
}
