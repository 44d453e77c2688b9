// The tangent circle tool through the design view: candidates of circles in
// a row, the hover tolerance in pixels at every zoom, band picks saved with
// Return, the right button emptying the picks, and a tool that stays still
// once its selection fact is gone.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/GenerateTangentCircleTool.h"
#include "shapes/SelectionFacts.h"

#include <cmath>

namespace {

// Runs the real tangent circle tool on the fixture's view, with the tool's message box replaced by
// a list. The helpers build circles, start the tool and aim at the top of one candidate, so that
// the tests need no fixed candidate coordinates.
class EditWindowTangentCircle : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        // Set after the base SetUp, which installs the recording factory; the next mode switch
        // then creates the real tool.
        edit->toolFactory = &CreateToolForMode;
        input = ViewInput(edit.get());
        // The hook is static and captures this fixture, so TearDown has to clear it before the
        // fixture goes away.
        GenerateTangentCircleTool::infoMessage
            = [this](const QString&, const QString& text) { messages << text; };
    }
    void TearDown() override
    {
        // Modifiers and mode are reset through the view, so both come before the base TearDown,
        // which destroys it.
        input.Hold(Qt::NoModifier);
        GenerateTangentCircleTool::infoMessage = nullptr;
        SetMode(ToolMode_Select);
        // The facts are global; left as they are, they would reach the next test.
        theApp.selectionInfo = SelectionInfo();
        EditWindowFixture::TearDown();
    }
    EllipseShape* Circle(float x, float y, float r)
    {
        auto* e = new EllipseShape;
        // Equal radii make the ellipse a circle about its own origin; the matrix then moves it to
        // (x, y).
        e->Rx = e->Ry = r;
        e->Transform = Matrix2(Point2(x, y));
        Add(e);
        return e;
    }
    // As the main window does: the selection facts follow the selection.
    void Select(const QList<Shape*>& shapes)
    {
        EditWindowFixture::Select(shapes);
        // The tool depends on TangentCirclesPossible in these facts, so without the update it
        // would start from those of an earlier selection.
        window.selection.UpdateInfo();
    }
    // Three equal circles with their centres on one line.
    void StartInARow()
    {
        // The selection has to come before the mode, because the tool works out its candidates
        // from it when it starts.
        Select({ Circle(0, 0, 5), Circle(30, 0, 5), Circle(60, 0, 5) });
        SetMode(ToolMode_TangentCircle);
    }
    // Null when another tool is active, for instance after a fall back to the selection tool, so
    // tests assert it before use.
    GenerateTangentCircleTool* Tool() const { return dynamic_cast<GenerateTangentCircleTool*>(edit->Tool()); }
    // The candidate reaching highest: above its top nothing else is nearer.
    int Topmost() const
    {
        // Needs at least one candidate. The height compared is centre y plus radius, and on a tie
        // the lower index stays.
        const QList<TangentCircle>& c = Tool()->Candidates();
        int best = 0;
        for (int i = 1; i < c.size(); ++i) {
            if (c[i].centre.y + c[i].radius > c[best].centre.y + c[best].radius) best = i;
        }
        return best;
    }
    Point2 Top(int candidate) const
    {
        const TangentCircle& c = Tool()->Candidates()[candidate];
        return Point2(c.centre.x, c.centre.y + c.radius);
    }
    // s pixels a millimetre, centred on a scene point.
    void ZoomAround(const Point2& centre, float s)
    {
        // The widget is 400 x 200 pixels, so at s = 2 the rectangle is 200 x 100 mm.
        const float w = 400.0f / s, h = 200.0f / s;
        edit->SetViewRect(centre.x - w / 2, centre.y - h / 2, w, h);
    }

    ViewInput input { nullptr };
    QStringList messages;
};

