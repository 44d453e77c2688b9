#pragma once

#include "core/Matrix3.h"
#include "core/Point3.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/model/ModelShape.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>

// Helpers shared by the mesh importers.

// What every mesh import does to the model it returns: the wire-frame display
// on, and the current layer.
void FinishMeshImport(ModelShape* model);

// (b - a) x (c - a), made a unit vector when it is longer than 1e-4 (shorter
// ones are left for the model to settle from the winding). Worked out in
// double, so that corners far apart still give a finite normal.
Point3 FaceNormal(const Point3& a, const Point3& b, const Point3& c);

// Past this many millimetres from the origin a coordinate is not taken, like
// an infinity or a NaN: the bound of every design's coordinates, so that the
// box of what is kept, its size, its centre and a grid of placed copies stay
// finite in float, and a model lies where the shapes beside it may.
constexpr float MaxMeshCoordinate = float(MaxDesignCoordinate);

// Finite, and no further out than MaxMeshCoordinate on any axis (an
// infinity or a NaN fails the comparison too). Inline: readers ask it of
// every corner.
inline bool IsUsablePoint(const Point3& p)
{
    return std::fabs(p.x) <= MaxMeshCoordinate && std::fabs(p.y) <= MaxMeshCoordinate
        && std::fabs(p.z) <= MaxMeshCoordinate;
}

// Below this (in mm) on every axis, the model's own float arithmetic on a
// triangle's edges cannot overflow.
constexpr float SmallMeshCoordinate = 1e8f;
// The normal a file gives for the triangle (a, b, c) when the model can take
// it: finite, and either not nearly zero or on a triangle small enough for
// the model to work one out in float (corners far apart overflow it). Else
// the face's own.
inline Point3 UsableNormal(const Point3& given, const Point3& a, const Point3& b, const Point3& c)
{
    // Past 1e30 the model's float square overflows; a NaN fails both tests.
    const float d = given.x * given.x + given.y * given.y + given.z * given.z;
    if (d >= 1e-12f && d <= 1e30f) return given;
    auto small = [](const Point3& p) {
        return std::fabs(p.x) < SmallMeshCoordinate && std::fabs(p.y) < SmallMeshCoordinate
            && std::fabs(p.z) < SmallMeshCoordinate;
    };
    // A vanished normal the model works out from the winding, as it always did.
    if (d < 1e-12f && small(a) && small(b) && small(c)) return given;
    return FaceNormal(a, b, c);
}

// Counts the triangles a reader leaves out because a corner is not usable,
// and says so once the file is read.
class UnusableTriangles
{
public:
    // True when all three corners are usable; else the triangle is counted.
    bool Accept(const Point3& a, const Point3& b, const Point3& c)
    {
        if (IsUsablePoint(a) && IsUsablePoint(b) && IsUsablePoint(c)) {
            ++accepted;
            return true;
        }
        ++count;
        return false;
    }
    qint64 Count() const { return count; }
    // The message for the user: how many were left out, or, when no
    // triangle was usable, that nothing was imported. Empty when nothing
    // was left out.
    QString Text() const;

private:
    qint64 count = 0;
    qint64 accepted = 0;
};

// The placed meshes of a 3MF or AMF import as its result, taking ownership of
// the meshes: null for none; one untransformed mesh as it is; one placed mesh
// baked into a new model; several as a model group with their transforms.
// Finishes the result.
ModelShape* BuildModelFromMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms);

// Placed instances multiply over nested components and constellations; past
// this many placed triangles, or copies of meshes, an import stops instead
// of exhausting memory. Every copy is a model of its own in the result (and
// a row of the import window's mesh list).
constexpr qint64 MaxPlacedTriangles = 50'000'000;
constexpr qint64 MaxPlacedCopies = 100'000;

// Collects placed copies of meshes under the triangle and copy budgets, and
// in the import's budget: every copy holds its triangles and vertices in the
// model the import makes, and placing them is work that asks the progress.
class MeshPlacement
{
public:
    // What a placed triangle and vertex hold in the model made of the
    // copies (the face, its member number, and the placed corner), and what
    // a copy holds besides.
    static constexpr qint64 TriangleBytes = 32;
    static constexpr qint64 VertexBytes = 12;

    // budget may be null: the triangle and copy bounds alone then hold.
    explicit MeshPlacement(ImportBudget* budget = nullptr)
        : budget(budget)
    {
    }
    ~MeshPlacement();
    MeshPlacement(const MeshPlacement&) = delete;
    MeshPlacement& operator=(const MeshPlacement&) = delete;

    // Places a copy of the mesh; false (and nothing placed) once the budget
    // is spent, after which every further call fails too. A copy whose
    // transform would carry a vertex past MaxMeshCoordinate (or is not
    // finite) is left out and counted instead.
    bool Place(const ModelShape* mesh, const Matrix3& transform);
    bool Exceeded() const { return exceeded; }
    // The import's budget had no room for the next copy: the copies placed
    // until then are the result, and the import says so.
    bool Cut() const { return cut; }
    QString CutText(const QString& where) const;
    qint64 Copies() const { return meshes.size(); }
    // Copies left out for their transforms, and the user's word on them.
    qint64 Unusable() const { return unusable; }
    QString UnusableText() const;
    // Hands the placed meshes to BuildModelFromMeshes (null after a spent budget).
    ModelShape* TakeResult(const char* format);

private:
    QList<ModelShape*> meshes;
    QList<Matrix3> transforms;
    // The largest absolute coordinate on each axis of every mesh placed.
    QHash<const ModelShape*, Point3> reach;
    ImportBudget* budget = nullptr;
    qint64 triangles = 0;
    qint64 copiesPlaced = 0;
    qint64 unusable = 0;
    bool exceeded = false;
    bool cut = false;
};

// A count in a mesh file's header: decimal digits with an optional sign and
// blanks around them; a count past what 64 bits hold is the largest they do
// (no file holds it either); 0 when the text is no number.
qint64 HeaderCount(QByteArrayView text);

// What a header counts.
enum class MeshElement : quint8
{
    Vertices,
    Faces,
    Triangles,
};

// Why a file gave no model, as its reader found it, and that nothing was
// imported: the reader's word on a file it cannot read.
QString NoModelText(const QString& why);
// The same for a file of too few bytes to hold a model.
QString TooShortText(size_t bytes);

// The user's word on a header that counts more than its file holds: it says
// how many the header promised and how many the file ended after, and
// whether those were imported or nothing was.
QString CountPastFileText(MeshElement counted, qint64 said, qint64 found, bool imported);

// Adds a triangle to the model (as ModelShape::AddTriangle does) and holds
// in the import's budget what it added there: its face, and the corners it
// was the first to use. False once the budget has no room: the reader stops,
// and the import says why. budget may be null. Inline: readers call it for
// every triangle.
inline bool AddHeldTriangle(ImportBudget* budget, ModelShape& model, const Point3& a, const Point3& b,
    const Point3& c, const Point3& normal, uint16_t attributes)
{
    const qsizetype faces = model.Faces.size(), vertices = model.Vertices.size();
    model.AddTriangle(a, b, c, normal, attributes);
    return !budget
        || budget->Hold(MeshPlacement::TriangleBytes * (model.Faces.size() - faces)
            + MeshPlacement::VertexBytes * (model.Vertices.size() - vertices));
}

// Holds a vertex a reader lists before its faces use it; false once the
// budget has no room. budget may be null.
inline bool HoldListedVertex(ImportBudget* budget)
{
    return !budget || budget->Hold(MeshPlacement::VertexBytes);
}
