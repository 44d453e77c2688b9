// The selection, bar code and Braille tools driven through the design view
// with the window system's kind of events: snapping at several zooms, drags
// of the handles with modifiers changing on the way, auto-scroll, and the
// keys.
#include "editor/widgets/tests/EditWindowTestSupport.h"
#include "editor/widgets/tests/ViewInput.h"

#include "editor/SelectionTool.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/BoxPlacementTool.h"

#include <QDir>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Box
{
    float x, y, width, height;
};

class EditWindowSelectionDrag : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        SetMode(ToolMode_Select);
        input = ViewInput(edit.get());
    }
    void TearDown() override
    {
        input.Hold(Qt::NoModifier, false);
        EditWindowFixture::TearDown();
    }

    SelectionTool* Tool() const { return static_cast<SelectionTool*>(edit->Tool()); }
    // Centres the view on a scene point at a scale: the widget's middle
    // pixel (200, 100) shows it, and whole pixels lie mmPerPixel apart.
    void ViewAround(const Point2& centre, float mmPerPixel)
    {
        edit->SetViewRect(
            centre.x - 200 * mmPerPixel, centre.y - 100 * mmPerPixel, 400 * mmPerPixel, 200 * mmPerPixel);
        ASSERT_NEAR(edit->ViewPixelSize(), mmPerPixel, mmPerPixel * 1e-4);
    }
    void SelectAndShow(const QList<Shape*>& shapes)
    {
        Select(shapes);
        edit->NotifyDocumentChanged();
    }
    const HandleMarker* FindHandle(int kind, int corner = -1) const
    {
        for (const HandleMarker& h : Tool()->Handles())
            if (h.kind == kind && (corner < 0 || h.corner == corner)) return &h;
        return nullptr;
    }
    QString Status() const
    {
        QString text;
        bool replace = false;
        return Tool()->StatusText(text, replace) ? text : QString();
    }
    static void ExpectRect(const Rect2& r, float x, float y, float w, float h)
    {
        EXPECT_NEAR(r.x, x, 1e-3f);
        EXPECT_NEAR(r.y, y, 1e-3f);
        EXPECT_NEAR(r.width, w, 1e-3f);
        EXPECT_NEAR(r.height, h, 1e-3f);
    }

    ViewInput input { nullptr };
};

TEST_F(EditWindowSelectionDrag, HoverSnapsToTheGridWithinTwelvePixelsAtEveryZoom)
{
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 10;
    prefs.ObjSnapEnabled = false;
    window.origin = Point2(3, 3);
    // (14.9, 3.2) lies 1.9105 mm from the grid point (13, 3).
    const struct
    {
        float mmPerPixel;
        bool snaps;
    } cases[] = { { 0.16f, true }, { 0.159f, false }, { 1.0f, true }, { 0.01f, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mmPerPixel);
        ViewAround(Point2(14.9f, 3.2f), c.mmPerPixel);
        input.MovePixels(QPointF(200, 100));
        EXPECT_EQ(Tool()->snap.kind, c.snaps ? SnapGrid : SnapNone);
        if (c.snaps) {
            EXPECT_NEAR(Tool()->snap.position.x, 13.0f, 1e-4f);
            EXPECT_NEAR(Tool()->snap.position.y, 3.0f, 1e-4f);
        }
    }
}

