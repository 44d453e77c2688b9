/*
 * Merges member models, each under its own transform, into the group's single mesh, with
 * FaceMember telling which member a face came from. Rebuild does the merging and runs when the
 * member list, the selection or ShowAll changes through its setter; AppendMesh only extends the
 * lists, so appended members stay out of the mesh until the next Rebuild. ArrangeMembers works out
 * the grid layout on a copy of the transforms, and the stored ones stay as they were given. The
 * group owns its members and deletes them.
 */
#include "shapes/model/ModelShape.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// For normals, which turn and scale with a transform but must not be moved by it.
Matrix3 LinearPart(Matrix3 m)
{
    m.SetTranslation(Point3());
    return m;
}

// The box of a member's raw vertices under a transform (its eight corners).
Box3 MappedMeshBox(ModelShape& mesh, const Matrix3& t)
{
    // The box of the mapped corners encloses the mapped vertices, but it can be larger than their
    // tightest box when the transform turns the mesh.
    const auto corners = mesh.GetMeshBox().Corners();
    Box3 box = Box3::FromPoint(t.Map(corners[0]));
    for (const Point3& c : corners)
        box.AddPoint(t.Map(c));
    return box;
}

Point3 Centre(const Box3& b)
{
    return Point3(b.x + b.width * 0.5f, b.y + b.height * 0.5f, b.z + b.depth * 0.5f);
}

} // namespace

GroupModelShape::~GroupModelShape()
{
    qDeleteAll(Meshes);
}

Shape* GroupModelShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new GroupModelShape;
    copy->MeshTransforms = MeshTransforms;
    copy->CurrentMesh = CurrentMesh;
    copy->ShowAll = ShowAll;
    // Null members are kept as null entries so that indices still match MeshTransforms and
    // FaceMember. Members are cloned without the callback, which hears of the group alone.
    for (const ModelShape* m : Meshes)
        copy->Meshes.append(m ? static_cast<ModelShape*>(m->Clone(nullptr)) : nullptr);
    copy->Vertices = Vertices;
    copy->Faces = Faces;
    copy->FaceMember = FaceMember;
    copy->MeshBoxDirty = true;
    CopyModelValuesInto(copy);
    if (callback) callback->ShapeCopied(copy, const_cast<GroupModelShape*>(this));
    return copy;
}

void GroupModelShape::SetMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms)
{
    // The new list may hold members of the old one. Only those that are not carried over are
    // deleted, and this has to happen before Meshes is replaced.
    const QSet<ModelShape*> kept(meshes.cbegin(), meshes.cend());
    for (ModelShape* m : std::as_const(Meshes))
        if (!kept.contains(m)) delete m;
    Meshes = meshes;
    MeshTransforms = transforms;
    // Rebuild merges no more members than there are transforms, so a short list would drop the
    // last members.
    while (MeshTransforms.size() < Meshes.size())
        MeshTransforms.append(Matrix3());
    Rebuild();
}

void GroupModelShape::AppendMesh(ModelShape* mesh, const Matrix3& transform)
{
    if (!mesh) return;
    Meshes.append(mesh);
    MeshTransforms.append(transform);
}

void GroupModelShape::SetCurrentModel(int index)
{
    // -1 means that no single member is selected, and an index outside the list becomes -1: with
    // three members, 3 does.
    if (index < -1 || index >= Meshes.size()) index = -1;
    if (index == CurrentMesh) return;
    CurrentMesh = index;
    Rebuild();
}

void GroupModelShape::SetShowAll(bool on)
{
    if (on == ShowAll) return;
    ShowAll = on;
    Rebuild();
}

