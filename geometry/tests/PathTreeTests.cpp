/*
 * Checks the tree that nests paths by containment, and the containment test it is built on. Build
 * makes a node for each shape in list order, links it to the smallest outline around it, and then
 * gives depths and, on request, flags on the paths themselves. The tests compare these links with
 * hand-made nestings, with a search over all nodes, and with a slower containment test kept in the
 * reference namespace. Further tests cover removal, cancelling, group shapes and the cost of large
 * outlines.
 */
#include "geometry/PathTree.h"

#include "GeometryTestPaths.h"
#include "shapes/GroupShape.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using geotest::PathSet;

namespace {

// Bits of a path's TreeFlags: the first tells an odd depth in the tree, the second that the path
// is a hole. They can differ when open containers are allowed.
constexpr uint8_t Odd = PathShape::TreeOddDepth;
constexpr uint8_t Hole = PathShape::TreeInside;

// The last prim wraps round to vertex 0, so the points must not repeat the first one at the end.
std::unique_ptr<PathShape> ClosedPath(const QList<Point2>& points)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : points)
        p->AddVert(q);
    const int n = int(points.size());
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    return p;
}

QList<Point2> Circle(Point2 centre, float radius, int sides)
{
    QList<Point2> out;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * M_PI * i / sides;
        out.append(Point2(float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))));
    }
    return out;
}

// The containment test as it compares every edge with every other, kept
// here to hold the banded one to the same answers.
namespace reference {

// Even-odd test with a ray towards larger x, where points on the outline count as inside. For (5,
// 5) in a square from 0 to 10 the ray meets the right side but not the left, one crossing, so the
// point is inside.
bool Inside(const QList<Point2>& poly, const Point2& p)
{
    bool inside = false;
    const qsizetype n = poly.size();
    const double px = p.x, py = p.y;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const double ax = poly[i].x, ay = poly[i].y, bx = poly[j].x, by = poly[j].y;
        const double abx = bx - ax, aby = by - ay, apx = px - ax, apy = py - ay;
        const double along = apx * abx + apy * aby, l2 = abx * abx + aby * aby;
        // The cross product divided by the edge length is the distance from the edge's line, so
        // this accepts points within about 1e-6 of it. The projection has to fall between the
        // edge's ends too.
        if (std::fabs(abx * apy - aby * apx) <= 1e-6 * std::max(1.0, std::sqrt(l2)) && along >= 0
            && along <= l2)
            return true;
        // Comparing strictly above with not above counts a vertex on the ray for one of its two
        // edges. It also rules out level edges, so the division never meets a zero height.
        if ((ay > py) != (by > py) && px < ax + (py - ay) * abx / (by - ay)) inside = !inside;
    }
    return inside;
}