TEST_F(EditWindowSelectionDrag, AltWidensTheObjectReachAndTheGridHandicap)
{
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 10;
    prefs.ObjSnap = 10;
    // 1 pixel a millimetre. The grid point (0, 0) lies 2 pixels from the
    // pointer at (2, 0), the end (2, 7) of a line 7 pixels, the end (25, 0)
    // of another 23 pixels.
    AddPolyline({ { 2, 7 }, { 2, 30 } });
    AddPolyline({ { 25, 0 }, { 60, 0 } });
    const struct
    {
        Point2 pointer;
        Qt::KeyboardModifiers held;
        int kind;
        Point2 position;
    } cases[] = {
        { { 2, 0 }, Qt::NoModifier, SnapGrid, { 0, 0 } }, // 2 + 4 beats 7
        { { 2, 0 }, Qt::AltModifier, SnapNode, { 2, 7 } }, // 2 + 16 loses to 7
        { { 1, 1 }, Qt::NoModifier, SnapGrid, { 0, 0 } }, // 1.4 + 4 beats 6.1
        { { 1, 1 }, Qt::AltModifier, SnapNode, { 2, 7 } },
    };
    edit->SetViewRect(-100, -50, 400, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.held));
        input.Hold(c.held);
        input.Move(c.pointer);
        EXPECT_EQ(Tool()->snap.kind, c.kind);
        EXPECT_NEAR(Tool()->snap.position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(Tool()->snap.position.y, c.position.y, 1e-4f);
    }
    // Without the grid the end (25, 0), 20 pixels away, is out of the
    // 10-pixel reach and within the 30 pixels of Alt.
    prefs.GridSnapEnabled = false;
    for (Qt::KeyboardModifiers held : { Qt::NoModifier, Qt::AltModifier }) {
        input.Hold(held);
        input.Move(Point2(25, 20));
        EXPECT_EQ(Tool()->snap.kind, held ? SnapNode : SnapNone) << int(held);
        if (held) {
            EXPECT_NEAR(Tool()->snap.position.y, 0.0f, 1e-4f);
        }
    }
}

TEST_F(EditWindowSelectionDrag, ADragStartsOnlyPastTheThresholdFromThePressPoint)
{
    PathShape* square = Square(10, 10, 20);
    SelectAndShow({ square });
    prefs.DragSelThreshold = 4.5f;
    const Point2 grab = FindHandle(HandleMarker::Move)->position;
    input.Press(grab);
    input.Move(grab + Point2(4, 0)); // half a pixel short
    EXPECT_EQ(UndoCount(), 0);
    ExpectRect(square->GetBounds(), 10, 10, 20, 20);
    input.Move(grab + Point2(9, 0));
    ExpectRect(square->GetBounds(), 19, 10, 20, 20);
    input.Release(grab + Point2(9, 0));
    EXPECT_EQ(UndoCount(), 1);
    ExpectRect(square->GetBounds(), 19, 10, 20, 20);
}

TEST_F(EditWindowSelectionDrag, DraggingAnUnselectedShapeSelectsThenMovesItWithMoveHandles)
{
    for (bool moveHandles : { true, false }) {
        SCOPED_TRACE(moveHandles);
        UndoManager::Instance().Clear();
        SelectAndShow({});
        PathShape* square = Square(10, 10, 20);
        prefs.ShowMoveHandles = moveHandles;
        input.Drag(Point2(10, 20), Point2(15, 23));
        if (moveHandles) {
            EXPECT_EQ(window.selection.shapes, QList<Shape*> { square });
            EXPECT_EQ(UndoCount(), 2) << "the selection, then the move";
            ExpectRect(square->GetBounds(), 15, 13, 20, 20);
            UndoManager::Instance().Undo();
            ExpectRect(square->GetBounds(), 10, 10, 20, 20);
            EXPECT_EQ(window.selection.shapes, QList<Shape*> { square })
                << "the selection stays one step more";
        } else {
            EXPECT_EQ(UndoCount(), 0) << UndoText().toStdString();
            ExpectRect(square->GetBounds(), 10, 10, 20, 20);
        }
        project.RemoveShape(square, false);
        window.selection.shapes.clear();
        delete square;
    }
    prefs.ShowMoveHandles = true;
}

