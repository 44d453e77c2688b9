/*
 * Checks subtracting, intersecting and offsetting of whole path lists. The fixture gives the tests
 * two overlapping squares, an empty list and a layer registered in the application's global list.
 * The tests measure results by area and also compare path pointers, because the operations must
 * leave their inputs alone and hand back paths of their own. A failed call, brought about by a
 * cancelling progress callback, must leave the old result in place.
 */
#include "core/AppContext.h"
#include "geometry/PathShapeListBooleans.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PathShape* Square(float l, float t, float r, float b)
{
    auto* p = new PathShape;
    p->AddVert(Point2(l, t));
    p->AddVert(Point2(r, t));
    p->AddVert(Point2(r, b));
    p->AddVert(Point2(l, b));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// Adds absolute areas, so a hole would count as extra area. It fits results made of separate
// outlines, like those expected here.
double TotalArea(const PathShapeList& list)
{
    double a = 0;
    for (PathShape* p : list.Paths)
        a += std::fabs(p->SignedArea(nullptr));
    return a;
}

class Cancel : public ClipperLib::progress_cb
{
public:
    // Returning true asks the clipper to stop, so the clip is cancelled at its first report.
    bool Report(double) override { return true; }
};

class PathShapeListBooleansTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The layer list is global. It is put aside here and restored in TearDown, or it would
        // keep a pointer to the fixture's layer after the fixture is gone.
        saved = theApp.layers;
        theApp.layers.clear();
        layer.index = 0;
        theApp.layers.append(&layer);
        a.Paths.append(Square(0, 0, 10, 10));
        b.Paths.append(Square(5, 5, 15, 15));
    }
    void TearDown() override { theApp.layers = saved; }

    Layer layer;
    QList<Layer*> saved;
    PathShapeList a, b, empty;
};

} // namespace

TEST_F(PathShapeListBooleansTest, SubtractAndIntersectOverlappingSquares)
{
    struct Case
    {
        const char* name;
        bool subtract;
        const PathShapeList* left;
        const PathShapeList* right;
        int paths;
        double area;
    };
    // The squares share the part from (5, 5) to (10, 10), area 25, which leaves 75 of the first.
    // An empty operand is valid input and still reports success.
    const Case cases[] = {
        { "a minus b", true, &a, &b, 1, 75 },
        { "a and b", false, &a, &b, 1, 25 },
        { "a minus nothing", true, &a, &empty, 1, 100 },
        { "nothing minus b", true, &empty, &b, 0, 0 },
        { "a and nothing", false, &a, &empty, 0, 0 },
        { "nothing and b", false, &empty, &b, 0, 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PathShapeList result;
        const bool ok = k.subtract ? PathShapeListBooleans::Subtract(*k.left, *k.right, result)
                                   : PathShapeListBooleans::Intersect(*k.left, *k.right, result);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(result.OwnsPaths);
        EXPECT_EQ(k.paths, result.Paths.size());
        EXPECT_NEAR(k.area, TotalArea(result), 1e-3);
        for (PathShape* p : result.Paths) {
            // The result owns the paths it lists, so none of them may also belong to an input.
            EXPECT_FALSE(a.Paths.contains(p));
            EXPECT_FALSE(b.Paths.contains(p));
        }
    }
    // the inputs keep their paths
    EXPECT_NEAR(100, TotalArea(a), 1e-6);
    EXPECT_NEAR(100, TotalArea(b), 1e-6);
}

TEST_F(PathShapeListBooleansTest, DisjointIntersectionIsAnEmptySuccess)
{
    PathShapeList far;
    far.Paths.append(Square(50, 50, 60, 60));
    PathShapeList result;
    // The old content shows that success replaces the result, even when nothing is left to put in
    // it.
    result.Paths.append(Square(0, 0, 1, 1));
    EXPECT_TRUE(PathShapeListBooleans::Intersect(a, far, result));
    EXPECT_TRUE(result.Paths.isEmpty());
}

TEST_F(PathShapeListBooleansTest, CancelledClipIsAFailureAndChangesNothing)
{
    Cancel cancel;
    // Both passes use the same inputs, so the second also relies on the first having left them
    // whole.
    for (bool subtract : { true, false }) {
        SCOPED_TRACE(subtract ? "subtract" : "intersect");
        PathShapeList result;
        PathShape* previous = Square(0, 0, 2, 2);
        result.Paths.append(previous);
        PathShape* const inA = a.Paths.first();
        PathShape* const inB = b.Paths.first();
        const bool ok = subtract ? PathShapeListBooleans::Subtract(a, b, result, &cancel)
                                 : PathShapeListBooleans::Intersect(a, b, result, &cancel);
        EXPECT_FALSE(ok);
        ASSERT_EQ(1, result.Paths.size());
        EXPECT_EQ(previous, result.Paths.first());
        ASSERT_EQ(1, a.Paths.size());
        ASSERT_EQ(1, b.Paths.size());
        EXPECT_EQ(inA, a.Paths.first());
        EXPECT_EQ(inB, b.Paths.first());
        EXPECT_NEAR(100, TotalArea(a), 1e-6);
        EXPECT_NEAR(100, TotalArea(b), 1e-6);
        // The failed call must not leave the input path attached to a parent.
        EXPECT_EQ(nullptr, inA->Parent);
    }
}

TEST_F(PathShapeListBooleansTest, OffsetSquareGrowsAndShrinks)
{
    struct Case
    {
        float distance;
        double area;
    };
    // a 10 x 10 square grown by 1 gains four 10 x 1 strips and four quarter circles
    const Case cases[] = { { 1.0f, 100 + 40 + M_PI }, { -1.0f, 64 }, { -6.0f, 0 } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        PathShapeList result;
        ASSERT_TRUE(PathShapeListBooleans::Offset(a, k.distance, result));
        // Shrinking by 1 leaves 8 x 8 = 64. Shrinking by 6 from both sides uses up the width of
        // 10, which gives a success without paths.
        EXPECT_EQ(k.area > 0 ? 1 : 0, result.Paths.size());
        EXPECT_NEAR(k.area, TotalArea(result), 0.01);
        for (PathShape* p : result.Paths) {
            const Rect2 box = p->GetBounds();
            // The left side starts at x = 0 and moves outward by the distance, to -1 when growing
            // and to 1 when shrinking.
            EXPECT_NEAR(-k.distance, box.x, 1e-3);
        }
    }
    EXPECT_NEAR(100, TotalArea(a), 1e-6);
    PathShapeList result;
    ASSERT_TRUE(PathShapeListBooleans::Offset(empty, 1.0f, result));
    EXPECT_TRUE(result.Paths.isEmpty());
}