// Rejects by bounds, then by up to four vertices of the inner path, which is where the quick test
// stops. The full test cuts each inner edge wherever it touches the outline and tests the middle
// of every piece, so a path cannot slip out between vertices that are inside.
bool Contains(PathShape& outer, PathShape& inner, bool quick)
{
    if (!outer.GetBounds().ContainsRect(inner.GetBounds())) return false;
    QList<Point2> a, b;
    for (const Prim& p : outer.prims())
        a.append(outer.verts()[p.p0].pos);
    for (const Prim& p : inner.prims())
        b.append(inner.verts()[p.p0].pos);
    for (qsizetype i = 0; i < std::min<qsizetype>(4, b.size()); ++i)
        if (!Inside(a, b[i])) return false;
    if (quick) return true;
    // A distance in path units. Anything closer to a line than this is taken as touching it, not
    // as lying on one side.
    constexpr double Near = 1e-4;
    const auto across
        = [](double s0, double s1) { return (s0 > Near && s1 < -Near) || (s0 < -Near && s1 > Near); };
    std::vector<double> cuts;
    for (qsizetype j = 0; j < b.size(); ++j) {
        const Point2& b0 = b[j];
        const Point2& b1 = b[(j + 1) % b.size()];
        const double bx = double(b1.x) - b0.x, by = double(b1.y) - b0.y, bl = std::hypot(bx, by);
        // An edge without length has no direction, and the distances below divide by its length.
        if (bl == 0.0) continue;
        // The cuts are parameters along the inner edge. Starting with both ends makes the pieces
        // cover the whole edge, even when nothing touches it.
        cuts.assign({ 0.0, 1.0 });
        for (qsizetype i = 0; i < a.size(); ++i) {
            const Point2& a0 = a[i];
            const Point2& a1 = a[(i + 1) % a.size()];
            const double ax = double(a1.x) - a0.x, ay = double(a1.y) - a0.y, al = std::hypot(ax, ay);
            // Signed distance of an outline vertex from the line of the inner edge. The r values
            // further down are the reverse, the inner edge's ends measured from the outline edge's
            // line.
            const double s0 = (bx * (double(a0.y) - b0.y) - by * (double(a0.x) - b0.x)) / bl;
            if (al > 0.0) {
                const double s1 = (bx * (double(a1.y) - b0.y) - by * (double(a1.x) - b0.x)) / bl;
                const double r0 = (ax * (double(b0.y) - a0.y) - ay * (double(b0.x) - a0.x)) / al;
                const double r1 = (ax * (double(b1.y) - a0.y) - ay * (double(b1.x) - a0.x)) / al;
                if (across(r0, r1)) {
                    // When both edges straddle each other's line they truly cross, and the inner
                    // path leaves the outline. No later step needs to run.
                    if (across(s0, s1)) return false;
                    // Here an outline vertex lies on or near the inner edge's line, so the edges
                    // may touch. The cut falls where the distance reaches zero: r0 = 1 and r1 = -3
                    // give 1 / 4.
                    if (!(s0 > Near && s1 > Near) && !(s0 < -Near && s1 < -Near))
                        cuts.push_back(r0 / (r0 - r1));
                }
            }
            // Catches outline vertices on the inner edge even where the edges run along each
            // other, a case the straddle test above does not see.
            if (std::fabs(s0) <= Near) {
                const double t = ((double(a0.x) - b0.x) * bx + (double(a0.y) - b0.y) * by) / (bl * bl);
                if (t > 0.0 && t < 1.0) cuts.push_back(t);
            }
        }
        // The cuts were gathered in the order of the outline, while the pieces need neighbours
        // along the inner edge.
        std::sort(cuts.begin(), cuts.end());
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            // Pieces no longer than the touching distance carry no clear answer.
            if ((cuts[k + 1] - cuts[k]) * bl <= Near) continue;
            const double m = 0.5 * (cuts[k] + cuts[k + 1]);
            // No crossing is left between two neighbouring cuts, so the middle speaks for the
            // whole piece.
            if (!Inside(a, Point2(float(b0.x + m * bx), float(b0.y + m * by)))) return false;
        }
    }
    return true;
}

} // namespace reference

} // namespace

TEST(PathTree, NestedSquaresGetDepthsAndParity)
{
    // Inner first, outer in the middle: order must not matter, nor direction.
    PathSet s;
    PathShape* inner = s.Square(4, 4, 2);
    PathShape* outer = s.Square(0, 0, 10, true);
    PathShape* middle = s.Square(2, 2, 6);
    // The quick test has to give the same tree here, since in these squares the vertices already
    // settle containment.
    for (bool quick : { false, true }) {
        PathTree tree;
        tree.writePathFlags = true;
        tree.quickTest = quick;
        tree.Build(s.list, false, nullptr, 0, 0);
        ASSERT_EQ(tree.nodes.size(), 3);
        // Nodes keep the order of the list, not of the nesting: the inner square is node 0 at
        // depth 2, the outer one node 1 at depth 0.
        EXPECT_EQ(tree.nodes[0]->depth, 2);
        EXPECT_EQ(tree.nodes[1]->depth, 0);
        EXPECT_EQ(tree.nodes[2]->depth, 1);
        EXPECT_EQ(tree.nodes[0]->parent, tree.nodes[2]);
        EXPECT_EQ(tree.nodes[2]->parent, tree.nodes[1]);
        EXPECT_EQ(tree.nodes[1]->children, QList<PathTree::Node*>({ tree.nodes[2] }));
        EXPECT_EQ(middle->TreeFlags & (Odd | Hole), Odd | Hole);
        EXPECT_EQ(inner->TreeFlags & (Odd | Hole), 0);
        EXPECT_EQ(outer->TreeFlags & (Odd | Hole), 0);
        EXPECT_EQ(inner->TreeIndex, 0);
        EXPECT_EQ(middle->TreeIndex, 2);
        EXPECT_EQ(tree.byShape.value(outer), tree.nodes[1]);
    }
}

