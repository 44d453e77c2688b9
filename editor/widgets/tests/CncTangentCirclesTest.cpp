// The circles tangent to three selected circles: the solver's cases, and
// picking and saving candidates in the design view.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/GenerateTangentCircleTool.h"
#include "shapes/SelectionFacts.h"

#include <cmath>

namespace {

// Two circles touch when the distance between their centres equals the sum of the radii (side by
// side) or the difference (one inside the other). For an input circle of radius 10 whose centre
// lies 27.81 away, radii 17.81 and 37.81 both pass: 17.81 + 10 and 37.81 - 10 each give 27.81.
bool Tangent(const TangentCircle& a, const TangentCircle& b)
{
    const float d = (a.centre - b.centre).Length();
    return std::fabs(d - (a.radius + b.radius)) < 0.01f
        || std::fabs(d - std::fabs(a.radius - b.radius)) < 0.01f;
}

// Searches by value, so a test can ask for one known solution without relying on the solver's
// order. Centre and radius must both lie within 0.01.
bool Contains(const QList<TangentCircle>& list, const Point2& centre, float radius)
{
    for (const TangentCircle& c : list) {
        if ((c.centre - centre).Length() < 0.01f && std::fabs(c.radius - radius) < 0.01f) return true;
    }
    return false;
}

TEST(TangentCircles, ThreeEqualSeparateCircles)
{
    const TangentCircle in[3] = { { { 0, 0 }, 10 }, { { 50, 0 }, 10 }, { { 25, 40 }, 10 } };
    const QList<TangentCircle> found = ComputeTangentCircles(in[0], in[1], in[2]);
    // Three circles in general position have at most eight tangent circles. The two worked out
    // below must be among them, hence the lower bound.
    EXPECT_GE(found.size(), 2);
    EXPECT_LE(found.size(), 8);
    for (const TangentCircle& c : found) {
        for (const TangentCircle& i : in)
            EXPECT_TRUE(Tangent(c, i)) << c.centre.x << "," << c.centre.y << " r " << c.radius;
    }
    // The circumcentre of the centres and the circumradius.
    const Point2 o(25, 975.0f / 80);
    // By symmetry x is 25, and 25² + y² = (40 - y)² gives y = 975 / 80 = 12.1875, so R is 27.8125.
    // As the three radii are equal, the same centre serves both solutions: radius 17.8125 outside
    // and 37.8125 around them.
    const float R = (o - in[0].centre).Length();
    EXPECT_TRUE(Contains(found, o, R - 10)) << "touching all three from outside";
    EXPECT_TRUE(Contains(found, o, R + 10)) << "enclosing all three";
}

TEST(TangentCircles, ConcentricAndCollinearCentres)
{
    // No circle can touch three different circles about one centre, so the answer must be an empty
    // list.
    EXPECT_TRUE(ComputeTangentCircles({ { 5, 5 }, 1 }, { { 5, 5 }, 2 }, { { 5, 5 }, 3 }).isEmpty());
    // All centres lie on y = 0, so a solution at (x, y) has a twin at (x, -y) with the same
    // radius. The loop expects the solver to put twins next to each other in the list.
    const TangentCircle in[3] = { { { 0, 0 }, 5 }, { { 30, 0 }, 5 }, { { 60, 0 }, 5 } };
    const QList<TangentCircle> found = ComputeTangentCircles(in[0], in[1], in[2]);
    ASSERT_FALSE(found.isEmpty());
    // An odd count would make the read of i + 1 in the loop run past the end, so the test stops
    // here.
    ASSERT_EQ(found.size() % 2, 0);
    for (int i = 0; i < found.size(); i += 2) {
        EXPECT_FLOAT_EQ(found[i].radius, found[i + 1].radius) << "mirror pairs about the line";
        EXPECT_NEAR(found[i].centre.y, -found[i + 1].centre.y, 0.01f);
        for (const TangentCircle& c : in)
            EXPECT_TRUE(Tangent(found[i], c));
    }
}

class CncTangentCircleTool : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        // Must come before the tests call SetMode, as Tool() finds the tangent circle tool only if
        // the view can make the real tools.
        edit->toolFactory = &CreateToolForMode;
    }
    void TearDown() override
    {
        // theApp outlives the fixture, so the facts gathered by Select are reset lest the next
        // test start with them.
        theApp.selectionInfo = SelectionInfo();
        EditWindowFixture::TearDown();
    }
    // As the main window does: the selection facts follow the selection.
    void Select(const QList<Shape*>& shapes)
    {
        EditWindowFixture::Select(shapes);
        // Runs after the base has changed the selection, since the facts are worked out from it.
        window.selection.UpdateInfo();
    }
    // Equal radii under a pure translation, so the shape is a true circle centred on (x, y) until
    // a test changes its Transform.
    EllipseShape* Circle(float x, float y, float r)
    {
        auto* e = new EllipseShape;
        e->Rx = e->Ry = r;
        e->Transform = Matrix2(Point2(x, y));
        Add(e);
        return e;
    }
    // Null while the view holds another kind of tool. The helpers use the result unchecked, so a
    // test checks first that the mode was entered.
    GenerateTangentCircleTool* Tool() const { return dynamic_cast<GenerateTangentCircleTool*>(edit->Tool()); }
    // Moves onto the candidate's top and reports which candidate is hovered.
    int HoverTop(int candidate)
    {
        const TangentCircle& c = Tool()->Candidates()[candidate];
        // Goes to a distant point first, so the second move is a real change of position even if
        // the pointer already rests on that candidate.
        QTest::mouseMove(edit.get(), Pixel(-90, -40));
        QTest::mouseMove(edit.get(), Pixel(c.centre.x, c.centre.y + c.radius));
        return Tool()->Hovered();
    }
    // Counts on new shapes being listed after the old ones: with before = 3, reading starts at
    // index 3. A new shape of another type stays in the list as a null, so the size still tells
    // how many were made.
    QList<EllipseShape*> NewEllipses(int before) const
    {
        QList<Shape*> shapes;
        project.ListCurrentPageShapes(shapes, false);
        QList<EllipseShape*> out;
        for (int i = before; i < shapes.size(); ++i)
            out << dynamic_cast<EllipseShape*>(shapes[i]);
        return out;
    }
};

