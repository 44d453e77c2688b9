#include "geometry/TextShapeGeometry.h"

#include "geometry/PathTree.h"
#include "geometry/PathWalker.h"
#include "geometry/SetRoot.h"
#include "geometry/ShapeOffsetter.h"
#include "geometry/WorldOutlines.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/TextShapeServices.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

class PathOutlineWalker : public OutlineWalker
{
public:
    explicit PathOutlineWalker(Shape* shape) { walker.SetPath(shape); }
    bool Advance(float distance) override { return walker.Advance(distance, false); }
    void GetPointAndDirection(Point2& point, Point2& direction) const override
    {
        walker.GetPointAndDirection(point, direction);
    }

private:
    PathWalker walker;
};

// One weld (an offset by 0) of the outline, every glyph against the others.
Shape* WeldAll(PathShape& outline, bool nest = true)
{
    ShapeOffsetter offsetter;
    offsetter.inputs = { &outline };
    offsetter.delta = 0.0f;
    offsetter.skipNesting = !nest;
    offsetter.Offset(false, false);
    Shape* result = offsetter.result;
    offsetter.result = nullptr;
    offsetter.inputs.clear();
    return result;
}

struct Box
{
    float x0, y0, x1, y1;
    bool Meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// The contours whose boxes meet, directly or through others: a sweep along
// the longer side of the whole, so that a line of glyphs or a column of
// lines keeps few boxes open at a time.
std::vector<size_t> GroupsOf(const std::vector<Box>& boxes, bool alongX)
{
    const size_t n = boxes.size();
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i)
        parent[i] = i;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    const auto low = [&](size_t i) { return alongX ? boxes[i].x0 : boxes[i].y0; };
    const auto high = [&](size_t i) { return alongX ? boxes[i].x1 : boxes[i].y1; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return low(a) < low(b); });
    std::vector<size_t> open;
    for (const size_t i : order) {
        size_t kept = 0;
        for (const size_t a : open) {
            if (high(a) < low(i)) continue;
            open[kept++] = a;
            if (boxes[a].Meets(boxes[i])) parent[FindSetRoot(parent, a)] = FindSetRoot(parent, i);
        }
        open.resize(kept);
        open.push_back(i);
    }
    std::vector<size_t> group(n);
    for (size_t i = 0; i < n; ++i)
        group[i] = FindSetRoot(parent, i);
    return group;
}

// The largest group of contours turned by their nesting here; a larger one
// is welded with the weld's own containment tree.
constexpr qsizetype MaxOrientedGroup = 64;

// Turns the contours of a group as a weld's containment tree turns them:
// each contour's parent is the smallest one around it, and a contour at an
// even depth runs positive, one at an odd depth negative.
void OrientByNesting(const QList<PathShape*>& group)
{
    const qsizetype n = group.size();
    std::vector<float> area(static_cast<size_t>(n));
    std::vector<qsizetype> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        area[size_t(i)] = group[i]->SignedArea(nullptr);
        order[size_t(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return std::fabs(area[size_t(a)]) < std::fabs(area[size_t(b)]); });
    std::vector<int> depth(static_cast<size_t>(n), -1);
    std::vector<qsizetype> parent(static_cast<size_t>(n), -1);
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = order[size_t(k)];
        const Rect2 bounds = group[i]->GetBounds();
        for (qsizetype j = k + 1; j < n; ++j) {
            const qsizetype c = order[size_t(j)];
            if (!(std::fabs(area[size_t(c)]) > std::fabs(area[size_t(i)]))) continue;
            if (!group[c]->IsClosed()) continue;
            if (group[c]->GetBounds().ContainsRect(bounds) && ContainsLinePath(*group[c], *group[i], false)) {
                parent[size_t(i)] = c;
                break;
            }
        }
    }
    // A parent is larger than its child, and so comes later in the order.
    for (qsizetype k = n - 1; k >= 0; --k) {
        const size_t i = size_t(order[size_t(k)]);
        depth[i] = parent[i] < 0 ? 0 : depth[size_t(parent[i])] + 1;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const bool odd = depth[size_t(i)] & 1;
        if ((odd && area[size_t(i)] >= 0.0f) || (!odd && area[size_t(i)] < 0.0f))
            group[i]->ReverseDirection();
    }
}

// The contours a weld gives back, in the order it gives them.
void TakeRings(Shape* result, QList<PathShape*>& rings)
{
    if (!result) return;
    if (result->GetType() == ShapeType::Path) {
        rings.append(static_cast<PathShape*>(result));
        return;
    }
    if (result->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(result);
        while (MinNode* node = group->Children.head) {
            auto* child = static_cast<Shape*>(node);
            group->RemoveChild(child, false);
            TakeRings(child, rings);
        }
    }
    delete result;
}

