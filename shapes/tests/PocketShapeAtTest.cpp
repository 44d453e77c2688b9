/*
 * Checks which shape PocketShapeAt picks for a point on a page: the one on the highest layer among
 * closed, visible shapes whose cut is a pocket. The last int goes in as the layer to beat and
 * comes out as the layer of the shape found. Each test builds a MinList through the fixture's Add,
 * which also assigns the cut, since without one a shape counts as no pocket.
 */
#include "ShapeTestSupport.h"

#include "core/MinList.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PocketShapeAt.h"

namespace {

class PocketShapeAtTest : public RegistryFixture
{
protected:
    PocketShapeAtTest()
    {
        // Index equals array position, so the layer number given to Add is the floor value
        // expected back.
        for (int i = 0; i < 8; ++i)
            layers[i].index = i;
    }

    // A square on a layer, pocketed unless told otherwise, appended to list.
    Shape* Add(MinList& list, float x, float side, int layer, int cutType = 1)
    {
        PathShape* s = MakeSquare(x, x, side);
        s->SetLayer(&layers[layer]);
        registry.AssignShape(s, new TestCut(cutType));
        list.InsertAfter(list.tail, s);
        return s;
    }

    Layer layers[8];
};

} // namespace

TEST_F(PocketShapeAtTest, HighestLayerWinsWhateverTheOrder)
{
    for (bool innerFirst : { false, true }) {
        MinList page;
        Shape* outer = nullptr;
        Shape* inner = nullptr;
        if (innerFirst) {
            inner = Add(page, 2, 6, 5);
            outer = Add(page, 0, 10, 2);
        } else {
            outer = Add(page, 0, 10, 2);
            inner = Add(page, 2, 6, 5);
        }
        // Both squares cover (5, 5), spanning 0 to 10 and 2 to 8; (1, 1) lies in the outer one
        // alone.
        int floor = -1;
        EXPECT_EQ(PocketShapeAt(page, Point2(5, 5), floor, false), inner) << innerFirst;
        EXPECT_EQ(floor, 5);
        floor = -1;
        EXPECT_EQ(PocketShapeAt(page, Point2(1, 1), floor, false), outer) << innerFirst;
    }
}

TEST_F(PocketShapeAtTest, EqualLayersTakeTheFirstInListOrder)
{
    MinList page;
    Shape* first = Add(page, 0, 10, 3);
    Add(page, 1, 8, 3);
    int floor = -1;
    EXPECT_EQ(PocketShapeAt(page, Point2(5, 5), floor, false), first);
}

TEST_F(PocketShapeAtTest, OnlyPocketedClosedVisibleShapesAboveTheFloor)
{
    MinList page;
    Add(page, 0, 10, 4, 0); // a profile
    int floor = -1;
    EXPECT_EQ(PocketShapeAt(page, Point2(5, 5), floor, false), nullptr);
    EXPECT_EQ(floor, -1);

    MinList low;
    Add(low, 0, 10, 2);
    // The floor equals the shape's own layer: a shape must lie strictly above it, so 2 against 2
    // finds nothing.
    floor = 2;
    EXPECT_EQ(PocketShapeAt(low, Point2(5, 5), floor, false), nullptr);

    MinList hidden;
    Shape* h = Add(hidden, 0, 10, 6);
    layers[6].hide = 1;
    floor = -1;
    EXPECT_EQ(PocketShapeAt(hidden, Point2(5, 5), floor, false), nullptr);
    EXPECT_EQ(PocketShapeAt(hidden, Point2(5, 5), floor, true), h);
    layers[6].hide = 0;
}

TEST_F(PocketShapeAtTest, AGroupStandsForItsPocketedMember)
{
    MinList page;
    auto* group = new GroupShape;
    auto* inner = new GroupShape;
    PathShape* sq = MakeSquare(0, 0, 10);
    sq->SetLayer(&layers[3]);
    registry.AssignShape(sq, new TestCut(1));
    inner->AddChild(sq, true);
    group->AddChild(inner, true);
    page.InsertAfter(nullptr, group);
    int floor = -1;
    // The outermost group is returned, while the floor comes from the square's layer two levels
    // down.
    EXPECT_EQ(PocketShapeAt(page, Point2(5, 5), floor, false), group);
    EXPECT_EQ(floor, 3);
    floor = -1;
    EXPECT_EQ(PocketShapeAt(page, Point2(20, 20), floor, false), nullptr);
}