TEST_F(CncTangentCircleTool, TheCircleTestTakesUniformScalesOnly)
{
    // Scaled by 2 both ways, radius 5 becomes 10 and the shape stays round. The second shape
    // becomes 10 by 5 although its Rx and Ry are still equal, so the test has to look at the
    // transform too.
    EllipseShape* even = Circle(0, 0, 5);
    even->Transform.Scale(2, 2);
    even->InvalidateAll();
    EllipseShape* stretched = Circle(0, 0, 5);
    stretched->Transform.Scale(2, 1);
    stretched->InvalidateAll();
    EXPECT_TRUE(IsCircleShape(*even));
    EXPECT_FALSE(IsCircleShape(*stretched));
}

TEST_F(CncTangentCircleTool, AClickSavesOneCandidateAsOneGroup)
{
    Select({ Circle(0, 0, 10), Circle(50, 0, 10), Circle(25, 40, 10) });
    SetMode(ToolMode_TangentCircle);
    ASSERT_NE(Tool(), nullptr);
    ASSERT_TRUE(Tool()->IsReady());
    EXPECT_EQ(window.hint, QStringLiteral("Click or Drag to select the circles to keep"));
    // A candidate whose top lies on no other candidate.
    int chosen = -1;
    // Outlines of candidates can cross or run close together, so a top may report another index.
    // The loop takes the first candidate that reports its own, and the click then has only one
    // possible meaning.
    for (int i = 0; i < Tool()->Candidates().size() && chosen < 0; ++i) {
        if (HoverTop(i) == i) chosen = i;
    }
    ASSERT_GE(chosen, 0);
    const TangentCircle wanted = Tool()->Candidates()[chosen];
    // Counted just before the click, so it already includes the three source circles and serves as
    // the start index for NewEllipses.
    const int before = PageShapeCount();
    QTest::mousePress(
        edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(wanted.centre.x, wanted.centre.y + wanted.radius));
    QTest::mouseRelease(
        edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(wanted.centre.x, wanted.centre.y + wanted.radius));
    EXPECT_EQ(UndoText(), QStringLiteral("Save Tangent Circles"));
    EXPECT_EQ(UndoCount(), 1) << "the marker step went";
    const QList<EllipseShape*> made = NewEllipses(before);
    ASSERT_EQ(made.size(), 1);
    ASSERT_NE(made.first(), nullptr);
    const Rect2 b = made.first()->GetBounds();
    // The bounds are a diameter wide: a candidate of radius 17.8125 must give 35.625.
    EXPECT_NEAR(b.width, 2 * wanted.radius, 0.01f);
    EXPECT_NEAR(b.x + b.width / 2, wanted.centre.x, 0.01f);
    EXPECT_EQ(window.Selection().shapes, QList<Shape*>({ made.first() }));
}