TEST_F(EditWindowSelectionDrag, CtrlTurnsObjectSnappingAroundAndShiftConstrainsWithoutIt)
{
    // Moving the corner (30, 30) of one square to 3.6 pixels from the
    // corner (60, 30) of the other.
    const struct
    {
        bool objectSnap;
        Qt::KeyboardModifiers held;
        Point2 to;
        Point2 move;
        QString status;
    } cases[] = {
        { true, Qt::NoModifier, { 57, 32 }, { 30, 0 }, QStringLiteral("30.0x, 0.0y") },
        { true, Qt::ControlModifier, { 57, 32 }, { 27, 2 }, QStringLiteral("27.0x, 2.0y") },
        { false, Qt::NoModifier, { 57, 32 }, { 27, 2 }, QStringLiteral("27.0x, 2.0y") },
        { false, Qt::ControlModifier, { 57, 32 }, { 30, 0 }, QStringLiteral("30.0x, 0.0y") },
        // Shift: along the axis, and the nearby corner does not pull.
        { true, Qt::ShiftModifier, { 57, 33 }, { 27, 0 }, QStringLiteral("27.0x, 0.0y") },
        { true, Qt::ShiftModifier, { 50, 50 }, { 20, 20 }, QStringLiteral("20.0x, 20.0y") },
    };
    PathShape* fixed = Square(60, 10, 20);
    (void)fixed;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.objectSnap).arg(int(c.held)).toStdString());
        UndoManager::Instance().Clear();
        SelectAndShow({});
        PathShape* moved = Square(10, 10, 20);
        prefs.ObjSnapEnabled = c.objectSnap;
        input.Press(Point2(30, 30));
        input.Move(Point2(35, 30));
        input.Hold(c.held);
        input.Move(c.to);
        EXPECT_EQ(Status(), c.status);
        input.Release(c.to);
        input.Hold(Qt::NoModifier);
        ExpectRect(moved->GetBounds(), 10 + c.move.x, 10 + c.move.y, 20, 20);
        project.RemoveShape(moved, false);
        window.selection.shapes.clear();
        delete moved;
    }
    prefs.ObjSnapEnabled = true;
}