TEST(PathTree, OpenPathsAsChildrenAndAsContainers)
{
    PathSet s;
    PathShape* outline = s.Square(0, 0, 10);
    PathShape* open = s.Polyline({ Point2(2, 2), Point2(8, 2), Point2(8, 8) }, false);
    {
        PathTree tree;
        tree.writePathFlags = true;
        tree.Build(s.list, false, nullptr, 0, 0);
        EXPECT_EQ(tree.nodes[1]->parent, tree.nodes[0]);
        EXPECT_FALSE(tree.nodes[1]->flags & PathTree::Node::Closed);
    }
    PathSet u;
    // The last point stops one unit short of the first. The path surrounds the square almost
    // completely but stays open, so it may hold others only when includeOpen is set.
    u.Polyline(
        { Point2(-10, -10), Point2(30, -10), Point2(30, 30), Point2(-10, 30), Point2(-10, -9) }, false);
    PathShape* inside = u.Square(0, 0, 10);
    PathTree without;
    without.writePathFlags = true;
    without.Build(u.list, false, nullptr, 0, 0);
    EXPECT_EQ(without.nodes[1]->parent, nullptr);
    PathTree with;
    with.writePathFlags = true;
    with.includeOpen = true;
    with.Build(u.list, false, nullptr, 0, 0);
    EXPECT_EQ(with.nodes[1]->parent, with.nodes[0]);
    EXPECT_EQ(with.nodes[1]->depth, 1);
    EXPECT_EQ(inside->TreeFlags & (Odd | Hole), Odd) << "an open container does not make a hole";
    (void)outline;
    (void)open;
}

TEST(PathTree, EqualAreasAndMarkedContainersNeverNest)
{
    PathSet s;
    s.Square(0, 0, 10);
    // A parent needs a strictly larger area. Otherwise two equal squares would each contain the
    // other and the links would form a ring.
    s.Square(0, 0, 10, true);
    PathTree tree;
    tree.Build(s.list, false, nullptr, 0, 0);
    EXPECT_EQ(tree.nodes[0]->parent, nullptr);
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);

    PathSet m;
    PathShape* marked = m.Square(0, 0, 10);
    m.Square(2, 2, 2);
    marked->TreeFlags = PathShape::TreeMarker;
    PathTree skip;
    // The second argument makes the build pass over marked paths as containers. The marked path
    // still has its node, and the build below, without the argument, nests the same square again.
    skip.Build(m.list, true, nullptr, 0, 0);
    EXPECT_EQ(skip.nodes[1]->parent, nullptr);
    PathTree keep;
    keep.Build(m.list, false, nullptr, 0, 0);
    EXPECT_EQ(keep.nodes[1]->parent, keep.nodes[0]);
}

TEST(PathTree, NodesOnlyAndSingleShape)
{
    PathSet s;
    s.Square(0, 0, 10);
    s.Square(2, 2, 2);
    PathTree tree;
    tree.nodesOnly = true;
    tree.Build(s.list, false, nullptr, 0, 0);
    ASSERT_EQ(tree.nodes.size(), 2);
    // The second square lies inside the first, so the missing parent shows that linking was left
    // out, while the area is still worked out.
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);
    EXPECT_NEAR(tree.nodes[0]->area, 100.0f, 1e-3f);

    PathSet one;
    one.Square(0, 0, 10);
    PathTree single;
    single.Build(one.list, false, nullptr, 0, 0);
    ASSERT_EQ(single.nodes.size(), 1);
    EXPECT_EQ(single.nodes[0]->depth, 0);
}