void GroupModelShape::Rebuild()
{
    Vertices.clear();
    Faces.clear();
    FaceMember.clear();
    QList<Matrix3> transforms = MeshTransforms;
    // SetMeshes leaves CurrentMesh alone, so it may point past a shorter new list. Such an index
    // counts as no selection.
    const bool single = CurrentMesh >= 0 && CurrentMesh < Meshes.size();
    if (!single && ShowAll) transforms = ArrangeMembers(transforms);
    // A member shown alone leaves its place in the group and appears in its own coordinates.
    if (single && CurrentMesh < transforms.size()) transforms[CurrentMesh] = Matrix3();

    const qsizetype count = std::min(Meshes.size(), transforms.size());
    for (qsizetype m = 0; m < count; ++m) {
        const ModelShape* mesh = Meshes[m];
        if (!mesh || (single && m != CurrentMesh)) continue;
        const Matrix3& t = transforms[m];
        const Matrix3 linear = LinearPart(t);
        // Vertices are not merged between members, so indices shift by the number already listed:
        // after a member of 8 vertices, the face 0 1 2 of the next becomes 8 9 10.
        const auto base = int32_t(Vertices.size());
        const qsizetype n = mesh->Vertices.size();
        for (const Point3& v : mesh->Vertices)
            Vertices.append(t.Map(v));
        for (const ModelFace& f : mesh->Faces) {
            // Checked against the member's own count before base is added. Afterwards -1 would
            // name the last vertex of the member before, and n would lie past the end of the list.
            if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0 || f.i0 >= n || f.i1 >= n || f.i2 >= n) continue;
            ModelFace g = f;
            g.i0 += base;
            g.i1 += base;
            g.i2 += base;
            const Point3& a = Vertices[g.i0];
            const Point3& b = Vertices[g.i1];
            const Point3& c = Vertices[g.i2];
            // Tested on the mapped corners, since a transform can flatten or shrink a sound
            // triangle. The vertices stay listed even when the face is left out.
            if (IsDegenerateTriangle(a, b, c)) continue;
            const Point3 mapped = linear.Map(f.normal);
            const float len = std::sqrt(mapped.x * mapped.x + mapped.y * mapped.y + mapped.z * mapped.z);
            // A mapped normal shorter than about 1e-6, such as a zero one, gives no direction and
            // is replaced by that of the mapped corners. Others are brought back to length 1,
            // which a scaling transform changes.
            g.normal = len * len >= 1e-12f ? mapped * (1.0f / len) : TriangleNormal(a, b, c);
            // Faces and FaceMember grow together, one entry each, so one index serves both.
            Faces.append(g);
            FaceMember.append(int32_t(m));
        }
    }
    MeshBoxDirty = true;
    DepthCache = DepthCacheEntry();
    // Another set of members is another height map.
    DepthMapDirty = true;
    InvalidateAll();
    PropertyChanged();
}

QList<Matrix3> GroupModelShape::ArrangeMembers(QList<Matrix3> transforms)
{
    const qsizetype count = std::min(Meshes.size(), transforms.size());
    QList<qsizetype> members;
    QList<Box3> boxes;
    float cellW = 0.0f, cellH = 0.0f;
    for (qsizetype i = 0; i < count; ++i) {
        if (!Meshes[i]) continue;
        // Measured under the member's own transform, so its scale and turn count towards the cell
        // size.
        const Box3 b = MappedMeshBox(*Meshes[i], transforms[i]);
        members.append(i);
        boxes.append(b);
        cellW = std::max(cellW, b.width);
        cellH = std::max(cellH, b.height);
    }
    if (members.size() < 2) return transforms;
    // Near-square grid, first member at the top left, the whole centred on
    // the origin; a tenth of the largest footprint (at least 1 mm) between.
    const float gap = std::max(1.0f, 0.1f * std::max(cellW, cellH));
    cellW += gap;
    cellH += gap;
    // Five members give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows. The last row fills from
    // the left.
    const int columns = int(std::ceil(std::sqrt(double(members.size()))));
    const int rows = int((members.size() + columns - 1) / columns);
    for (qsizetype k = 0; k < members.size(); ++k) {
        const int col = int(k % columns);
        const int row = int(k / columns);
        // With 3 columns the cell centres lie at -1, 0 and 1 cell widths; with 2 rows at 0.5 and
        // -0.5 cell heights, the first row having the larger y.
        const float cx = (float(col) - float(columns - 1) * 0.5f) * cellW;
        const float cy = (float(rows - 1) * 0.5f - float(row)) * cellH;
        const Point3 c = Centre(boxes[k]);
        Matrix3& t = transforms[members[k]];
        // Moves the centre of the member's box onto the centre of its cell. Only x and y change;
        // the height stays.
        t.dx += cx - c.x;
        t.dy += cy - c.y;
    }
    return transforms;
}