TEST_F(EditWindowSelectionDrag, ScaleHandlesByCornerEdgeAndShift)
{
    prefs.ObjSnapEnabled = false;
    RectShape* rect = AddRect(50, 50, 20, 10); // x 40..60, y 45..55
    const struct
    {
        int corner;
        Qt::KeyboardModifiers held;
        Point2 by;
        Box bounds;
    } cases[] = {
        // The corner away from (40, 45): both axes by the larger factor 1.5.
        { HandleMarker::MaxX | HandleMarker::MaxY, Qt::NoModifier, { 10, 2 }, { 40, 45, 30, 15 } },
        { HandleMarker::MaxX | HandleMarker::MaxY, Qt::ShiftModifier, { 10, 2 }, { 40, 45, 30, 12 } },
        // Ctrl scales about the centre.
        { HandleMarker::MaxX | HandleMarker::MaxY, Qt::ControlModifier | Qt::ShiftModifier, { 10, 0 },
            { 30, 45, 40, 10 } },
        // An edge scales its axis only.
        { HandleMarker::MaxX, Qt::NoModifier, { 10, 5 }, { 40, 45, 30, 10 } },
        { HandleMarker::MinY, Qt::NoModifier, { 7, -5 }, { 40, 40, 20, 15 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner);
        UndoManager::Instance().Clear();
        SelectAndShow({ rect });
        const HandleMarker* handle = FindHandle(HandleMarker::Scale, c.corner);
        ASSERT_TRUE(handle);
        const Point2 from = handle->position;
        input.Hold(c.held);
        input.Drag(from, from + c.by);
        input.Hold(Qt::NoModifier);
        ExpectRect(rect->GetBounds(), c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
        EXPECT_EQ(UndoCount(), 1);
        UndoManager::Instance().Undo();
        ExpectRect(rect->GetBounds(), 40, 45, 20, 10);
    }

    // A selection of no width offers no x sides, and its top edge scales y
    // alone with x kept at factor 1.
    UndoManager::Instance().Clear();
    PathShape* line = AddPolyline({ { 100, 20 }, { 100, 40 } });
    SelectAndShow({ line });
    EXPECT_FALSE(FindHandle(HandleMarker::Scale, HandleMarker::MaxX));
    EXPECT_FALSE(FindHandle(HandleMarker::Scale, HandleMarker::MaxX | HandleMarker::MaxY));
    const HandleMarker* top = FindHandle(HandleMarker::Scale, HandleMarker::MaxY);
    ASSERT_TRUE(top);
    input.Drag(top->position, top->position + Point2(5, 10));
    EXPECT_EQ(UndoCount(), 1);
    ExpectRect(line->GetBounds(), 100, 20, 0, 30);
}

TEST_F(EditWindowSelectionDrag, RotationStepsWithModifiersAndAFullTurnStaysWithinHalfTurns)
{
    RectShape* rect = AddRect(50, 50, 20, 20);
    SelectAndShow({ rect });
    const HandleMarker* rotate = FindHandle(HandleMarker::Rotate);
    ASSERT_TRUE(rotate);
    const Point2 centre(50, 50);
    const Point2 from = rotate->position;
    const double start = std::atan2(from.y - centre.y, from.x - centre.x);
    // A pixel at the given angle before the handle, as seen from the centre.
    auto turned = [&](double degrees, double radius) {
        const double a = start - degrees * Pi / 180;
        return Point2(float(std::round(centre.x + radius * std::cos(a))),
            float(std::round(centre.y + radius * std::sin(a))));
    };
    const struct
    {
        Qt::KeyboardModifiers held;
        double degrees;
        QString status;
    } steps[] = {
        { Qt::ShiftModifier, 37, QStringLiteral("30.0 deg") },
        { Qt::ShiftModifier, 38, QStringLiteral("45.0 deg") },
        { Qt::ShiftModifier | Qt::ControlModifier, 37, QStringLiteral("45.0 deg") },
        { Qt::ShiftModifier | Qt::ControlModifier, 70, QStringLiteral("90.0 deg") },
        { Qt::ControlModifier, 37, QStringLiteral("35.0 deg") },
        { Qt::ShiftModifier, -37, QStringLiteral("-30.0 deg") },
    };
    input.Press(from);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.degrees);
        input.Hold(s.held);
        input.Move(turned(s.degrees, 60));
        EXPECT_EQ(Status(), s.status);
    }
    input.Hold(Qt::NoModifier);

    // Half a turn reads 180.0; a tenth of a degree more reads -179.9. The
    // pixel for that tenth lies far out, found by its exact angle.
    input.Move(Point2(2 * centre.x - from.x, 2 * centre.y - from.y));
    EXPECT_EQ(Status(), QStringLiteral("180.0 deg"));
    Point2 beyond;
    bool found = false;
    for (int r = 150; r < 400 && !found; ++r) {
        const Point2 p = turned(180.1, r);
        const double a = start - std::atan2(p.y - centre.y, p.x - centre.x);
        double degrees = a * 180 / Pi;
        while (degrees <= 0)
            degrees += 360;
        if (degrees > 180.05 && degrees < 180.15) {
            beyond = p;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    input.Move(beyond);
    EXPECT_EQ(Status(), QStringLiteral("-179.9 deg"));
    // Every direction of a full turn reads within (-180, 180].
    for (int d = 0; d <= 360; d += 5) {
        input.Move(turned(d, 60));
        const double shown = Status().section(QLatin1Char(' '), 0, 0).toDouble();
        EXPECT_GT(shown, -180.0) << d;
        EXPECT_LE(shown, 180.0) << d;
    }
    input.Move(turned(30, 60));
    input.Release(turned(30, 60));
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(EditWindowSelectionDrag, PolygonSideControlShowsWithCtrlAndCountsByTheDirection)
{
    auto* polygon = new PolygonShape;
    polygon->Rx = polygon->Ry = 20;
    polygon->Sides = 6;
    polygon->Transform = Matrix2(Point2(100, 50));
    Add(polygon);
    SelectAndShow({ polygon });
    EXPECT_FALSE(FindHandle(HandleMarker::PolygonSides));
    const struct
    {
        Point2 to;
        int sides;
    } cases[] = {
        { { 100, 75 }, 3 }, // the local +y axis
        { { 125, 50 }, 20 }, // the local +x axis
        { { 120, 30 }, 20 }, // beyond +x: clamped
        { { 80, 70 }, 3 }, // beyond +y: clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sides);
        input.Hold(Qt::ControlModifier);
        const HandleMarker* handle = FindHandle(HandleMarker::PolygonSides);
        ASSERT_TRUE(handle);
        input.Drag(handle->position, c.to);
        EXPECT_EQ(polygon->Sides, c.sides);
        input.Hold(Qt::NoModifier);
        EXPECT_FALSE(FindHandle(HandleMarker::PolygonSides)) << "gone with Ctrl";
    }
    // Releasing Ctrl takes a rectangle's corner-radius control away at once.
    RectShape* rect = AddRect(50, 50, 20, 10);
    SelectAndShow({ rect });
    input.Hold(Qt::ControlModifier);
    EXPECT_TRUE(FindHandle(HandleMarker::CornerRadius));
    input.Hold(Qt::NoModifier, false);
    EXPECT_FALSE(FindHandle(HandleMarker::CornerRadius));
    // The controls are for exactly one shape of their kind.
    RectShape* other = AddRect(120, 50, 20, 10);
    SelectAndShow({ rect, other });
    input.Hold(Qt::ControlModifier);
    EXPECT_FALSE(FindHandle(HandleMarker::CornerRadius));
    input.Hold(Qt::NoModifier);
}

TEST_F(EditWindowSelectionDrag, AShearWithoutAReferenceSpanPushesNothing)
{
    prefs.ShowScaleHandles = false;
    prefs.ObjSnapEnabled = false;
    // 4 x 8 mm about (50, 50): the top shear handle lies at (56, 64), the
    // right one at (62, 57), and nothing else within 8 pixels of either.
    RectShape* rect = AddRect(50, 50, 4, 8);
    const struct
    {
        int side;
        Point2 press;
        Point2 by;
        int steps;
    } cases[] = {
        { 4, { 56, 64 }, { 4, 0 }, 1 }, { 4, { 50, 64 }, { 4, 0 }, 0 }, // pressed on the centre's x
        { 2, { 62, 57 }, { 0, 4 }, 1 }, { 2, { 62, 50 }, { 0, 4 }, 0 }, // pressed on the centre's y
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press.x + c.press.y);
        UndoManager::Instance().Clear();
        SelectAndShow({ rect });
        const HandleMarker* shear = FindHandle(HandleMarker::Shear, c.side);
        ASSERT_TRUE(shear);
        ASSERT_NEAR(shear->position.x, c.side == 4 ? 56 : 62, 1e-3f);
        ASSERT_NEAR(shear->position.y, c.side == 4 ? 64 : 57, 1e-3f);
        input.Drag(c.press, c.press + c.by);
        EXPECT_EQ(UndoCount(), c.steps);
        if (c.steps) {
            EXPECT_EQ(UndoText(), QStringLiteral("Shear Selection"));
            UndoManager::Instance().Undo();
        }
        ExpectRect(rect->GetBounds(), 48, 46, 4, 8);
    }
    prefs.ShowScaleHandles = true;
}

TEST_F(EditWindowSelectionDrag, ADragOutsideScrollsByAQuarterOfTheDistanceUpTo54LeftAnd50Right)
{
    PathShape* square = Square(10, 10, 20);
    SelectAndShow({ square });
    const Point2 grab = FindHandle(HandleMarker::Move)->position;
    const Point2 anchor(0, 0);
    const struct
    {
        QPointF pointer;
        double step;
    } cases[] = {
        { QPointF(-100, 100), 13.5 },
        { QPointF(-20, 100), 5.0 },
        { QPointF(500, 100), -12.5 },
    };
    input.Press(grab);
    input.Move(grab + Point2(5, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer.x());
        const double before = edit->MapFromScene(anchor).x();
        input.MovePixels(c.pointer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->MapFromScene(anchor).x() != before; }, 10000));
        const double moved = edit->MapFromScene(anchor).x() - before;
        const double steps = moved / c.step;
        EXPECT_GE(steps, 0.99);
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << "whole steps of " << c.step;
        EXPECT_NEAR(edit->MapFromScene(anchor).y(), 150.0, 1e-3) << "inside vertically: no vertical pan";
    }
    input.MovePixels(QPointF(200, 100));
    input.Release(edit->MapToScene(200, 100));
    const double settled = edit->MapFromScene(anchor).x();
    // Checks that the view scrolls no more in a few of the timer's periods.
    QTest::qWait(100);
    EXPECT_EQ(edit->MapFromScene(anchor).x(), settled) << "back inside: no more scrolling";
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(EditWindowSelectionDrag, RotateAndLetterKeysByThePhysicalKey)
{
    PathShape* square = Square(10, 10, 20);
    SelectAndShow({ square });
    edit->setFocus();
    const struct
    {
        Qt::KeyboardModifiers held;
        int key;
        QString text;
        quint32 scanCode;
        float degrees; // 0: none
    } cases[] = {
        { Qt::ControlModifier, Qt::Key_Period, QStringLiteral("."), 60, 15 },
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Greater, QStringLiteral(">"), 60, 1.5f },
        { Qt::NoModifier, Qt::Key_Period, QStringLiteral("."), 60, 90 },
        { Qt::ShiftModifier, Qt::Key_Greater, QStringLiteral(">"), 60, 45 },
        { Qt::ShiftModifier, Qt::Key_Less, QStringLiteral("<"), 59, -45 },
        { Qt::ControlModifier, Qt::Key_Comma, QStringLiteral(","), 59, -15 },
        { Qt::AltModifier, Qt::Key_Period, QStringLiteral("."), 60, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        window.rotations.clear();
        input.Hold(c.held);
        input.Key(c.key, c.text, c.scanCode);
        input.Hold(Qt::NoModifier);
        if (c.degrees == 0) {
            EXPECT_TRUE(window.rotations.isEmpty());
        } else {
            ASSERT_EQ(window.rotations.size(), 1);
            EXPECT_NEAR(window.rotations[0] * 180 / Pi, c.degrees, 1e-4);
        }
    }
    window.calls.clear();
    input.Key(Qt::Key_B, QStringLiteral("b"));
    input.Hold(Qt::ShiftModifier);
    input.Key(Qt::Key_T, QStringLiteral("T"));
    input.Hold(Qt::ControlModifier);
    input.Key(Qt::Key_B, QStringLiteral("\x02"));
    input.Hold(Qt::NoModifier);
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("AlignBottom"), QStringLiteral("AlignTop") }))
        << "Ctrl+B is the menus'";
}