TEST(PathTree, GroupShapesGetEmptyNodes)
{
    PathSet s;
    s.Square(2, 2, 2);
    GroupShape group;
    QList<Shape*> list = s.list;
    list.prepend(&group);
    PathTree tree;
    tree.Build(list, false, nullptr, 0, 0);
    ASSERT_EQ(tree.nodes.size(), 2);
    // The group's node has no shape but keeps its place, so that positions in the node list and in
    // the shape list agree.
    EXPECT_EQ(tree.nodes[0]->shape, nullptr);
    EXPECT_EQ(tree.nodes[0]->index, 0);
    EXPECT_EQ(tree.nodes[1]->parent, nullptr);
    EXPECT_FALSE(tree.byShape.contains(&group));
}

TEST(PathTree, RemovalsRelinkChildren)
{
    PathSet s;
    s.Square(0, 0, 10);
    PathShape* middle = s.Square(2, 2, 6);
    s.Square(4, 4, 2);
    PathTree tree;
    tree.Build(s.list, false, nullptr, 0, 0);
    PathTree::Node* outer = tree.nodes[0];
    PathTree::Node* inner = tree.nodes[2];
    // Taking out the middle square hands its child to the outer one. The pointers to the other
    // nodes, fetched before, must stay valid through this.
    EXPECT_TRUE(tree.RemoveShape(middle));
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(inner->depth, 2) << "depths are not recomputed";
    EXPECT_EQ(outer->children, QList<PathTree::Node*>({ inner }));
    EXPECT_EQ(tree.nodes.size(), 2);
    EXPECT_FALSE(tree.byShape.contains(middle));
    EXPECT_FALSE(tree.RemoveShape(middle));
    PathTree::Node stranger;
    // A node that is not part of this tree is refused, as is a shape that has already been
    // removed.
    EXPECT_FALSE(tree.RemoveNode(&stranger));
    EXPECT_TRUE(tree.RemoveNode(outer));
    // The removed node had no parent, so its child becomes a root.
    EXPECT_EQ(inner->parent, nullptr);
    tree.Reset();
    EXPECT_TRUE(tree.nodes.isEmpty());
}

TEST(PathTree, CancelledBuildLeavesDepthZero)
{
    PathSet s;
    // Each square reaches one unit further than the one before on every side, so the last is the
    // outermost and the first would end at depth 299.
    for (int i = 0; i < 300; ++i)
        s.Square(-float(i), -float(i), 2.0f + 2 * float(i));
    geotest::CountingProgress counter;
    counter.cancelAfter = 0; // cancels at the first update
    PathTree full;
    full.writePathFlags = true;
    full.Build(s.list, false, &counter, 0, 1000);
    // The first update only comes after 250 ms; a fast build may never see one.
    if (counter.updates > 0) {
        for (auto* n : full.nodes)
            EXPECT_EQ(n->depth, 0);
        EXPECT_GE(counter.last, 0);
        EXPECT_LE(counter.last, 1000);
    } else {
        EXPECT_EQ(full.nodes[0]->depth, 299);
    }
}

