/*
 * Drives the selection tool with presses, moves, releases and keys, and checks the selection, the
 * undo steps, the handles, the cursor and the calls that the test window records. One fixture
 * builds the tool and offers drags and clicks in scene millimetres; a second adds a selected
 * rectangle whose handles the later tests grab. Shapes and selection are often changed directly,
 * and the tool is then told through DocumentChanged so that its handles match. Editors open and
 * the view scrolls from timers, so those tests run the event loop and wait.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/SelectionTool.h"
#include "editor/ToolCursors.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoNode.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A stand-in for the shape kinds this build cannot make yet: a rectangle
// that answers another type.
class TypedShape : public RectShape
{
public:
    explicit TypedShape(ShapeType t)
        : type(t)
    {
    }
    // The geometry stays that of a rectangle, so the shape is hit on its outline like any other
    // while the tool sees the given kind.
    ShapeType GetType() const override { return type; }
    ShapeType type;
};

// 4 pixels per millimetre: one pixel is 0.25 mm, handles sit 2.5 mm (10
// pixels) outside the bounds, rotate handles 4.5 mm.
class SelectionToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        tool = std::make_unique<SelectionTool>(&view);
        tool->ViewChanged();
    }
    void TearDown() override
    {
        // The tool works on the fixture's view, so it goes before the base class takes its parts
        // down.
        tool.reset();
        ToolFixture::TearDown();
    }

    // Sets the selection without an undo step, so a test's undo count starts after it, and then
    // lets the tool rebuild its handles.
    void SelectAndShow(const QList<Shape*>& shapes)
    {
        Select(shapes);
        tool->DocumentChanged();
    }
    // MousePress takes only a point; the tool reads the modifiers from the view. They stay set
    // afterwards, so a test that calls this directly holds them until it changes them itself.
    void Press(const Point2& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        view.modifiers = m;
        tool->MousePress(p);
    }
    // A drag in steps, so that the threshold is crossed on the way.
    void Drag(const Point2& from, const Point2& to, Qt::KeyboardModifiers m = Qt::NoModifier, int steps = 5)
    {
        Press(from, m);
        // Starts at 1 and ends exactly on the target. With 5 steps a 10 mm drag moves 2 mm, or 8
        // pixels, at a time.
        for (int i = 1; i <= steps; ++i)
            tool->MouseMove(Point2::Lerp(from, to, float(i) / steps));
        tool->MouseRelease(to);
        // Cleared only after the release, so the modifiers hold for the whole drag.
        view.modifiers = Qt::NoModifier;
    }
    // Still sends one move, to the point already pressed, which must not count as a drag.
    void Click(const Point2& p, Qt::KeyboardModifiers m = Qt::NoModifier) { Drag(p, p, m, 1); }
    // Returns the first handle of the kind, at any corner when corner is negative, or null. The
    // pointer leads into the tool's list, so tests look a handle up again once the tool has
    // rebuilt them.
    const HandleMarker* FindHandle(int kind, int corner = -1) const
    {
        for (const HandleMarker& h : tool->Handles())
            if (h.kind == kind && (corner < 0 || h.corner == corner)) return &h;
        return nullptr;
    }
    QList<Shape*> Selected() const { return window.selection.shapes; }
    // Turns widget pixels into scene millimetres, for places fixed to the window such as the ruler
    // bands.
    Point2 Widget(float x, float y) const { return view.MapToScene(QPointF(x, y)); }

    std::unique_ptr<SelectionTool> tool;
};

TEST_F(SelectionToolTest, ClickSelectsWithOneStepAndASecondClickPushesNothing)
{
    RectShape* a = AddRect(50, 50, 20, 10);
    Click(Point2(40, 50)); // on the left edge
    ASSERT_EQ(Selected(), QList<Shape*>({ a }));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Select object"));
    EXPECT_TRUE(FindHandle(HandleMarker::Move));

    Click(Point2(40, 50));
    // The pick equals the selection, so there is no change to record.
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(Selected(), QList<Shape*>({ a }));

    // A click on empty space clears the selection, as one more step.
    Click(Point2(100, 120));
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(UndoCount(), 2);
    // Undo gives the selection back.
    UndoManager::Instance().Undo();
    EXPECT_EQ(Selected(), QList<Shape*>({ a }));
}

TEST_F(SelectionToolTest, ModifierClicksAndBands)
{
    RectShape* a = AddRect(50, 50, 20, 10);
    RectShape* b = AddRect(100, 50, 20, 10);
    RectShape* c = AddRect(150, 50, 20, 10);

    SelectAndShow({ a });
    Click(Point2(100, 130), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<Shape*>({ a })) << "Shift on empty space changes nothing";
    // The count is still 0, so neither the setup nor the click without effect left a step.
    EXPECT_EQ(UndoCount(), 0);

    // The left edge of b, 10 mm from its centre at 100; those of a and c are at 40 and 140.
    Click(Point2(90, 50), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<Shape*>({ a, b })) << "Shift adds";
    Click(Point2(40, 50), Qt::ControlModifier);
    EXPECT_EQ(Selected(), QList<Shape*>({ b })) << "Ctrl removes a selected shape";
    Click(Point2(140, 50), Qt::ControlModifier);
    EXPECT_EQ(Selected(), QList<Shape*>({ b, c })) << "and adds an unselected one";

    SelectAndShow({ a, b, c });
    // The band spans x 30 to 115 and encloses a (40 to 60) and b (90 to 110), but does not reach c
    // at 140.
    Drag(Point2(30, 30), Point2(115, 70), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<Shape*>({ c })) << "a Ctrl+Shift band removes";
}

TEST_F(SelectionToolTest, BandDirectionDecidesBetweenEnclosedAndCrossing)
{
    RectShape* inside = AddRect(50, 50, 10, 10);
    // Spans x 65 to 85, so a band that ends at 70 cuts it, while the first rectangle at 45 to 55
    // lies wholly inside.
    RectShape* crossing = AddRect(75, 50, 20, 10);
    Drag(Point2(40, 40), Point2(70, 60));
    EXPECT_EQ(Selected(), QList<Shape*>({ inside })) << "left to right: enclosed only";
    Drag(Point2(70, 60), Point2(40, 40));
    EXPECT_EQ(Selected(), QList<Shape*>({ inside, crossing })) << "right to left: crossing too";

    // With the x axis mirrored on screen the directions swap.
    prefs.mirrorX = true;
    // Rising x now runs leftwards on the screen, so the crossing rule applies. Both rectangles are
    // selected by now and their handles reach up to 4.5 mm outside 45 to 85 by 45 to 55; the press
    // at (35, 35) lies beyond them and starts a band.
    Drag(Point2(35, 35), Point2(70, 60));
    EXPECT_EQ(Selected().size(), 2);
}

TEST_F(SelectionToolTest, GuideLinesFromTheRulerBands)
{
    // Pressed in the top band, released 20 pixels lower.
    Drag(Widget(400, 4), Widget(400, 24));
    ASSERT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Add Guide Line"));
    Shape* guide = project.LastShapeOfCurrentPage();
    ASSERT_EQ(guide->GetType(), ShapeType::Path);
    // Guide lines go to layer 30, whatever layer other shapes use.
    EXPECT_EQ(guide->GetLayer(), &layers[30]);
    const QList<Vert>& v = static_cast<PathShape*>(guide)->verts();
    ASSERT_EQ(v.size(), 2);
    EXPECT_FLOAT_EQ(v[0].pos.x, -40000.0f);
    EXPECT_FLOAT_EQ(v[1].pos.x, 40000.0f);
    // The guide takes its height from the release point, not from the press.
    EXPECT_FLOAT_EQ(v[0].pos.y, Widget(400, 24).y);

    // Released back in the top band: still added.
    Drag(Widget(400, 3), Widget(400, 7));
    EXPECT_EQ(PageShapeCount(), 2);

    // A vertical guide from the left band.
    Drag(Widget(4, 300), Widget(60, 300));
    ASSERT_EQ(PageShapeCount(), 3);
    const QList<Vert>& w = static_cast<PathShape*>(project.LastShapeOfCurrentPage())->verts();
    EXPECT_FLOAT_EQ(w[0].pos.x, Widget(60, 300).x);
    EXPECT_FLOAT_EQ(w[0].pos.y, -40000.0f);

    // Released in the left band: no guide, whichever kind.
    Drag(Widget(4, 300), Widget(6, 200));
    // Begins as a horizontal guide from the top band, but x 5 lies in the left band, and a release
    // there drops either kind.
    Drag(Widget(400, 4), Widget(5, 40));
    EXPECT_EQ(PageShapeCount(), 3);
    // Each of the three guides is one step, and the two dropped drags left none.
    EXPECT_EQ(UndoCount(), 3);
}

TEST_F(SelectionToolTest, DoubleClickOpensTheEditorAndTheNextReleaseIsIgnored)
{
    const struct
    {
        ShapeType type;
        const char* call;
    } cases[] = { { ShapeType::BarCode, "EditBarCode" }, { ShapeType::Braille, "EditBraille" },
        { ShapeType::Model, "EditModel3D" } };
    for (const auto& c : cases) {
        auto* shape = new TypedShape(c.type);
        shape->Rx = 10;
        shape->Ry = 10;
        shape->Transform = Matrix2(Point2(50, 50));
        Add(shape);
        SelectAndShow({ shape });
        window.calls.clear();
        // Counts from here, so that any step belongs to the clicks below.
        UndoManager::Instance().Clear();

        // Qt sends a press and a release before the double-click event, and this click plays that
        // part. It hits the left edge, 10 mm from the centre at x 50.
        Click(Point2(40, 50));
        EXPECT_TRUE(tool->DoubleClick(Point2(40, 50)));
        // After a consumed double-click the button is no longer treated as down, so this move and
        // the release must neither drag the shape nor open a band.
        tool->MouseMove(Point2(60, 70)); // not pressed: no drag
        tool->MouseRelease(Point2(60, 70));
        EXPECT_FALSE(tool->IsBusy());
        EXPECT_EQ(UndoCount(), 0) << "no move, no band";
        EXPECT_EQ(Selected(), QList<Shape*>({ shape }));
        // The editor opens from a timer after the event. The wait ends as soon as a call arrives;
        // the 10 seconds are only an upper limit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.calls.isEmpty(); }, 10000));
        EXPECT_EQ(window.calls, QStringList({ QString::fromLatin1(c.call) }));
    }

    // Elsewhere a double-click is a press.
    window.calls.clear();
    Select({});
    tool->DoubleClick(Point2(150, 120));
    // Nothing lies under this point, so the tool takes a normal press and stays busy until the
    // release.
    EXPECT_TRUE(tool->IsBusy());
    tool->MouseRelease(Point2(150, 120));
    // Checks that no editor opens: the call would come on a 1 ms timer.
    QTest::qWait(50);
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(SelectionToolTest, TextGetsItsBendHandleAndADoubleClickEditsIt)
{
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    // addApplicationFont gives -1 when the file cannot be loaded, and the family list is then
    // empty, so a missing font stops the test here and not at some later measurement.
    ASSERT_FALSE(families.isEmpty());
    auto* text = new TextShape;
    text->font.name = families.first();
    text->font.font = QFont(families.first());
    text->Height = 10;
    text->SetText(QStringLiteral("Hello"));
    text->Transform = Matrix2(Point2(50, 80));
    Add(text);
    SelectAndShow({ text });
    const HandleMarker* bend = FindHandle(HandleMarker::TextBend);
    ASSERT_TRUE(bend) << "a straight text always shows its bend handle";
    // The handle of a straight text sits on the line through the text's origin (50, 80), BendChord
    // further along x.
    EXPECT_NEAR(bend->position.x, 50 + text->BendChord, 1e-3f);
    EXPECT_NEAR(bend->position.y, 80.0f, 1e-3f);
    EXPECT_GT(text->BendChord, 0.0f);

    EXPECT_TRUE(tool->DoubleClick(Point2(52, 75)));
    tool->MouseRelease(Point2(52, 75));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.calls.isEmpty(); }, 10000));
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("EditText") }));
    window.calls.clear();
    // The same double-click now leads to the dialog instead of the editor used above.
    prefs.AlwaysTextDlg = true;
    tool->DoubleClick(Point2(52, 75));
    tool->MouseRelease(Point2(52, 75));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.calls.isEmpty(); }, 10000));
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("ShowEditTextDialog") }));

    // On the handle of a bent text a double-click straightens it: no editor
    // opens and the release that follows changes nothing more.
    window.calls.clear();
    text->BendSet = true;
    text->BendSagitta = 5;
    // The bend fields were written directly, so the cached outline and bounds have to be marked
    // stale by hand. GetPath then rebuilds the outline, and with it ArcActive.
    text->SetFlag(Shape::OutlineDirty | Shape::BoundsDirty | Shape::HullBoundsDirty, true);
    text->GetPath();
    ASSERT_TRUE(text->ArcActive);
    tool->DocumentChanged();
    bend = FindHandle(HandleMarker::TextBend);
    ASSERT_TRUE(bend);
    // A copy, since the position is used again after the double-click has changed the text.
    const Point2 at = bend->position;
    EXPECT_TRUE(tool->DoubleClick(at));
    tool->MouseRelease(at + Point2(5, 5));
    // Checks that no editor opens: the call would come on a 1 ms timer.
    QTest::qWait(50);
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Clear text bend"));
    EXPECT_FALSE(text->BendSet);
    EXPECT_FLOAT_EQ(text->BendSagitta, 5.0f) << "the bend point stays for the next bend";
    UndoManager::Instance().Undo();
    EXPECT_TRUE(text->BendSet);
}

// Starts each test with one selected rectangle and its handles shown, and with no undo step, so
// the counts below hold only what the test itself did.
class HandleDrags : public SelectionToolTest
{
protected:
    void SetUp() override
    {
        SelectionToolTest::SetUp();
        shape = AddRect(50, 50, 20, 10); // x 40..60, y 45..55
        SelectAndShow({ shape });
    }
    // Takes the smallest corner and the size, unlike AddRect, which takes the centre: AddRect(50,
    // 50, 20, 10) has the bounds 40, 45, 20, 10.
    void ExpectBounds(float x, float y, float w, float h)
    {
        const Rect2 b = shape->GetBounds();
        EXPECT_NEAR(b.x, x, 1e-3f);
        EXPECT_NEAR(b.y, y, 1e-3f);
        EXPECT_NEAR(b.width, w, 1e-3f);
        EXPECT_NEAR(b.height, h, 1e-3f);
    }
    RectShape* shape = nullptr;
};

TEST_F(HandleDrags, MovePushesOneStep)
{
    const HandleMarker* move = FindHandle(HandleMarker::Move);
    ASSERT_TRUE(move);
    Press(move->position);
    for (int i = 1; i <= 5; ++i)
        tool->MouseMove(Point2(50 + 2 * i, 50 + i));
    QString status;
    // Set to the opposite of what is expected, so that the check fails if the tool leaves the flag
    // untouched.
    bool replace = true;
    EXPECT_TRUE(tool->StatusText(status, replace));
    EXPECT_FALSE(replace);
    // The status gives the distance from the press at (50, 50) to the last move at (60, 55), not a
    // position.
    EXPECT_EQ(status, QStringLiteral("10.0x, 5.0y"));
    EXPECT_EQ(UndoCount(), 0) << "the drag shows a live step only";
    tool->MouseRelease(Point2(60, 55));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Move selection"));
    // The lower corner goes from (40, 45) to (50, 50) and the size stays.
    ExpectBounds(50, 50, 20, 10);
    UndoManager::Instance().Undo();
    ExpectBounds(40, 45, 20, 10);
}

TEST_F(HandleDrags, ShiftConstrainsTheMoveToAnAxis)
{
    const Point2 centre = FindHandle(HandleMarker::Move)->position;
    // The movement is larger along x, so the 1.5 mm along y is dropped.
    Drag(centre, centre + Point2(10, 1.5f), Qt::ShiftModifier);
    ExpectBounds(50, 45, 20, 10);
}

TEST_F(HandleDrags, ScaleByACornerKeepsTheAspect)
{
    const HandleMarker* corner = FindHandle(HandleMarker::Scale, 9);
    ASSERT_TRUE(corner);
    Drag(corner->position, corner->position + Point2(10, 2));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Scale Selection"));
    // The drag asks for 30 / 20 = 1.5 along x and 12 / 10 = 1.2 along y. The larger factor applies
    // to both, giving 30 x 15, while the opposite corner at (40, 45) stays in place.
    ExpectBounds(40, 45, 30, 15);

    UndoManager::Instance().Undo();
    // The undo changed the shape without the tool, so the handles are rebuilt before the corner is
    // looked up again.
    tool->DocumentChanged();
    corner = FindHandle(HandleMarker::Scale, 9);
    Drag(corner->position, corner->position + Point2(10, 2), Qt::ShiftModifier);
    // With Shift each axis keeps its own factor: 20 * 1.5 = 30 and 10 * 1.2 = 12.
    ExpectBounds(40, 45, 30, 12);
}

TEST_F(HandleDrags, RotateShowsTheAngleAndPushesOneStep)
{
    const HandleMarker* rotate = FindHandle(HandleMarker::Rotate, 6);
    ASSERT_TRUE(rotate);
    const Point2 centre(50, 50);
    // From the centre to the handle. Turning this vector keeps the pointer on a circle, so that
    // only the angle changes during the drag.
    const Point2 arm = rotate->position - centre;
    Press(rotate->position);
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);
    // Six moves of 15 degrees each make a quarter turn.
    for (int i = 1; i <= 6; ++i) {
        const float a = i * 15 * 3.14159265f / 180;
        tool->MouseMove(centre
            + Point2(arm.x * std::cos(a) - arm.y * std::sin(a), arm.x * std::sin(a) + arm.y * std::cos(a)));
    }
    QString status;
    bool replace = false;
    tool->StatusText(status, replace);
    // The status counts the other way round from the angle in the loop, so +90 there reads -90
    // here.
    EXPECT_EQ(status, QStringLiteral("-90.0 deg"));
    // The arm turned by exactly 90 degrees, (x, y) to (-y, x), so the last point carries no
    // rounding from sine and cosine.
    tool->MouseRelease(centre + Point2(-arm.y, arm.x));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Rotate Selection"));
    // The 20 x 10 rectangle becomes 10 x 20 about the same centre, so its corner is at 50 - 5 and
    // 50 - 10.
    ExpectBounds(45, 40, 10, 20);
}

TEST_F(HandleDrags, ShearPushesOneStep)
{
    const HandleMarker* shear = FindHandle(HandleMarker::Shear, 4);
    ASSERT_TRUE(shear);
    Drag(shear->position, shear->position + Point2(5, 0));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Shear Selection"));
    // A sideways shear slants the upright edges, so the bounds get wider while the height stays.
    EXPECT_GT(shape->GetBounds().width, 20.5f);
    EXPECT_NEAR(shape->GetBounds().height, 10.0f, 1e-3f);
}

TEST_F(HandleDrags, DragFromAnUnselectedShapeSelectsItFirst)
{
    RectShape* other = AddRect(120, 50, 20, 10);
    // Pressed on the left edge of the other rectangle, 10 mm from its centre at x 120, and clear
    // of the handles of the selected one.
    Drag(Point2(110, 50), Point2(115, 60));
    EXPECT_EQ(Selected(), QList<Shape*>({ other }));
    // One step for the selection and one for the move, so they can be undone separately.
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(UndoText(), QStringLiteral("Move selection"));
    // The edge goes from 110 to 115, as the drag covers 5 mm along x.
    EXPECT_NEAR(other->GetBounds().x, 115.0f, 1e-3f);

    // Without move handles the same drag is a band.
    UndoManager::Instance().Clear();
    prefs.ShowMoveHandles = false;
    SelectAndShow({ shape });
    // The press is again on the left edge, which the move took to x 115. The band runs left to
    // right over 3 x 2 mm, so it takes only enclosed shapes, finds none and clears the selection.
    Drag(Point2(115, 60), Point2(118, 62));
    EXPECT_TRUE(Selected().isEmpty()) << "the band encloses nothing";
    EXPECT_NEAR(other->GetBounds().x, 115.0f, 1e-3f);
}

TEST_F(HandleDrags, ADragTooShortChangesNothing)
{
    const Point2 centre = FindHandle(HandleMarker::Move)->position;
    // That is 0.375 mm at 0.25 mm to the pixel, which stays under the drag threshold.
    Drag(centre, centre + Point2(1.5f * 0.25f, 0)); // 1.5 pixels
    EXPECT_EQ(UndoCount(), 0);
    ExpectBounds(40, 45, 20, 10);
}

TEST_F(HandleDrags, DisabledDragsChangeNothing)
{
    tool->SetDragEnabled(false);
    // The handle from SetUp is still listed, so the press lands on it and only the disabled state
    // stops the move.
    const Point2 centre = FindHandle(HandleMarker::Move)->position;
    Drag(centre, centre + Point2(10, 0));
    EXPECT_EQ(UndoCount(), 0);
    ExpectBounds(40, 45, 20, 10);
}

TEST_F(HandleDrags, StatusShowsTheExtentsFromTheWorkpieceOrigin)
{
    QString status;
    bool replace = true;
    ASSERT_TRUE(tool->StatusText(status, replace));
    EXPECT_EQ(status, QStringLiteral("  Min (40.0x, 45.0y) to Max (60.0x, 55.0y)  1 objects"));
    window.origin = Point2(10, 5);
    // Type 2 shows inches with three decimals. The origin is taken off first: (40 - 10) / 25.4 =
    // 1.181 and (45 - 5) / 25.4 = 1.575, while the far corner gives 50 / 25.4 = 1.969 on both
    // axes.
    theApp.designUnits.type = 2;
    tool->DocumentChanged();
    tool->StatusText(status, replace);
    // The units belong to the global application object, so they go back as soon as the text is
    // made.
    theApp.designUnits.type = 0;
    EXPECT_EQ(status, QStringLiteral("  Min (1.181x, 1.575y) to Max (1.969x, 1.969y)  1 objects"));

    Select({});
    tool->DocumentChanged();
    // With nothing selected the tool has no text of its own to offer and says so through the
    // return value.
    EXPECT_FALSE(tool->StatusText(status, replace));
    EXPECT_TRUE(tool->Handles().isEmpty());
}

TEST_F(HandleDrags, StatusNamesTheDepthOfASingleBitmap)
{
    const struct
    {
        QImage::Format format;
        QString suffix;
    } cases[] = {
        { QImage::Format_Grayscale8, QStringLiteral(" (8 bit)") },
        { QImage::Format_Grayscale16, QStringLiteral(" (16 bit)") },
    };
    for (const auto& c : cases) {
        QImage picture(20, 10, c.format);
        picture.fill(0);
        // 1000 dots per metre is one dot per millimetre, so the picture measures 20 x 10 mm
        // whatever the screen's resolution.
        picture.setDotsPerMeterX(1000);
        picture.setDotsPerMeterY(1000);
        auto* bitmap = new BitmapShape;
        ASSERT_TRUE(bitmap->SetImage(picture, false, true));
        Add(bitmap);
        SelectAndShow({ bitmap });
        QString status;
        bool replace = true;
        ASSERT_TRUE(tool->StatusText(status, replace));
        EXPECT_TRUE(status.endsWith(QStringLiteral("1 objects") + c.suffix)) << status.toStdString();
        // The depth is named only for a bitmap selected alone; with a second shape the text ends
        // at the count.
        SelectAndShow({ bitmap, shape });
        ASSERT_TRUE(tool->StatusText(status, replace));
        EXPECT_TRUE(status.endsWith(QStringLiteral("2 objects"))) << status.toStdString();
    }
}

TEST_F(HandleDrags, LockedSelectionGetsPlainCornerMarks)
{
    // The flag is set behind the tool's back, so DocumentChanged has to follow before the handles
    // are read.
    shape->SetFlag(Shape::Locked, true);
    tool->DocumentChanged();
    ASSERT_EQ(tool->Handles().size(), 4);
    for (const HandleMarker& h : tool->Handles())
        EXPECT_EQ(h.kind, HandleMarker::Marker);

    // No handle kinds and the main window's dialogs holding the drags.
    shape->SetFlag(Shape::Locked, false);
    prefs.ShowMoveHandles = prefs.ShowRotateHandles = prefs.ShowScaleHandles = prefs.ShowShearHandles = false;
    tool->SetDragEnabled(false);
    tool->DocumentChanged();
    // With each handle kind switched off the selection would show nothing at all, so plain marks
    // stand in while drags are disabled. Once drags are enabled again the list is empty.
    EXPECT_EQ(tool->Handles().size(), 4);
    tool->SetDragEnabled(true);
    tool->DocumentChanged();
    EXPECT_TRUE(tool->Handles().isEmpty());
}

TEST_F(HandleDrags, CtrlShowsTheCornerRadiusControl)
{
    EXPECT_FALSE(FindHandle(HandleMarker::CornerRadius));
    tool->UpdateShapeControlHint();
    EXPECT_EQ(window.hint, QStringLiteral("Hold the {ctrl} key to show the corner radius control"));
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    // The state is given twice, in the event and in the view, as the tool reads held modifiers
    // from the view.
    view.modifiers = Qt::ControlModifier;
    // The handles change, yet the key is not consumed.
    EXPECT_FALSE(tool->KeyPress(&ctrl));
    const HandleMarker* radius = FindHandle(HandleMarker::CornerRadius);
    ASSERT_TRUE(radius);
    EXPECT_NEAR(radius->position.x, 60.0f, 1e-4f) << "no radius: the corner itself";
    EXPECT_NEAR(radius->position.y, 55.0f, 1e-4f);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    view.modifiers = Qt::NoModifier;
    EXPECT_FALSE(tool->KeyRelease(&up));
    EXPECT_FALSE(FindHandle(HandleMarker::CornerRadius));

    // A polygon gets its side count control, on its circle.
    auto* polygon = new PolygonShape;
    polygon->Rx = polygon->Ry = 10;
    polygon->Sides = 6;
    polygon->Transform = Matrix2(Point2(120, 60));
    Add(polygon);
    SelectAndShow({ polygon });
    tool->UpdateShapeControlHint();
    EXPECT_EQ(window.hint, QStringLiteral("Hold the {ctrl} key to show the polygon sides control"));
    // Asks for the control directly, without a key event.
    tool->UpdateHandles(true);
    const HandleMarker* sides = FindHandle(HandleMarker::PolygonSides);
    ASSERT_TRUE(sides);
    // The distance from the centre is the polygon's radius of 10, whatever the angle.
    EXPECT_NEAR(std::hypot(sides->position.x - 120, sides->position.y - 60), 10.0f, 1e-3f);
}

TEST_F(HandleDrags, ShapeControlDragsAreOneStepEach)
{
    // Shows the controls as a held Ctrl key does and keeps Ctrl down while dragging. A failed
    // ASSERT in here leaves only the lambda, and the test itself goes on.
    auto dragHandle = [&](int kind, const Point2& to) {
        tool->UpdateHandles(true);
        const HandleMarker* handle = FindHandle(kind);
        ASSERT_TRUE(handle);
        Drag(handle->position, to, Qt::ControlModifier);
    };

    // The corner radius: 4 mm in from the corner.
    dragHandle(HandleMarker::CornerRadius, Point2(56, 55));
    // The corner is at x 60 and the drag ends at 56, both at y 55, so the radius is 60 - 56 = 4.
    EXPECT_NEAR(shape->CornerRadius, 4.0f, 1e-4f);
    EXPECT_EQ(UndoCount(), 1) << "the updates of one drag merge";
    EXPECT_EQ(UndoText(), QStringLiteral("Set corner radius"));
    // A double-click on the handle of a rounded rectangle clears the
    // radius, and the release after it changes nothing more.
    RectShape* rounded = AddRect(100, 50, 20, 10);
    // Written directly, so it adds no undo step and is the value that the undo below must bring
    // back.
    rounded->CornerRadius = 3;
    SelectAndShow({ rounded });
    tool->UpdateHandles(true);
    const HandleMarker* radius = FindHandle(HandleMarker::CornerRadius);
    ASSERT_TRUE(radius);
    const Point2 at = radius->position;
    EXPECT_TRUE(tool->DoubleClick(at));
    // Released 2 mm away: had the double-click also begun a drag, this would set a new radius.
    tool->MouseRelease(at + Point2(-2, 0));
    EXPECT_FLOAT_EQ(rounded->CornerRadius, 0.0f);
    EXPECT_EQ(UndoText(), QStringLiteral("Clear corner radius"));
    EXPECT_EQ(UndoCount(), 2);
    UndoManager::Instance().Undo();
    EXPECT_FLOAT_EQ(rounded->CornerRadius, 3.0f);
    UndoManager::Instance().Undo();
    EXPECT_FLOAT_EQ(shape->CornerRadius, 0.0f);
    EXPECT_EQ(UndoCount(), 0);

    // The side count, by the angle of the handle on the polygon's circle.
    auto* polygon = new PolygonShape;
    polygon->Rx = polygon->Ry = 10;
    polygon->Sides = 6;
    polygon->Transform = Matrix2(Point2(120, 60));
    Add(polygon);
    SelectAndShow({ polygon });
    // From the centre (120, 60) this is 7.513 and 6.6 mm away, a point at distance 10 and about
    // 41.3 degrees, so it lies on the polygon's circle.
    dragHandle(HandleMarker::PolygonSides, Point2(127.513f, 66.6f));
    EXPECT_EQ(polygon->Sides, 12);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Set polygon sides"));
    UndoManager::Instance().Undo();
    EXPECT_EQ(polygon->Sides, 6);
}

TEST_F(HandleDrags, TextBendDragIsOneStep)
{
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    ASSERT_FALSE(families.isEmpty());
    auto* text = new TextShape;
    text->font.name = families.first();
    text->font.font = QFont(families.first());
    text->Height = 10;
    text->SetText(QStringLiteral("Hello"));
    text->Transform = Matrix2(Point2(50, 80));
    Add(text);
    SelectAndShow({ text });
    const HandleMarker* bend = FindHandle(HandleMarker::TextBend);
    ASSERT_TRUE(bend);
    // Kept from before the drag, to show that a pull straight along y leaves the chord as it was.
    const float chord = text->BendChord;
    Drag(bend->position, bend->position + Point2(0, 4));
    EXPECT_TRUE(text->BendSet);
    // The handle starts level with the text's origin, so a pull of 4 mm gives a sagitta of 4.
    EXPECT_NEAR(text->BendSagitta, 4.0f, 1e-3f);
    EXPECT_NEAR(text->BendChord, chord, 1e-3f);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Set text bend"));
    UndoManager::Instance().Undo();
    EXPECT_FALSE(text->BendSet);
    EXPECT_FLOAT_EQ(text->BendSagitta, 0.0f);
}

TEST_F(HandleDrags, HoverCursorTellsWhatAPressWouldGrab)
{
    prefs.NodeCursorSize = 2;
    // A second tool on the same view and selection, made after the cursor size is set. The handle
    // positions are still looked up in the fixture's tool, as both show the same handles.
    SelectionTool fresh(&view);
    fresh.ViewChanged();
    fresh.MouseMove(FindHandle(HandleMarker::Scale, 1)->position);
    EXPECT_EQ(view.cursor.shape(), Qt::SizeHorCursor);
    fresh.MouseMove(FindHandle(HandleMarker::Move)->position);
    EXPECT_EQ(view.cursor.shape(), Qt::SizeAllCursor);
    fresh.MouseMove(Point2(130, 120));
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);

    // An L, so that the first segment's midpoint is not the bounds' centre.
    AddPolyline({ { 100, 100 }, { 140, 100 }, { 140, 130 } });
    // 0.2 mm is less than one pixel from the corner on each axis, so the node wins over the
    // segment that starts there.
    fresh.MouseMove(Point2(100.2f, 100.2f));
    // The tool's own cursors are pixmaps and all report the same shape, so they are told apart by
    // the key of the pixmap.
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), ToolCursorFor(0, false).pixmap().cacheKey()) << "a node";
    fresh.MouseMove(Point2(110, 100.3f));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), ToolCursorFor(2, false).pixmap().cacheKey()) << "a segment";
    // Halfway from (100, 100) to (140, 100), while the centre of the bounds is at (120, 115).
    fresh.MouseMove(Point2(120, 100.3f));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), ToolCursorFor(3, false).pixmap().cacheKey()) << "a midpoint";
    fresh.MouseMove(Widget(300, 4));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), ToolCursorFor(2, false).pixmap().cacheKey())
        << "the ruler band";
}

TEST_F(HandleDrags, LetterAndRotateKeys)
{
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    EXPECT_TRUE(tool->KeyPress(&b));
    QKeyEvent shiftV(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier);
    view.modifiers = Qt::ShiftModifier;
    EXPECT_TRUE(tool->KeyPress(&shiftV));
    view.modifiers = Qt::ControlModifier;
    QKeyEvent ctrlB(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(tool->KeyPress(&ctrlB)) << "left to the view and the menus";
    view.modifiers = Qt::NoModifier;
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    EXPECT_FALSE(tool->KeyPress(&x));
    // The list holds both consumed keys in order and nothing else, so neither Ctrl+B nor X reached
    // the window.
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("AlignBottom"), QStringLiteral("FlipVertical") }));

    const float deg = 3.14159265f / 180;
    // Plain turns by 90 degrees, Shift by 45, Ctrl by 15 and both by 1.5; the comma key turns the
    // negative way. A known scan code decides the direction and the key is consumed. Without one
    // the character decides and the key is not consumed, though the turn still happens; the
    // character < then counts as a shifted comma, so Ctrl alone gives 1.5. Alt turns nothing.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int key;
        quint32 scanCode; // the physical key: 59 comma, 60 period
        bool consumed;
        float degrees; // 0: no rotation
    } cases[] = {
        { Qt::NoModifier, Qt::Key_Period, 60, true, 90 },
        { Qt::ShiftModifier, Qt::Key_Greater, 60, true, 45 },
        { Qt::ControlModifier, Qt::Key_Period, 60, true, 15 },
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Comma, 59, true, -1.5f },
        // A layout whose shifted comma key gives a semicolon turns the same.
        { Qt::ShiftModifier, Qt::Key_Semicolon, 59, true, -45 },
        { Qt::NoModifier, Qt::Key_Comma, 0, false, -90 },
        { Qt::ControlModifier, Qt::Key_Less, 0, false, -1.5f },
        { Qt::AltModifier, Qt::Key_Period, 60, false, 0 },
        { Qt::NoModifier, Qt::Key_Semicolon, 0, false, 0 },
    };
    for (const auto& c : cases) {
        window.rotations.clear();
        view.modifiers = c.modifiers;
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(tool->KeyPress(&e), c.consumed) << c.key << " " << int(c.modifiers);
        if (c.degrees == 0) {
            EXPECT_TRUE(window.rotations.isEmpty());
        } else {
            ASSERT_EQ(window.rotations.size(), 1);
            // The window receives radians, so the table's degrees are converted.
            EXPECT_NEAR(window.rotations[0], c.degrees * deg, 1e-5f);
        }
    }
}

TEST_F(HandleDrags, DragOutsideTheViewScrollsIt)
{
    const Point2 centre = FindHandle(HandleMarker::Move)->position;
    Press(centre);
    // 1 mm is 4 pixels, enough to begin the drag before the pointer leaves the view.
    tool->MouseMove(centre + Point2(1, 0));
    tool->MouseMove(Widget(-100, 300));
    // Two pans after a single move show that the timer goes on scrolling while the pointer rests
    // outside.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.pans.size() >= 2; }, 10000));
    EXPECT_FLOAT_EQ(float(view.pans[0].x()), 13.5f) << "54 pixels a quarter at a time";
    EXPECT_FLOAT_EQ(float(view.pans[0].y()), 0.0f);
    tool->MouseMove(Widget(900, 650));
    // Pans come only while the event loop runs, so after this the first entry belongs to the new
    // pointer position.
    view.pans.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.pans.isEmpty(); }, 10000));
    // A quarter of 50 pixels on each axis. The sign is the reverse of the one at the left side.
    EXPECT_FLOAT_EQ(float(view.pans[0].x()), -12.5f);
    EXPECT_FLOAT_EQ(float(view.pans[0].y()), -12.5f);
    tool->MouseMove(Widget(400, 300));
    tool->MouseRelease(Widget(400, 300));
    view.pans.clear();
    // Checks that no pan follows in a few of the timer's periods.
    QTest::qWait(80);
    EXPECT_TRUE(view.pans.isEmpty()) << "back inside and released: the timer stopped";
    // The scrolling is part of the drag, so the whole move is still one step.
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(HandleDrags, BusyWhilePressedAndCancelKeepsTheTool)
{
    EXPECT_FALSE(tool->IsBusy());
    // On empty space Shift leaves the selection as it is, which is why handles can still be
    // expected after Cancel.
    Press(Point2(100, 120), Qt::ShiftModifier);
    EXPECT_TRUE(tool->IsBusy());
    tool->MouseRelease(Point2(100, 120));
    EXPECT_FALSE(tool->IsBusy());
    EXPECT_TRUE(tool->Cancel());
    EXPECT_FALSE(tool->Handles().isEmpty());
}

} // namespace