Shape* WeldOutline(PathShape& outline)
{
    // Glyphs meet only their neighbours: the contours are welded in batches
    // of groups that touch none of the others, so that a text costs what its
    // glyphs cost (the containment of one weld of them all compares the
    // contours of a long line with one another). The rings come in the order
    // one weld of them all gives: by their bounds.
    constexpr qsizetype Batch = 8;
    QList<PathShape*> contours;
    outline.SplitSubPaths(contours);
    if (contours.size() <= Batch) {
        qDeleteAll(contours);
        return WeldAll(outline);
    }
    const double scale = ShapeOffsetter().scale;
    std::vector<Box> boxes;
    boxes.reserve(size_t(contours.size()));
    Box all { 0, 0, 0, 0 };
    for (qsizetype i = 0; i < contours.size(); ++i) {
        const PathShape* c = contours[i];
        const Matrix2& m = c->Transform;
        Box b { std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest() };
        const QList<Vert>& v = c->verts();
        const auto take = [&](const Point2& local) {
            const Point2 p = m.Map(local);
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        };
        // The ends of its primitives and the controls of its curves: what
        // its outline cannot leave (a line's vertex keeps controls nothing
        // reads).
        for (const Prim& pr : c->prims()) {
            take(v[pr.p0].pos);
            take(v[pr.p1].pos);
            if (pr.type == Prim::Bezier) {
                take(v[pr.p0].c0);
                take(v[pr.p1].c1);
            }
        }
        // A unit of the weld's grid more on every side: outlines that round
        // onto one point meet.
        const float margin = float(2.0 / scale)
            + 1e-6f * std::max({ std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0), std::fabs(b.y1) });
        b = { b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin };
        all = i == 0 ? b
                     : Box { std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                           std::max(all.y1, b.y1) };
        boxes.push_back(b);
    }
    const std::vector<size_t> group = GroupsOf(boxes, all.x1 - all.x0 >= all.y1 - all.y0);
    // The members of each group, groups in the order of their first contour.
    QHash<size_t, qsizetype> indexOf;
    QList<QList<qsizetype>> members;
    for (qsizetype i = 0; i < contours.size(); ++i) {
        auto found = indexOf.find(group[size_t(i)]);
        if (found == indexOf.end()) {
            found = indexOf.insert(group[size_t(i)], members.size());
            members.append(QList<qsizetype>());
        }
        members[*found].append(i);
    }
    // Each group flattened as a weld flattens its inputs, and its contours
    // turned as a weld's containment tree turns them (outer ones positive,
    // those inside negative, and so on): done within the group, where all
    // that can hold a contour lies. A group too large for that (glyphs
    // piled on one another) is welded with the tree.
    const float tolerance = std::min(ShapeContext::OutputTolerance(), 0.03125f);
    QList<PathShape*> rings;
    QList<PathShape*> flat;
    PathShape batch;
    batch.SetLayer(outline.GetLayer());
    batch.Transform = outline.Transform;
    qsizetype held = 0;
    const auto weld = [&] {
        if (!flat.isEmpty()) {
            PathShape lines;
            lines.SetLayer(outline.GetLayer());
            for (PathShape* f : std::as_const(flat))
                lines.AppendPath(*f);
            qDeleteAll(flat);
            flat.clear();
            lines.Flags |= Shape::FullInvalidation | Shape::ClosedDirty;
            TakeRings(WeldAll(lines, false), rings);
        }
        if (held > 0) {
            batch.Flags |= Shape::FullInvalidation | Shape::ClosedDirty;
            TakeRings(WeldAll(batch, true), rings);
            batch.Verts.list.clear();
            batch.Prims.list.clear();
            held = 0;
        }
    };
    qsizetype batched = 0;
    for (const QList<qsizetype>& m : std::as_const(members)) {
        if (batched + m.size() > Batch) {
            weld();
            batched = 0;
        }
        batched += m.size();
        if (m.size() > MaxOrientedGroup) {
            for (const qsizetype i : m) {
                PathShape& c = *contours[i];
                c.Transform = Matrix2();
                batch.AppendPath(c);
            }
            held += m.size();
            continue;
        }
        QList<PathShape*> group;
        for (const qsizetype i : m) {
            QList<WorldOutline> outlines;
            CollectWorldOutlines(contours[i], tolerance, outlines);
            for (const WorldOutline& o : std::as_const(outlines))
                if (PathShape* line = LinePath(o)) group.append(line);
        }
        OrientByNesting(group);
        flat += group;
    }
    weld();
    qDeleteAll(contours);
    // As one weld orders its rings: by top, left, bottom and right in the
    // weld's units.
    struct Keyed
    {
        qint64 top, left, bottom, right;
        PathShape* ring;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(rings.size()));
    for (PathShape* ring : std::as_const(rings)) {
        Keyed k { 0, 0, 0, 0, ring };
        bool first = true;
        for (const Vert& v : ring->verts()) {
            const qint64 x = std::llround(double(v.pos.x) * scale), y = std::llround(double(v.pos.y) * scale);
            k.left = first ? x : std::min(k.left, x);
            k.right = first ? x : std::max(k.right, x);
            k.top = first ? y : std::min(k.top, y);
            k.bottom = first ? y : std::max(k.bottom, y);
            first = false;
        }
        keyed.push_back(k);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.top != b.top) return a.top < b.top;
        if (a.left != b.left) return a.left < b.left;
        if (a.bottom != b.bottom) return a.bottom < b.bottom;
        return a.right < b.right;
    });
    if (keyed.empty()) return nullptr;
    if (keyed.size() == 1) return keyed.front().ring;
    auto* result = new GroupShape;
    for (const Keyed& k : keyed)
        result->AddChild(k.ring, false);
    return result;
}

const bool installed = (InstallTextShapeGeometry(), true);

} // namespace

void InstallTextShapeGeometry()
{
    TextShapeServices& s = TextShapeServices::Get();
    s.weld = WeldOutline;
    s.walker = [](Shape* shape) -> std::unique_ptr<OutlineWalker> {
        return std::make_unique<PathOutlineWalker>(shape);
    };
}