// The parent of every node is the smallest outline around it that the
// containment test accepts: rings nested a thousand deep, islands beside one
// another and within each other, copies side by side, open paths among
// them, and outlines the test turns down for crossing the notch of another.
TEST(PathTree, EveryParentIsTheSmallestOutlineAroundItsNode)
{
    PathSet s;
    // These rings stay below y = 11. The islands start at y = 30 and the notched outline at y =
    // 20, so the two groups never hold one another.
    for (int i = 0; i < 1000; ++i)
        s.Square(-float(i) * 0.01f, -float(i) * 0.01f, 1.0f + float(i) * 0.02f);
    QRandomGenerator random(17);
    for (int i = 0; i < 300; ++i) {
        const float x = float(random.bounded(200.0)) - 100.0f, y = float(random.bounded(200.0)) + 30.0f;
        const float side = 0.5f + float(random.bounded(20.0));
        if (i % 7 == 3)
            s.Polyline({ Point2(x, y), Point2(x + side, y), Point2(x + side, y + side) }, false);
        else
            s.Square(x, y, side, i % 2 == 1);
    }
    s.Polyline({ Point2(-120, 20), Point2(120, 20), Point2(120, 260), Point2(10, 260), Point2(10, 100),
                   Point2(-10, 100), Point2(-10, 260), Point2(-120, 260) },
        true);
    for (bool includeOpen : { false, true }) {
        SCOPED_TRACE(includeOpen ? "open paths hold others" : "open paths hold nothing");
        PathTree tree;
        tree.writePathFlags = true;
        tree.includeOpen = includeOpen;
        tree.Build(s.list, false, nullptr, 0, 0);
        ASSERT_EQ(tree.nodes.size(), s.list.size());
        for (PathTree::Node* n : tree.nodes) {
            const float own = std::fabs(n->area);
            PathTree::Node* expected = nullptr;
            for (PathTree::Node* c : tree.nodes) {
                // Applies the rules for a parent one after the other. The containment test comes
                // last because it costs the most and is needed only for a candidate smaller than
                // the best so far.
                if (c == n || !(std::fabs(c->area) > own)) continue;
                if (!(c->flags & PathTree::Node::Closed) && !includeOpen) continue;
                if (c->path->verts().size() <= 2) continue;
                // On equal areas the earlier node is kept, so the expected parent does not change
                // with later copies.
                if (expected && std::fabs(c->area) >= std::fabs(expected->area)) continue;
                if (ContainsLinePath(*c->path, *n->path, false)) expected = c;
            }
            ASSERT_EQ(n->parent, expected) << "node " << n->index;
            // A thousand rings deep, one wrong depth would carry on to everything inside it.
            EXPECT_EQ(n->depth, n->parent ? n->parent->depth + 1 : 0) << "node " << n->index;
        }
    }
}

// Rings of a fine stepover stand tens of thousands deep: every one finds
// its parent, and the depths and the hole parity reach the innermost.
TEST(PathTree, RingsNestedTensOfThousandsDeep)
{
    constexpr int rings = 30000;
    PathSet s;
    // Every hundredth ring open, so that the parity of the holes changes.
    for (int i = 0; i < rings; ++i) {
        const float x0 = -float(i) * 0.003f, x1 = 1.0f + float(i) * 0.003f;
        if (i % 100 == 50)
            s.Polyline(
                { Point2(x0, x0), Point2(x1, x0), Point2(x1, x1), Point2(x0, x1), Point2(x0, x0 + 0.001f) },
                false);
        else
            s.Square(x0, x0, x1 - x0);
    }
    PathTree tree;
    tree.writePathFlags = true;
    tree.includeOpen = true;
    tree.quickTest = true;
    tree.Build(s.list, false, nullptr, 0, 0);
    int open = 0;
    // Goes from the outermost ring inwards, so the count of open rings always covers exactly those
    // around the current one.
    for (int i = rings - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        const PathTree::Node* n = tree.nodes[i];
        // Neighbouring rings are just 0.003 apart, yet the parent has to be the very next one, not
        // some larger ring.
        ASSERT_EQ(n->parent, i + 1 < rings ? tree.nodes[i + 1] : nullptr);
        ASSERT_EQ(n->depth, rings - 1 - i);
        const bool odd = n->depth & 1;
        // A closed ring is a hole when the closed rings around it and itself
        // are even in number: the open ones above it change sides.
        const bool hole = n->depth > 0 && (odd != (open % 2 == 1));
        // The outermost open ring is at depth 49. The closed ring inside it has an even depth of
        // 50 but one open ring around it, so it is a hole: 49 closed rings and itself make 50.
        ASSERT_EQ((n->path->TreeFlags & Odd) != 0, odd);
        ASSERT_EQ((n->path->TreeFlags & Hole) != 0, hole);
        // Counted after the checks, since an open ring changes the holes inside it but not its own
        // state.
        if (!(n->flags & PathTree::Node::Closed)) ++open;
    }
}

