/*
 * Checks the code that works on lists of shapes: boolean operations, the containment map, the
 * convex hull and the search for crossings. Square builds the inputs, and WorldArea and Count
 * reduce a boolean result, which may be null, one path or a group, to numbers that don't depend on
 * its vertex order. The boolean tests run in a fixture that swaps the global layer table, because
 * the operation counts its inputs by layer. Inputs are held in unique_ptr, and a child belongs to
 * its group once added, so each shape has a single owner.
 */
#include "core/AppContext.h"
#include "geometry/ContainmentMap.h"
#include "geometry/ConvexHull.h"
#include "geometry/IntersectionChecker.h"
#include "geometry/ShapeBoolean.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns a new closed path that the caller has to own or hand to a group. The modulo makes the
// fourth line run from vertex 3 back to vertex 0.
PathShape* Square(float l, float t, float r, float b, Layer* layer = nullptr)
{
    auto* p = new PathShape;
    p->AddVert(Point2(l, t));
    p->AddVert(Point2(r, t));
    p->AddVert(Point2(r, b));
    p->AddVert(Point2(l, b));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(layer);
    return p;
}

// Adds absolute areas, so paths drawn in opposite directions don't cancel out; a hole would
// therefore add to the sum too. Nested groups are followed to any depth, and null counts as 0.
double WorldArea(Shape* s)
{
    if (!s) return 0;
    if (s->GetType() == ShapeType::Group) {
        double a = 0;
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            a += WorldArea(static_cast<Shape*>(n));
        return a;
    }
    return std::fabs(s->GetPath()->SignedArea(nullptr));
}

// Gives 0 for null, 1 for a single shape and the number of direct children for a group. A nested
// group counts as one.
int Count(Shape* s)
{
    if (!s || s->GetType() != ShapeType::Group) return s ? 1 : 0;
    int n = 0;
    for (MinNode* m = static_cast<GroupShape*>(s)->Children.head; m; m = m->next)
        ++n;
    return n;
}

// Three layers in the global table for the duration of a test.
class ShapeBooleanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 3; ++i) {
            // The index has to match the place in the table, since the layer counts checked below
            // are read by index.
            layers[i].index = i;
            theApp.layers.append(&layers[i]);
        }
    }
    // The table points at members of this fixture, so it must be restored before they are
    // destroyed.
    void TearDown() override { theApp.layers = saved; }

    Layer layers[3];
    QList<Layer*> saved;
};

// Asks the clipper to stop at its first progress report, which forces the failure path without
// needing bad geometry.
class Cancel : public ClipperLib::progress_cb
{
public:
    bool Report(double) override { return true; }
};

} // namespace

TEST_F(ShapeBooleanTest, OverlappingSquaresByOperation)
{
    struct Case
    {
        int operation;
        int paths;
        double area;
    };
    // Two squares of area 100 share a 5 x 5 corner. Operation 0 leaves 100 - 25 = 75, 1 the shared
    // 25, 2 gives 100 + 100 - 25 = 175, and 3 the two remainders of 75 each. Operation 7 must give
    // the same figures as 0.
    const Case cases[] = { { 0, 1, 75 }, { 1, 1, 25 }, { 2, 1, 175 }, { 3, 2, 150 }, { 7, 1, 75 } };
    for (const Case& k : cases) {
        std::unique_ptr<PathShape> a(Square(0, 0, 10, 10, &layers[2]));
        auto* g = new GroupShape;
        g->AddChild(Square(5, 5, 15, 15, &layers[1]), false);
        g->AddChild(Square(100, 100, 101, 101, &layers[2]), false); // far away, on layer 2
        std::unique_ptr<GroupShape> clip(g);
        ShapeBoolean sb;
        sb.quiet = true;
        sb.subject = a.get();
        sb.clip = clip.get();
        ASSERT_TRUE(sb.MakeShapesFromPaths(k.operation, false, false));
        // The far square of area 1 meets nothing, so operations 2 and 3 keep it as one more path
        // with one more unit of area. In the others it has no effect.
        const int expectedPaths = k.paths + ((k.operation == 2 || k.operation == 3) ? 1 : 0);
        EXPECT_EQ(expectedPaths, Count(sb.result)) << k.operation;
        EXPECT_NEAR(k.area + ((k.operation == 2 || k.operation == 3) ? 1 : 0), WorldArea(sb.result), 1e-3)
            << k.operation;
        // No input lies on layer 0, one on layer 1, and two on layer 2: the subject and the far
        // square. The children of the clip group are counted one by one, whatever the operation.
        EXPECT_EQ((QList<qint32> { 0, 1, 2 }), sb.layerCounts);
        Shape* first = sb.result->GetType() == ShapeType::Group
            ? static_cast<Shape*>(static_cast<GroupShape*>(sb.result)->Children.head)
            : sb.result;
        EXPECT_EQ(&layers[2], first->GetLayer());
        // new vertices carry the plain defaults and the paths are closed
        const PathShape* p = first->GetPath();
        EXPECT_EQ(p->verts().size(), p->prims().size());
        EXPECT_EQ(Point2(1, 0), p->verts().first().c0);
    }
}

