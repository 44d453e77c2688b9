// The tab wizard's generator on outlines of known length: tab positions by
// count and by spacing, the redistribution rules, and inner outlines.
#include "editor/tests/ToolTestSupport.h"

#include "editor/TabGenerator.h"

#include <cmath>

namespace {

class TabGeneratorTest : public ToolFixture
{
protected:
    // Distance along the 100 mm outline of the 25 mm square at (0, 0) that
    // runs (0,0) -> (25,0) -> (25,25) -> (0,25), from the tab's position.
    static float AlongSquare(const Point2& p, float side = 25.0f)
    {
        // The order of the checks settles the corners, which lie on two sides: (0, 0) gives 0 and
        // not 100, (25, 0) gives 25, (25, 25) gives 50 and (0, 25) gives 75. The last return takes
        // whatever is left for the left side, so a point off the outline gets a number too, not an
        // error.
        if (std::fabs(p.y) < 1e-3f) return p.x;
        if (std::fabs(p.x - side) < 1e-3f) return side + p.y;
        if (std::fabs(p.y - side) < 1e-3f) return 2 * side + (side - p.x);
        return 3 * side + (side - p.y);
    }
    // Keeps the order in which the shape lists its tabs, so the expected lists below check the
    // order as well as the places.
    QList<float> Distances(Shape* s) const
    {
        QList<float> out;
        for (const Point2& p : s->GetTabs(true))
            out << AlongSquare(p);
        return out;
    }
};

TEST_F(TabGeneratorTest, TabsAlongAHundredMillimetreOutline)
{
    // By count, 4 tabs on 100 mm stand 25 apart, the first at 12.5. Every 30 gives 0, 30, 60 and
    // 90, and 90 goes for being too near the start. That leaves three, short of five, so the third
    // row spreads them 100 / 5 = 20 apart from 10. Every 10 gives more than two, so the fourth row
    // ends up 50 apart from 25.
    struct Case
    {
        const char* what;
        bool bySpacing;
        float spacing;
        // The number of tabs when bySpacing is false, the least number when it is true. A zero
        // spacing still gives none, even with a least number of 3.
        int count;
        int maximum;
        bool limit;
        QList<float> expected;
    } cases[] = {
        { "four by count, half a spacing in", false, 0, 4, -1, false, { 12.5f, 37.5f, 62.5f, 87.5f } },
        { "every 30 from the start, the tab 10 short of it dropped", true, 30, 1, -1, false, { 0, 30, 60 } },
        { "at least five: redistributed", true, 30, 5, -1, false, { 10, 30, 50, 70, 90 } },
        { "at most two: redistributed", true, 10, 1, 2, true, { 25, 75 } },
        { "no count: nothing", false, 0, 0, -1, false, {} },
        { "no spacing: nothing", true, 0, 3, -1, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathShape* square = AddPolyline({ { 0, 0 }, { 25, 0 }, { 25, 25 }, { 0, 25 } }, true);
        // Old tabs go whatever the options are.
        square->AddTabs(Point2(3, 0), true);
        TabGenerator generator;
        generator.Configure({ square }, c.bySpacing, c.spacing, c.count, c.maximum, c.limit, false);
        generator.Generate();
        const QList<float> got = Distances(square);
        // Fatal on purpose: the loop below indexes both lists by the size of one.
        ASSERT_EQ(got.size(), c.expected.size()) << ::testing::PrintToString(got);
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 0.01f) << i;
    }
}

TEST_F(TabGeneratorTest, TabsAreKeptInTheShapesOwnCoordinates)
{
    PathShape* square = AddPolyline({ { 0, 0 }, { 25, 0 }, { 25, 25 }, { 0, 25 } }, true);
    square->Transform = Matrix2(Point2(100, 50));
    square->InvalidateAll();
    TabGenerator generator;
    generator.Configure({ square }, false, 0, 4, -1, false, false);
    generator.Generate();
    // In the square's own coordinates the first tab is (12.5, 0). Kept in page coordinates it
    // would be (112.5, 50), which AlongSquare takes for the left side and turns into 50.
    const QList<float> got = Distances(square);
    ASSERT_EQ(got.size(), 4);
    EXPECT_NEAR(got[0], 12.5f, 0.01f);
}

TEST_F(TabGeneratorTest, ManualShapesGetManualTabs)
{
    PathShape* square = AddPolyline({ { 0, 0 }, { 25, 0 }, { 25, 25 }, { 0, 25 } }, true);
    square->SetTabMode(true, false);
    // One automatic tab is put in beforehand, so that clearing or filling the wrong list would
    // change its size.
    square->AutoTabs = { Point2(1, 0) };
    TabGenerator generator;
    generator.Configure({ square }, false, 0, 2, -1, false, false);
    generator.Generate();
    EXPECT_EQ(square->ManualTabs.size(), 2);
    EXPECT_EQ(square->AutoTabs.size(), 1) << "the other list stays";
}

TEST_F(TabGeneratorTest, SkipInnerLeavesTheHoleOfARingWithoutTabs)
{
    PathShape* outer = AddPolyline({ { 0, 0 }, { 25, 0 }, { 25, 25 }, { 0, 25 } }, true);
    PathShape* hole = AddPolyline({ { 5, 5 }, { 20, 5 }, { 20, 20 }, { 5, 20 } }, true);
    // Without skipping first: the hole then enters the second round with four tabs, and the 0
    // expected there shows that a skipped outline loses its old ones.
    for (bool skip : { false, true }) {
        SCOPED_TRACE(skip);
        TabGenerator generator;
        generator.Configure({ outer, hole }, false, 0, 4, -1, false, skip);
        generator.Generate();
        EXPECT_EQ(outer->GetTabs(true).size(), 4);
        EXPECT_EQ(hole->GetTabs(true).size(), skip ? 0 : 4);
    }
}

TEST_F(TabGeneratorTest, EachSubPathOfACompoundPathGetsItsOwnTabs)
{
    auto* ring = new PathShape;
    const Point2 corners[]
        = { { 0, 0 }, { 25, 0 }, { 25, 25 }, { 0, 25 }, { 40, 0 }, { 65, 0 }, { 65, 25 }, { 40, 25 } };
    for (const Point2& p : corners)
        ring->AddVert(p);
    for (int base : { 0, 4 }) {
        // The modulo closes each square on its own corner: with base 4 the last line runs from
        // vertex 7 back to 4, and no line joins the two squares.
        for (int i = 0; i < 4; ++i)
            ring->AddPrim(Prim::Line, base + i, base + (i + 1) % 4);
    }
    Add(ring);
    TabGenerator generator;
    generator.Configure({ ring }, false, 0, 2, -1, false, false);
    generator.Generate();
    EXPECT_EQ(ring->GetTabs(true).size(), 4);
    EXPECT_EQ(generator.Outlines().size(), 2);
}

} // namespace