TEST_F(CncTangentCircleTool, ShiftClicksPickSeveralAndReleasingShiftSavesThem)
{
    Select({ Circle(0, 0, 10), Circle(50, 0, 10), Circle(25, 40, 10) });
    SetMode(ToolMode_TangentCircle);
    ASSERT_TRUE(Tool()->IsReady());
    // Two candidates whose tops are not on another candidate.
    QList<int> tops;
    // Stops at two tops. They are kept in ascending order and clicked in that order, which is what
    // the comparison with Picked() relies on.
    for (int i = 0; i < Tool()->Candidates().size() && tops.size() < 2; ++i) {
        if (HoverTop(i) == i) tops << i;
    }
    ASSERT_EQ(tops.size(), 2);
    const int before = PageShapeCount();
    // The key event is sent as well as the modifier on each click, because it is the later release
    // of the key that triggers the saving.
    QTest::keyPress(edit.get(), Qt::Key_Shift);
    for (int i : tops) {
        const TangentCircle& c = Tool()->Candidates()[i];
        HoverTop(i);
        QTest::mousePress(
            edit.get(), Qt::LeftButton, Qt::ShiftModifier, Pixel(c.centre.x, c.centre.y + c.radius));
        QTest::mouseRelease(
            edit.get(), Qt::LeftButton, Qt::ShiftModifier, Pixel(c.centre.x, c.centre.y + c.radius));
    }
    EXPECT_EQ(Tool()->Picked(), tops);
    EXPECT_EQ(PageShapeCount(), before) << "nothing saved while Shift is held";
    QTest::keyRelease(edit.get(), Qt::Key_Shift);
    EXPECT_EQ(PageShapeCount(), before + 2);
    EXPECT_EQ(UndoText(), QStringLiteral("Save Tangent Circles"));
    // One undo removes both circles, so they were saved as a single step.
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), before);
}

TEST_F(CncTangentCircleTool, ConcentricCirclesOfferNothing)
{
    QString shown;
    // Installed before SetMode, as the message is expected while the mode is being entered. The
    // handler is static and captures a local by reference, so it is cleared again right after
    // that.
    GenerateTangentCircleTool::infoMessage = [&](const QString&, const QString& text) { shown = text; };
    Select({ Circle(20, 20, 5), Circle(20, 20, 10), Circle(20, 20, 15) });
    SetMode(ToolMode_TangentCircle);
    GenerateTangentCircleTool::infoMessage = nullptr;
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select) << "back at once";
    EXPECT_EQ(shown, QStringLiteral("No tangential circle can be generated from the selected circles."));
    EXPECT_EQ(UndoCount(), 0) << "no marker step";
}

} // namespace