// A move with Alt held lines the selection up with another shape, and the
// guide shows across the view. Run with QM_SCREENSHOT_DIR set (under a real
// X server) to save the picture.
TEST_F(EditWindowSelectionDrag, MoveWithAltShowsTheAlignmentGuide)
{
    edit->resize(600, 360);
    edit->SetViewRect(-10, -10, 200, 120);
    prefs.ObjSnapEnabled = true;
    PathShape* other = Square(120, 20, 30);
    (void)other;
    RectShape* moved = AddRect(50, 60, 40, 20); // x 30..70, y 50..70
    SelectAndShow({ moved });
    const Point2 grab = FindHandle(HandleMarker::Move)->position;
    input.Press(grab);
    input.Move(grab + Point2(3, 0));
    input.Hold(Qt::AltModifier);
    // Its bottom 1.5 mm above the other square's top (y 50).
    input.Move(grab + Point2(10, 1.5f));
    ASSERT_TRUE(Tool()->guidesVisible);
    EXPECT_TRUE(Tool()->horizontalGuideOn);
    EXPECT_NEAR(Tool()->guideY, 50.0f, 1e-3f);
    EXPECT_NEAR(moved->GetBounds().y, 50.0f, 1e-3f) << "the bottom lands on the guide";

    const QImage picture = edit->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The guide's blue crosses the view at y = 50, away from every shape.
    const QPointF onGuide = edit->MapFromScene(Point2(100, 50));
    const QColor c = picture.pixelColor(onGuide.toPoint());
    EXPECT_GT(c.blue(), c.red() + 20) << c.name().toStdString();
    // The handles follow the moved selection: a grey square at its corner.
    const Rect2 b = moved->GetBounds();
    const QPointF corner = edit->MapFromScene(Point2(b.x + b.width, b.y + b.height)) + QPointF(10, -10);
    const QColor h = picture.pixelColor(corner.toPoint());
    EXPECT_TRUE(h.red() < 200 && h.red() == h.green() && h.green() == h.blue()) << h.name().toStdString();
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QStringLiteral("selection-guide.png"));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
    input.Hold(Qt::NoModifier);
    input.Release(grab + Point2(10, 1.5f));
    EXPECT_EQ(UndoCount(), 1);
}