TEST_F(EditWindowTangentCircle, CirclesInARowOfferCandidatesTheHoverReachesInPixelsAtEveryZoom)
{
    StartInARow();
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(edit->ToolMode(), ToolMode_TangentCircle);
    EXPECT_TRUE(messages.isEmpty());
    const QList<TangentCircle> candidates = Tool()->Candidates();
    ASSERT_FALSE(candidates.isEmpty()) << "collinear centres have candidates";
    const TangentCircle in[3] = { { { 0, 0 }, 5 }, { { 30, 0 }, 5 }, { { 60, 0 }, 5 } };
    for (const TangentCircle& c : candidates) {
        for (const TangentCircle& i : in) {
            const float d = (c.centre - i.centre).Length();
            // Circles touch from outside when their centres lie the sum of the radii apart, and
            // from inside when it is the difference. A circle at (30, 40) with radius 45 passes:
            // 50 = 45 + 5 to the outer two, 40 = 45 - 5 to the middle one.
            EXPECT_TRUE(std::fabs(d - (c.radius + i.radius)) < 0.01f
                || std::fabs(d - std::fabs(c.radius - i.radius)) < 0.01f)
                << c.centre.x << "," << c.centre.y << " r " << c.radius;
        }
    }
    EXPECT_EQ(UndoCount(), 1) << "the marker step";

    const int k = Topmost();
    const Point2 top = Top(k);
    // ClickSelTolerance is 3 pixels: 1.5 pixels above the top hovers, 5
    // pixels does not, whatever a pixel measures.
    for (const float s : { 0.5f, 1.0f, 2.0f, 4.0f }) {
        SCOPED_TRACE(s);
        ZoomAround(top, s);
        ASSERT_NEAR(edit->ViewPixelSize(), 1.0f / s, 1e-4f);
        // At s = 0.5 the two offsets are 3 mm and 10 mm, at s = 4 they are 0.375 mm and 1.25 mm; a
        // tolerance in millimetres would fail at one of the scales.
        input.Move(top + Point2(0, 1.5f / s));
        EXPECT_EQ(Tool()->Hovered(), k);
        input.Move(top + Point2(0, 5.0f / s));
        EXPECT_EQ(Tool()->Hovered(), -1);
    }
}

TEST_F(EditWindowTangentCircle, ASelectionOfOtherShapesLeavesForTheSelectionToolAtOnce)
{
    // The square in place of a third circle makes the selection unfit for the tool.
    Select({ Circle(0, 0, 5), Circle(30, 0, 5), Square(50, -10, 20) });
    SetMode(ToolMode_TangentCircle);
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select);
    // The fixture's SetMode calls the view directly, so this entry can only come from the switch
    // back.
    EXPECT_EQ(host.modes, QList<int> { ToolMode_Select }) << "through the main window";
    EXPECT_FALSE(theApp.selectionInfo.TangentCirclesPossible);
    EXPECT_TRUE(messages.isEmpty()) << "the no-candidate box is for three circles only";
    EXPECT_EQ(UndoCount(), 0) << "no marker step";
}

TEST_F(EditWindowTangentCircle, ABandTogglesTheCandidatesItMeetsAndReturnSavesThem)
{
    StartInARow();
    ASSERT_NE(Tool(), nullptr);
    const int k = Topmost();
    const Point2 top = Top(k);
    ZoomAround(top, 1.0f);
    // Counted after the three circles are on the page, so a later difference is the saved result.
    const int before = PageShapeCount();
    input.Move(top + Point2(-2, -2));
    input.Drag(top + Point2(-2, -2), top + Point2(2, 2));
    EXPECT_EQ(Tool()->Picked(), QList<int> { k });
    EXPECT_EQ(window.hint, QStringLiteral("Click outside the circles to keep them, or make a new selection"));
    EXPECT_EQ(PageShapeCount(), before) << "a band only picks";
    // The same band again takes it out, a third time puts it back.
    input.Drag(top + Point2(-2, -2), top + Point2(2, 2));
    EXPECT_TRUE(Tool()->Picked().isEmpty());
    input.Drag(top + Point2(-2, -2), top + Point2(2, 2));
    ASSERT_EQ(Tool()->Picked(), QList<int> { k });

    // Copied now, because saving ends the tool that holds the candidates.
    const TangentCircle wanted = Tool()->Candidates()[k];
    EXPECT_TRUE(input.Key(Qt::Key_Return));
    EXPECT_EQ(PageShapeCount(), before + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Save Tangent Circles"));
    // The count stays at 1 because the marker is replaced, not added to; one undo therefore
    // removes the saved circles.
    EXPECT_EQ(UndoCount(), 1) << "the marker went, the group came";
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select) << "saved: back to the selection tool";
    EXPECT_TRUE(window.hint.isEmpty()) << "the picking hint went with the tool";
    ASSERT_EQ(window.Selection().Count(), 1);
    // The bounds of a circle are a square of side 2r about its centre, which gives back radius and
    // position.
    const Rect2 b = window.Selection().shapes.first()->GetBounds();
    EXPECT_NEAR(b.width, 2 * wanted.radius, 0.01f);
    EXPECT_NEAR(b.x + b.width / 2, wanted.centre.x, 0.01f);
    EXPECT_NEAR(b.y + b.height / 2, wanted.centre.y, 0.01f);
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), before);
}