TEST(PathTree, ContainsLinePathQuickAndFull)
{
    PathSet s;
    PathShape* outer = s.Square(0, 0, 10);
    PathShape* notched = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(6, 10),
                                        Point2(6, 4), Point2(4, 4), Point2(4, 10), Point2(0, 10) },
        true);
    // Every vertex lies in one of the arms, but the edges cross the notch.
    PathShape* bridge = s.Polyline({ Point2(1, 6), Point2(1, 8), Point2(9, 8), Point2(9, 6) }, true);
    // The quick test looks at the vertices, and these four lie in the arms. The full test finds
    // the edge at y = 8 crossing the notch between x = 4 and 6.
    EXPECT_TRUE(ContainsLinePath(*notched, *bridge, true));
    EXPECT_FALSE(ContainsLinePath(*notched, *bridge, false));
    PathShape* arm = s.Square(1, 6, 2);
    EXPECT_TRUE(ContainsLinePath(*notched, *arm, false));
    PathShape* cross
        = s.Polyline({ Point2(1, 1), Point2(9, 1), Point2(9, 9), Point2(5, 9), Point2(5, 20) }, true);
    EXPECT_FALSE(ContainsLinePath(*outer, *cross, true)) << "bounds reach outside";
    PathShape* onEdge = s.Square(0, 0, 5);
    EXPECT_TRUE(ContainsLinePath(*outer, *onEdge, true)) << "vertices on the outline count as inside";
}

// Loops that touch without crossing, as a union leaves a hole against its outline,
// nest; touching must not let a path that leaves through a notch pass.
TEST(PathTree, ContainsLinePathWhereThePathsTouch)
{
    struct Case
    {
        const char* label;
        std::initializer_list<Point2> inner;
        bool contained;
    };
    // In the bridging case the vertices (6, 9) and (4, 9) lie on the sides of the notch and no
    // edges properly cross. Just the middle of the edge between them, (5, 9), shows that it runs
    // outside. In the last case the edge from (3, 1) to (6, 10) passes exactly through the notch
    // corner (4, 4).
    const Case cases[] = {
        { "shares a corner of the outline", { Point2(0, 0), Point2(5, 2), Point2(2, 5) }, true },
        { "vertex on an edge of the outline", { Point2(5, 0), Point2(7, 3), Point2(3, 3) }, true },
        { "edge through a corner of the notch", { Point2(2, 2), Point2(6, 2), Point2(6, 3), Point2(2, 5) },
            true },
        { "touches both sides of the notch and bridges it",
            { Point2(1, 2), Point2(9, 2), Point2(6, 9), Point2(4, 9) }, false },
        { "leaves through a corner of the notch", { Point2(3, 1), Point2(6, 10), Point2(8, 2) }, false },
    };
    for (const Case& c : cases) {
        PathSet s;
        PathShape* notched = s.Polyline({ Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(6, 10),
                                            Point2(6, 4), Point2(4, 4), Point2(4, 10), Point2(0, 10) },
            true);
        PathShape* inner = s.Polyline(c.inner, true);
        EXPECT_EQ(ContainsLinePath(*notched, *inner, false), c.contained) << c.label;
        PathTree tree;
        tree.Build(s.list, false, nullptr, 0, 0);
        // The same answers must come through the tree, where the inner path is the second node.
        EXPECT_EQ(tree.nodes[1]->parent == tree.nodes[0], c.contained) << c.label;
    }
}

TEST(PathTree, CollectShapesDeepListsGroupsBeforeMembers)
{
    auto* a = new PathShape;
    auto* b = new PathShape;
    auto* inner = new GroupShape;
    auto* c = new PathShape;
    inner->AddChild(c, false);
    GroupShape top;
    top.AddChild(a, false);
    top.AddChild(inner, false);
    top.AddChild(b, false);
    QList<Shape*> out;
    // The walk starts from the first child, so the top group itself is not in the list. A nested
    // group comes before its own members and ahead of its next sibling.
    CollectShapesDeep(top.Children.head, out);
    EXPECT_EQ(out, QList<Shape*>({ a, inner, c, b }));
}