TEST_F(ShapeBooleanTest, FailedExecutionIsReportedAndLeavesNoResult)
{
    std::unique_ptr<PathShape> a(Square(0, 0, 10, 10));
    std::unique_ptr<PathShape> b(Square(5, 5, 15, 15));
    ShapeBoolean sb;
    sb.quiet = true;
    sb.subject = a.get();
    sb.clip = b.get();
    Cancel cancel;
    sb.clipper.ProgressCallback = &cancel;
    EXPECT_FALSE(sb.MakeShapesFromPaths(2, false, false));
    EXPECT_EQ(nullptr, sb.result);
    // an empty result is a success
    sb.clipper.ProgressCallback = nullptr;
    // Squares that don't meet have no intersection, so the call returns true with a null result.
    // Callers have to check result as well as the return value. The same object is used again, so
    // a failed run must not spoil the next.
    std::unique_ptr<PathShape> far(Square(50, 50, 60, 60));
    sb.clip = far.get();
    EXPECT_TRUE(sb.MakeShapesFromPaths(1, false, false));
    EXPECT_EQ(nullptr, sb.result);
}

TEST_F(ShapeBooleanTest, ClosePointsCollapseIntoOneVertex)
{
    // a square with a corner cut by a tiny step: the two points 0.005 mm apart collapse
    auto* p = new PathShape;
    // The step goes 0.005 in x and 0.005 in y. The clip square lies far away, so operation 0
    // removes nothing, and the drop from five vertices to four comes from merging alone.
    const Point2 pts[] = { { 0, 0 }, { 10, 0 }, { 10, 9.995f }, { 9.995f, 10 }, { 0, 10 } };
    for (const Point2& q : pts)
        p->AddVert(q);
    for (int i = 0; i < 5; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 5);
    std::unique_ptr<PathShape> a(p);
    std::unique_ptr<PathShape> none(Square(50, 50, 51, 51));
    ShapeBoolean sb;
    sb.quiet = true;
    sb.subject = a.get();
    sb.clip = none.get();
    ASSERT_TRUE(sb.MakeShapesFromPaths(0, false, false));
    ASSERT_NE(nullptr, sb.result);
    EXPECT_EQ(4, sb.result->GetPath()->verts().size());
}

TEST(ShapeListGeometry, ContainmentMapSkipsGroupsAndSelf)
{
    std::unique_ptr<PathShape> outer(Square(0, 0, 100, 100));
    std::unique_ptr<PathShape> inner(Square(10, 10, 20, 20));
    std::unique_ptr<PathShape> apart(Square(200, 0, 210, 10));
    std::unique_ptr<GroupShape> group(new GroupShape);
    group->AddChild(Square(30, 30, 40, 40), false);
    const QList<Shape*> list { outer.get(), inner.get(), apart.get(), group.get() };
    const auto map = BuildContainmentMap(list);
    // The group must have an entry too, if an empty one. The size is checked because value() also
    // returns an empty list for a missing key, so the checks below could not tell the difference.
    EXPECT_EQ(4, map.size());
    // The group's square at 30 to 40 also lies within outer, yet neither it nor the group is
    // listed.
    EXPECT_EQ((QList<Shape*> { inner.get() }), map.value(outer.get()));
    EXPECT_TRUE(map.value(inner.get()).isEmpty());
    EXPECT_TRUE(map.value(group.get()).isEmpty());
    EXPECT_TRUE(BuildContainmentMap({}).isEmpty());
}