// Bar code and Braille placement through the view, 1 pixel a millimetre.
TEST_F(EditWindowSelectionDrag, PlacementDragsLayOutTheirBox)
{
    const struct
    {
        int mode;
        Qt::KeyboardModifiers held;
        Box box;
    } cases[] = {
        { ToolMode_BarCode, Qt::NoModifier, { 50, 40, 10, 10 } },
        { ToolMode_Braille, Qt::NoModifier, { 50, 46, 10, 4 } },
        { ToolMode_BarCode, Qt::ControlModifier, { 40, 40, 20, 20 } },
        { ToolMode_Braille, Qt::ControlModifier, { 40, 46, 20, 8 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        auto* tool = static_cast<BoxPlacementTool*>(edit->Tool());
        input.Press(Point2(50, 50));
        input.Hold(c.held);
        for (int i = 1; i <= 5; ++i)
            input.Move(Point2(50 + 2 * i, 50 - 0.8f * i));
        const PlacementBox& b = tool->Box();
        EXPECT_NEAR(b.centre.x - b.width / 2, c.box.x, 1e-4f);
        EXPECT_NEAR(b.centre.y - b.height / 2, c.box.y, 1e-4f);
        EXPECT_NEAR(b.width, c.box.width, 1e-4f);
        EXPECT_NEAR(b.height, c.box.height, 1e-4f);
        input.Hold(Qt::NoModifier);
        input.Release(Point2(60, 46));
        ASSERT_TRUE(window.editorShape);
        EXPECT_EQ(window.calls.last(),
            c.mode == ToolMode_BarCode ? QStringLiteral("OpenBarCodeEditor")
                                       : QStringLiteral("OpenBrailleEditor"));
        // While the editor is open nothing moves and nothing is placed.
        const int shapes = PageShapeCount();
        input.Drag(Point2(100, 50), Point2(140, 20));
        EXPECT_EQ(PageShapeCount(), shapes);
        EXPECT_TRUE(tool->Box().IsEmpty() || tool->Box().width == b.width);
        window.modelessOpen = false;
        window.editorShape = nullptr;
        // The placed shape is the selection now; a press on it would move it,
        // so the next case starts from nothing selected.
        ASSERT_EQ(window.Selection().shapes.size(), 1);
        window.Selection().Clear();
    }
    // A drag shorter than the threshold is a click: nothing is laid out.
    SetMode(ToolMode_BarCode);
    const int shapes = PageShapeCount();
    input.Drag(Point2(150, 50), Point2(151, 50), 1);
    EXPECT_EQ(PageShapeCount(), shapes);
    EXPECT_FALSE(window.editorShape);
}

} // namespace