// Random star-shaped loops on a coarse grid, so that shared vertices, vertices
// on edges and edges along edges are common: the test that files the
// outline's edges by bands answers as the one that compares every pair.
TEST(PathTree, ContainsLinePathAgreesWithTheAllPairsTest)
{
    QRandomGenerator random(20240611);
    const auto loop = [&](float cx, float cy, float radius, int sides) {
        QList<Point2> out;
        for (int i = 0; i < sides; ++i) {
            // The jitter is less than one step, so the angles keep rising and the loop goes round
            // its centre once before rounding.
            const double a = 2 * M_PI * (i + 0.8 * random.generateDouble()) / sides;
            const double r = radius * (0.3 + 0.7 * random.generateDouble());
            // Half-unit grid: touching on purpose.
            out.append(Point2(std::round(2 * float(cx + r * std::cos(a))) / 2,
                std::round(2 * float(cy + r * std::sin(a))) / 2));
        }
        // Rounding to the grid can put neighbouring points on the same spot. They are merged here,
        // and loops left with fewer than three points are skipped below.
        out.erase(std::unique(out.begin(), out.end(),
                      [](const Point2& p, const Point2& q) { return p.x == q.x && p.y == q.y; }),
            out.end());
        return out;
    };
    int contained = 0, apart = 0;
    for (int round = 0; round < 600; ++round) {
        const QList<Point2> a = loop(0, 0, 10, 3 + int(random.bounded(40)));
        const QList<Point2> b = loop(float(random.bounded(9)) - 4, float(random.bounded(9)) - 4,
            1.0f + float(random.bounded(8)), 3 + int(random.bounded(40)));
        if (a.size() < 3 || b.size() < 3) continue;
        auto outer = ClosedPath(a);
        auto inner = ClosedPath(b);
        for (const bool quick : { false, true }) {
            const bool expected = reference::Contains(*outer, *inner, quick);
            ASSERT_EQ(ContainsLinePath(*outer, *inner, quick), expected)
                << "round " << round << " quick " << quick;
            // Counts the answers of the full test, so that the totals checked at the end are not
            // made up by the quick one.
            if (!quick) ++(expected ? contained : apart);
        }
    }
    // Both answers were asked for often enough to mean something.
    EXPECT_GT(contained, 50);
    EXPECT_GT(apart, 50);
}

// A square of side 2 half finely divided, starting half way up its right side.
QList<Point2> FineSquare(float half, int points)
{
    QList<Point2> out;
    const auto at = [half](double t) {
        // Adding an eighth of the way round shifts the start by half a side: t = 0 gives side 0
        // and u = 0, the point (half, 0). Along each side u runs from -1 to 1.
        const double side = std::fmod(t + 0.125, 1.0) * 4, u = 2 * (side - std::floor(side)) - 1;
        switch (int(side)) {
        case 0:
            return Point2(half, float(half * u));
        case 1:
            return Point2(float(-half * u), half);
        case 2:
            return Point2(-half, float(-half * u));
        default:
            return Point2(float(half * u), -half);
        }
    };
    for (int i = 0; i < points; ++i)
        out.append(at(double(i) / points));
    return out;
}

TEST(PathTree, ContainmentOfFinelyDividedOutlinesCostsAboutTheirSize)
{
    // A weld flattens the curves of a tall text into this many points.
    constexpr int points = 40000;
    struct Case
    {
        const char* label;
        QList<Point2> inner;
        bool contained;
    };
    // The square's corners lie about 106 from the centre, outside the radius of 100, while its
    // bounds fit. Its first points are near (75, 0) and inside, so neither the bounds nor the
    // first vertices give the answer early.
    const Case cases[] = {
        { "well inside", Circle(Point2(0, 0), 90, points), true },
        { "corners outside, bounds inside", FineSquare(75, points), false },
    };
    auto outer = ClosedPath(Circle(Point2(0, 0), 100, points));
    for (const Case& c : cases) {
        auto inner = ClosedPath(c.inner);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ContainsLinePath(*outer, *inner, false), c.contained) << c.label;
        // Comparing every pair of edges would take 40000 * 40000, or 1.6 billion steps, for the
        // path that lies well inside.
        EXPECT_LT(timer.elapsed(), 3000) << c.label;
    }
}