TEST(ShapeListGeometry, HullOfShapesAndPaths)
{
    std::unique_ptr<PathShape> sq(Square(0, 0, 10, 10));
    ConvexHull h;
    h.addPath(*sq);
    h.points.append(Point2(5, 5));
    h.ComputeConvexHull();
    // The hull is closed by repeating its first point, so four corners give five entries. It
    // starts at the corner with the greatest x and y, and the inner point (5, 5) is dropped.
    EXPECT_EQ((QList<Point2> { { 10, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 } }), h.hull);

    // a moved group: world coordinates
    auto* g = new GroupShape;
    g->AddChild(Square(0, 0, 10, 10), false);
    g->SetTransform(Matrix2(1, 0, 0, 1, 100, 0));
    std::unique_ptr<GroupShape> group(g);
    ConvexHull w;
    w.addShape(group.get(), 0.1f);
    w.ComputeConvexHull();
    ASSERT_FALSE(w.hull.isEmpty());
    // The transform moves the group by 100 in x, so the corner at (10, 10) is found at (110, 10).
    EXPECT_EQ(Point2(110, 10), w.hull.first());
}

TEST(ShapeListGeometry, HullOfCurvedShapeFollowsTheFlattenedCurve)
{
    // an arch from (0,0) to (10,0) whose top lies at y = 7.5, moved up by 20
    auto* p = new PathShape;
    Vert a, b;
    a.pos = Point2(0, 0);
    a.c0 = Point2(0, 10);
    b.pos = Point2(10, 0);
    b.c1 = Point2(10, 10);
    p->AddVert(a);
    p->AddVert(b);
    p->AddPrim(Prim::Bezier, 0, 1);
    p->AddPrim(Prim::Line, 1, 0);
    p->SetTransform(Matrix2(1, 0, 0, 1, 0, 20));
    std::unique_ptr<PathShape> arch(p);
    ConvexHull h;
    h.addShape(arch.get(), 0.01f);
    h.ComputeConvexHull();
    ASSERT_GE(h.hull.size(), 5);
    float top = -1e9f, bottom = 1e9f;
    for (const Point2& q : h.hull) {
        top = std::max(top, q.y);
        bottom = std::min(bottom, q.y);
    }
    // At the middle of the curve each control point has weight 3/8, so the height is 10 * 6/8 =
    // 7.5, plus 20 for the transform. The margin of 0.02 leaves room for the flattening tolerance
    // of 0.01.
    EXPECT_NEAR(27.5f, top, 0.02f); // not the control points at 30
    EXPECT_NEAR(20.0f, bottom, 1e-4f);
}

TEST(ShapeListGeometry, IntersectionCheckerOnShapes)
{
    std::unique_ptr<PathShape> a(Square(0, 0, 10, 10));
    std::unique_ptr<PathShape> b(Square(5, 5, 15, 15));
    IntersectionChecker ic;
    ic.SetShapes({ a.get(), b.get() });
    EXPECT_FALSE(ic.ownsShapes);
    ic.Run(2);
    // The outlines cross at (10, 5) and (5, 10). Crossings between two shapes are kept apart from
    // those of a shape with itself.
    EXPECT_EQ(2u, ic.crossPoints.size());
    EXPECT_TRUE(ic.selfPoints.empty());
    // owned shapes go with the next SetShapes
    ic.ownsShapes = true;
    ic.SetShapes({});
    a.release();
    b.release();
    EXPECT_TRUE(ic.crossPoints.empty());
    EXPECT_TRUE(ic.Shapes().isEmpty());
}