// True when the grid would move a member from its stored place. Arranging an arranged group again
// gives the same offsets up to float rounding, hence the tolerance.
bool GroupModelShape::LayoutChanged()
{
    if (Meshes.size() < 2) return false;
    const QList<Matrix3> arranged = ArrangeMembers(MeshTransforms);
    const qsizetype n = std::min(arranged.size(), MeshTransforms.size());
    for (qsizetype i = 0; i < n; ++i)
        if (std::fabs(arranged[i].dx - MeshTransforms[i].dx) > 0.001f
            || std::fabs(arranged[i].dy - MeshTransforms[i].dy) > 0.001f)
            return true;
    return false;
}

void GroupModelShape::MeshFootprints(QList<Rect2>& out)
{
    out.clear();
    QList<Matrix3> transforms = MeshTransforms;
    // CurrentMesh plays no part here: members get a footprint even while another one is shown
    // alone.
    if (ShowAll && Meshes.size() >= 2) transforms = ArrangeMembers(transforms);
    for (qsizetype i = 0; i < Meshes.size(); ++i) {
        if (!Meshes[i] || i >= transforms.size()) {
            // An empty rectangle keeps out in step with Meshes, so that out[i] belongs to member
            // i.
            out.append(Rect2());
            continue;
        }
        Rect2 r;
        bool first = true;
        for (const Point3& c : Meshes[i]->GetMeshBox().Corners()) {
            // The member's transform comes first, then the group's Transform3D. The 2D Transform
            // is not applied, so footprints are in the space before it.
            const Point3 q = Transform3D.Map(transforms[i].Map(c));
            if (first)
                r = Rect2::FromPoint(Point2(q.x, q.y));
            else
                r.AddPoint(Point2(q.x, q.y));
            first = false;
        }
        out.append(r);
    }
}

// Appends to out one new ModelShape for each member that has usable faces; the group itself is not
// changed.
void GroupModelShape::SplitIntoModels(QList<Shape*>& out)
{
    if (Meshes.isEmpty()) return;
    QList<Matrix3> T = MeshTransforms;
    if (ShowAll) T = ArrangeMembers(T);
    const qsizetype count = std::min(Meshes.size(), T.size());

    // The joint box of the placed members; its centre is the point from which the offsets of the
    // new models are measured.
    Box3 U;
    bool started = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!Meshes[i]) continue;
        for (const Point3& c : Meshes[i]->GetMeshBox().Corners()) {
            const Point3 q = T[i].Map(c);
            if (!started) {
                U = Box3::FromPoint(q);
                started = true;
            } else {
                U.AddPoint(q);
            }
        }
    }
    const Point3 groupCentre = Centre(U);
    const Matrix3 G3 = Transform3D;
    const Matrix2 G2 = Transform;

    for (qsizetype i = 0; i < count; ++i) {
        ModelShape* member = Meshes[i];
        if (!member) continue;
        auto* model = new ModelShape;
        const Matrix3 linear = LinearPart(T[i]);
        const qsizetype n = member->Vertices.size();
        for (const ModelFace& f : std::as_const(member->Faces)) {
            if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0 || f.i0 >= n || f.i1 >= n || f.i2 >= n) continue;
            model->AddTriangle(T[i].Map(member->Vertices[f.i0]), T[i].Map(member->Vertices[f.i1]),
                T[i].Map(member->Vertices[f.i2]), linear.Map(f.normal), f.attributes);
        }
        // AddTriangle drops degenerate triangles, so a member with valid indices can still end up
        // without faces.
        if (model->Faces.isEmpty()) {
            delete model;
            continue;
        }
        model->SetTransform3D(G3);
        const Point3 c = Centre(model->GetMeshBox());
        // The offset from the group's centre goes through G3, then through the linear part of G2,
        // and is added to G2's translation. With both as identity, a member centred 10 to the
        // right of the group's centre gets dx 10 more than the group.
        const Point3 o = G3.Map(c - groupCentre);
        model->SetTransform(Matrix2(G2.m11, G2.m12, G2.m21, G2.m22, G2.m21 * o.y + G2.m11 * o.x + G2.dx,
            G2.m22 * o.y + G2.m12 * o.x + G2.dy));
        model->SetDisplayFlag(DisplayFlag != 0);
        model->SetDepthMapSettings(DepthSettings);
        model->SetLayer(layer);
        out.append(model);
    }
}
