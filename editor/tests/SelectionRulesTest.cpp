/*
 * Checks the two steps that turn a click or band into a selection. A table of cases covers the
 * merging of picked shapes with the current selection under each modifier, on bare shapes with no
 * view. The fixture below then covers the picking itself, with shapes assigned to a pocket and a
 * profile operation through a registry that the application object points to for the length of
 * each test.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/SelectionRules.h"
#include "shapes/tests/ShapeTestSupport.h"

namespace {

// Shift adds, Ctrl toggles, both together remove and no modifier replaces. Shapes already selected
// keep their order and new ones follow. An empty pick clears the selection only when no modifier
// is held.
TEST(ApplySelectionModifiers, CombinesThePickWithTheSelection)
{
    PathShape a, b, c;
    using L = QList<Shape*>;
    const struct
    {
        L picked, selection;
        Qt::KeyboardModifiers modifiers;
        bool changed;
        L result;
    } cases[] = {
        { {}, { &a }, Qt::ShiftModifier, false, {} },
        { {}, { &a }, Qt::ControlModifier, false, {} },
        { { &b }, { &a }, Qt::ShiftModifier, true, { &a, &b } },
        { { &a }, { &a }, Qt::ShiftModifier, false, {} },
        { { &a }, { &a, &b }, Qt::ControlModifier, true, { &b } },
        { { &c }, { &a, &b }, Qt::ControlModifier, true, { &a, &b, &c } },
        { { &a, &c }, { &a, &b }, Qt::ControlModifier | Qt::ShiftModifier, true, { &b } },
        { { &c }, { &a, &b }, Qt::ControlModifier | Qt::ShiftModifier, false, {} },
        { {}, {}, Qt::NoModifier, false, {} },
        { { &a }, { &a }, Qt::NoModifier, false, {} },
        { { &a }, { &a, &b }, Qt::NoModifier, true, { &a } },
        { {}, { &a }, Qt::NoModifier, true, {} },
        { { &b, &c }, {}, Qt::NoModifier, true, { &b, &c } },
    };
    int row = 0;
    for (const auto& t : cases) {
        L out;
        EXPECT_EQ(ApplySelectionModifiers(t.picked, t.selection, t.modifiers, out), t.changed) << row;
        // When nothing changes the output list has no agreed content, so the result column of
        // those rows is not read.
        if (t.changed) {
            EXPECT_EQ(out, t.result) << row;
        }
        ++row;
    }
}

// A click with FilledView takes the filled shape whose inside holds the
// release point, searched from the layer of the shape hit.
class FilledViewClicks : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        theApp.cutRegistry = &registry;
        // The registry owns its operations.
        registry.AddCut(pocket);
        registry.AddCut(profile);
    }
    void TearDown() override
    {
        // The registry is a member of the fixture, so the global pointer must not outlive the
        // test.
        theApp.cutRegistry = nullptr;
        ToolFixture::TearDown();
    }
    CutRegistry registry;
    TestCut* pocket = new TestCut(1);
    TestCut* profile = new TestCut(0);
};

TEST_F(FilledViewClicks, InsideOfAPocketShapePicksIt)
{
    // AddRect takes a centre and a size: this one spans 30 to 70 on both axes and the next 40 to
    // 60, so (55, 55) lies inside both and on neither outline.
    RectShape* pocketed = AddRect(50, 50, 40, 40, 2);
    RectShape* outlined = AddRect(50, 50, 20, 20, 3);
    registry.AssignShape(pocketed, pocket);
    registry.AssignShape(outlined, profile);
    QList<Shape*> out;
    CollectClickOrBandShapes(view, Point2(55, 55), Point2(55, 55), out);
    EXPECT_TRUE(out.isEmpty()) << "an inside click hits no outline";

    prefs.FilledView = true;
    CollectClickOrBandShapes(view, Point2(55, 55), Point2(55, 55), out);
    // The profiled rectangle holds the point too, but only the pocketed one counts as filled.
    EXPECT_EQ(out, QList<Shape*>({ pocketed }));
    // On the profiled outline, whose layer lies above the pocket's.
    CollectClickOrBandShapes(view, Point2(60, 55), Point2(60, 55), out);
    // The point is inside the pocketed shape as well, but that lies on layer 2, below the hit's
    // layer 3. The list still held the pocketed shape from the call before, so the call replaces
    // its content instead of adding to it.
    EXPECT_EQ(out, QList<Shape*>({ outlined })) << "searched from the hit's layer up";
}

} // namespace