TEST_F(EditWindowTangentCircle, ARightClickEmptiesThePicksWithoutSaving)
{
    StartInARow();
    ASSERT_NE(Tool(), nullptr);
    const int k = Topmost();
    const Point2 top = Top(k);
    ZoomAround(top, 1.0f);
    const int before = PageShapeCount();
    // With Shift held a click adds to the picks and leaves the saving for later; without it a
    // click saves at once, as the end of the next test shows.
    input.Hold(Qt::ShiftModifier);
    input.Move(top);
    input.Press(top);
    input.Release(top);
    ASSERT_EQ(Tool()->Picked(), QList<int> { k });
    // Shift is passed here too, so that the click does not look like a release of the key.
    QTest::mouseClick(edit.get(), Qt::RightButton, Qt::ShiftModifier, input.At(top).toPoint());
    EXPECT_TRUE(Tool()->Picked().isEmpty());
    input.Hold(Qt::NoModifier);
    EXPECT_EQ(PageShapeCount(), before) << "releasing Shift has nothing to save";
    EXPECT_EQ(edit->ToolMode(), ToolMode_TangentCircle);
    EXPECT_EQ(UndoCount(), 1) << "only the marker";
}

TEST_F(EditWindowTangentCircle, WhileTheSelectionFactIsFalseTheToolDoesNothing)
{
    StartInARow();
    ASSERT_NE(Tool(), nullptr);
    const int k = Topmost();
    const Point2 top = Top(k);
    ZoomAround(top, 1.0f);
    const int before = PageShapeCount();
    // Only the fact is changed; the circles stay selected and the tool keeps its candidates, so
    // what is tested is the check of the fact itself.
    theApp.selectionInfo.TangentCirclesPossible = false;
    input.Move(top);
    EXPECT_EQ(Tool()->Hovered(), -1) << "no hover";
    input.Press(top);
    input.Release(top);
    ASSERT_NE(Tool(), nullptr) << "nothing saved, the tool stays";
    EXPECT_TRUE(Tool()->Picked().isEmpty()) << "no pick";
    EXPECT_FALSE(input.KeyEvent(QEvent::KeyPress, Qt::Key_Shift, QString(), 0)) << "Shift is not the tool's";
    input.KeyEvent(QEvent::KeyRelease, Qt::Key_Shift, QString(), 0);
    EXPECT_EQ(PageShapeCount(), before);
    EXPECT_EQ(edit->ToolMode(), ToolMode_TangentCircle);

    // With the fact back, the same pointer hovers and a click saves.
    theApp.selectionInfo.TangentCirclesPossible = true;
    // The pointer already rests on the top, so it first goes a pixel aside to make the next move a
    // real one.
    input.Move(top + Point2(1, 0));
    input.Move(top);
    EXPECT_EQ(Tool()->Hovered(), k);
    input.Press(top);
    input.Release(top);
    EXPECT_EQ(PageShapeCount(), before + 1);
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select);
}

} // namespace
