// The path preview: fitting, the progressive drawing (what each paint
// draws), the wheel and the crop rectangle; the arithmetic without the widget.

#include "ui/assistants/PreviewWidget.h"
#include "ui/assistants/PreviewViewGeometry.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds an open path through the points: n points give n - 1 line primitives, each joining a
// vertex to the next. The caller owns the path and must keep it alive while a widget or list holds
// the raw pointer.
std::unique_ptr<PathShape> Line(std::initializer_list<Point2> points)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : points)
        p->AddVert(q);
    // Adding 1 to i instead of taking 1 from the size keeps an empty list or a single point from
    // adding a primitive.
    for (int i = 0; i + 1 < int(points.size()); ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    return p;
}

std::unique_ptr<BitmapShape> Picture()
{
    auto b = std::make_unique<BitmapShape>();
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(0);
    b->SetImage(image, false, false);
    b->HalfWidth = 4;
    b->HalfHeight = 4;
    b->Transform = Matrix2(Point2(20, 20));
    // The size and transform were written straight into the fields, so the cached outline and
    // bounds are marked for rebuilding.
    b->Flags |= Shape::OutlineDirty | Shape::BoundsDirty;
    return b;
}

TEST(PathPreviewGeometry, ItemsCountTravelsFromTheOriginAndSegmentsWithTwoEnds)
{
    auto fromOrigin = Line({ { 0, 0 }, { 5, 0 }, { 5, 5 } });
    auto away = Line({ { 1, 1 }, { 2, 1 } });
    auto degenerate = std::make_unique<PathShape>();
    degenerate->AddVert(Point2(2, 1));
    // Both ends are vertex 0, which makes a line of no length at (2, 1).
    degenerate->AddPrim(Prim::Line, 0, 0);
    auto bitmap = Picture();
    // The count starts at (0, 0) and adds one for each gap and one for each line with two distinct
    // ends. For the fourth case: two lines ending at (5, 5), a travel to (1, 1) and one line make
    // 4. In the fifth, the travel to (1, 1) and the line to (2, 1) make 2, and the lone point
    // there adds nothing.
    const struct
    {
        const char* name;
        QList<Shape*> shapes;
        int items;
    } cases[] = {
        { "empty", {}, 0 },
        { "starts at the origin: no travel", { fromOrigin.get() }, 2 },
        { "starts away: one travel", { away.get() }, 2 },
        { "travel between paths", { fromOrigin.get(), away.get() }, 4 },
        { "a lone point where the last ended", { away.get(), degenerate.get() }, 2 },
        { "a lone point elsewhere travels only", { degenerate.get() }, 1 },
        { "bitmaps count nothing", { bitmap.get() }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathPreview::CountItems(c.shapes), c.items) << c.name;
}

TEST(PathPreviewGeometry, ViewTransformFitsTheExtentDesignYUpAndMirrors)
{
    const QTransform plain
        = PathPreview::ViewTransform(QSizeF(400, 300), QSizeF(100, 100), Point2(50, 50), 1.0f, false, false);
    EXPECT_EQ(plain.map(QPointF(50, 50)), QPointF(200, 150));
    // The scale is the smaller of 400 / 100 and 300 / 100, so 3. The point lies 50 above the
    // centre, which is 150 pixels up: 150 - 150 = 0.
    EXPECT_EQ(plain.map(QPointF(50, 100)), QPointF(200, 0)) << "height decides, y up";
    const QTransform mirrored
        = PathPreview::ViewTransform(QSizeF(400, 300), QSizeF(100, 100), Point2(50, 50), 1.0f, true, true);
    // Both axes flipped: 50 right of the centre becomes 150 pixels left, 200 - 150 = 50, and 50
    // above becomes 150 pixels down, 150 + 150 = 300.
    EXPECT_EQ(mirrored.map(QPointF(100, 100)), QPointF(50, 300));
}

TEST(PathPreviewGeometry, CornersWithinReachAndTheirOpposites)
{
    // The rectangle spans x 10 to 40 and y 20 to 60, y up. Corners are numbered top left 0, top
    // right 1, bottom left 2, bottom right 3, so a corner and its opposite add up to 3.
    Rect2 r;
    r.x = 10;
    r.y = 20;
    r.width = 30;
    r.height = 40;
    const struct
    {
        Point2 at;
        int corner;
        Point2 opposite;
    } cases[] = {
        { { 10.5f, 60 }, 0, { 40, 20 } },
        { { 40, 59.5f }, 1, { 10, 20 } },
        { { 9.5f, 20 }, 2, { 40, 60 } },
        { { 40.5f, 20.5f }, 3, { 10, 60 } },
        { { 25, 40 }, -1, {} },
        { { 12, 60 }, -1, {} },
    };
    for (const auto& c : cases) {
        // With a reach of 1, (10.5, 60) is half a unit off the top left corner and grabs it, while
        // (12, 60) is two units off and gives -1 although it lies on the edge.
        const int corner = PathPreview::GrabbedCorner(r, c.at, 1.0f);
        EXPECT_EQ(corner, c.corner) << c.at.x << "," << c.at.y;
        if (corner >= 0) {
            const Point2 o = PathPreview::OppositeCorner(r, corner);
            EXPECT_EQ(o.x, c.opposite.x);
            EXPECT_EQ(o.y, c.opposite.y);
        }
    }
}

class PreviewWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs.Antialiasing = false;
        prefs.DPIDrawScaleEnabled = false;
        // The application points at this fixture's own preferences, so TearDown() has to clear the
        // pointer before they are destroyed.
        theApp.preferences = &prefs;
        // The fixed size puts the widget's centre at pixel (200, 150), which the wheel helper and
        // the background check rely on.
        widget.resize(400, 300);
    }
    void TearDown() override { theApp.preferences = nullptr; }

    // Grabbing renders the widget at once, without showing it, so the tests can look at what a
    // single paint did.
    void Paint() { widget.grab(); }
    // Uses the transform of the moment: a point mapped before a refit or a zoom is out of date
    // after it.
    QPointF Screen(float x, float y) const { return widget.viewTransform().map(QPointF(x, y)); }
    void Mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button)
    {
        // Follows Qt's rules for mouse events: on release the button is no longer among the held
        // ones, and a move names no button of its own but still lists those held down.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
            held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    void Drag(const QPointF& from, const QPointF& to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    void Wheel(int delta)
    {
        const QPointF at(200, 150);
        QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &event);
    }

    // Declared before the widget, so the preferences are destroyed after it.
    Preferences prefs;
    PreviewWidget widget;
};

TEST_F(PreviewWidgetTest, AnEmptyListFitsTheSquareUntilContentCameAndThenTheViewStays)
{
    QList<Shape*> empty;
    widget.setShapes(&empty, false);
    EXPECT_EQ(widget.centre().x, 50.0f);
    EXPECT_EQ(widget.centre().y, 50.0f);
    const QImage picture = widget.grab().toImage();
    EXPECT_EQ(picture.pixelColor(200, 150), widget.backgroundColour);

    auto first = Line({ { 200, 200 }, { 220, 240 } });
    QList<Shape*> one { first.get() };
    // No refit is asked for, yet the view moves to the middle of 200..220 by 200..240, because the
    // list before this one was empty.
    widget.setShapes(&one, false);
    EXPECT_EQ(widget.centre().x, 210.0f) << "the first content fits";
    EXPECT_EQ(widget.centre().y, 220.0f);

    auto second = Line({ { -100, -100 }, { -80, -80 } });
    QList<Shape*> other { second.get() };
    widget.setShapes(&other, false);
    EXPECT_EQ(widget.centre().x, 210.0f) << "kept without refit";
    widget.setShapes(&other, true);
    EXPECT_EQ(widget.centre().x, -90.0f);
}

TEST_F(PreviewWidgetTest, AnEmptyListKeepsRepainting)
{
    QList<Shape*> empty;
    widget.setShapes(&empty, false);
    widget.show();
    struct Counter : QObject
    {
        int paints = 0;
        // Counts the paint events and returns false, so the widget still receives them.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    widget.installEventFilter(&counter);
    QApplication::processEvents();
    // Taken after the events of show() have run, so the paints it caused do not count.
    const int before = counter.paints;
    QElapsedTimer clock;
    clock.start();
    // Nothing in this loop asks for a repaint; the paints counted come from the widget itself,
    // which needs the event loop to run.
    while (clock.elapsed() < 450)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(counter.paints - before, 3);
    widget.removeEventFilter(&counter);
}

TEST_F(PreviewWidgetTest, ALoneBitmapDrawsOnEveryPaintAndOneAfterThePathsNever)
{
    auto bitmap = Picture();
    auto path = Line({ { 0, 0 }, { 10, 0 } });
    QList<Shape*> alone { bitmap.get() };
    widget.setShapes(&alone, true);
    Paint();
    EXPECT_EQ(widget.lastPaintBitmaps.size(), 1);
    Paint();
    EXPECT_EQ(widget.lastPaintBitmaps.size(), 1) << "again";

    QList<Shape*> first { bitmap.get(), path.get() };
    widget.setShapes(&first, true);
    Paint();
    EXPECT_EQ(widget.lastPaintBitmaps.size(), 1);
    // One paint was enough to draw all the items, so the next one has nothing left to draw and
    // skips the bitmap too.
    EXPECT_EQ(widget.itemsDrawn(), widget.itemTotal());
    Paint();
    EXPECT_TRUE(widget.lastPaintBitmaps.isEmpty()) << "drawn once, kept in the picture";

    // Bitmaps add nothing to the item total. The line alone makes the total 1, which is reached
    // before the list gets to the bitmap.
    QList<Shape*> last { path.get(), bitmap.get() };
    widget.setShapes(&last, true);
    Paint();
    EXPECT_TRUE(widget.lastPaintBitmaps.isEmpty()) << "every item drawn before it came";
}

TEST_F(PreviewWidgetTest, TravelStartsAtTheDesignOriginAndShadingKeepsThePathColour)
{
    auto path = Line({ { 10, 10 }, { 90, 10 } });
    QList<Shape*> list { path.get() };
    widget.setShapes(&list, true);
    widget.setShadeByValue(true);
    widget.pathColour = QColor(0, 128, 255);
    Paint();
    EXPECT_EQ(widget.firstTravel.p1(), Screen(0, 0));
    EXPECT_EQ(widget.firstTravel.p2(), Screen(10, 10));
    // The finished drawing is not drawn again by itself, so it is restarted before the picture is
    // taken.
    widget.restartDrawing();
    const QImage again = widget.grab().toImage();
    const QPoint mid = Screen(50, 10).toPoint();
    bool found = false;
    // Rounding can put the line one pixel row off, so the neighbouring rows are looked at too. An
    // exact colour match works because antialiasing is off in this fixture.
    for (int dy = -1; dy <= 1; ++dy)
        found = found || again.pixelColor(mid.x(), mid.y() + dy) == widget.pathColour;
    EXPECT_TRUE(found) << "the segment in the path colour, not a grey";
}

TEST_F(PreviewWidgetTest, SmallWheelDeltasAccumulateIntoSteps)
{
    QList<Shape*> empty;
    widget.setShapes(&empty, true);
    const float start = widget.zoom();
    Wheel(30);
    EXPECT_EQ(widget.zoom(), start) << "below one step";
    Wheel(30);
    // A step takes 40: 30 + 30 = 60 makes one step in and leaves 20. Three steps multiply the zoom
    // by 1 / 0.85, so one gives its cube root.
    EXPECT_NEAR(widget.zoom(), start * std::pow(1 / 0.85, 1.0 / 3), 1e-5);
    // With the 20 left over, 140 out are three steps: one notch.
    Wheel(-140);
    // 20 - 140 = -120, exactly three steps out, a factor of 0.85 on the zoom reached so far.
    EXPECT_NEAR(widget.zoom(), start * std::pow(1 / 0.85, 1.0 / 3) * 0.85, 1e-5);
}

TEST_F(PreviewWidgetTest, AGrabbedCornerResizesAboutTheOppositeOneAndAClickClears)
{
    QList<Shape*> empty;
    widget.setShapes(&empty, true);
    widget.rectangleMode = true;
    // No paint has run in this test, so the transform is brought up to date by hand before
    // Screen() reads it.
    widget.updateViewTransform();
    int ended = 0;
    QObject::connect(&widget, &PreviewWidget::dragRectChanged, [&ended] { ++ended; });

    Drag(Screen(20, 20), Screen(60, 70));
    ASSERT_TRUE(widget.rectangleValid);
    EXPECT_NEAR(widget.rectangle.x, 20, 1e-3);
    EXPECT_NEAR(widget.rectangle.height, 50, 1e-3);
    EXPECT_EQ(ended, 1);

    // Two pixels off the top right corner (60, 70) grabs it.
    Drag(Screen(60, 70) + QPointF(2, -1), Screen(80, 90));
    ASSERT_TRUE(widget.rectangleValid);
    EXPECT_NEAR(widget.rectangle.x, 20, 1e-3) << "the bottom left corner stayed";
    EXPECT_NEAR(widget.rectangle.y, 20, 1e-3);
    // The corner goes to where the pointer ended, (80, 90), and the small offset at the press is
    // not kept: 80 - 20 = 60 wide and 90 - 20 = 70 high.
    EXPECT_NEAR(widget.rectangle.width, 60, 1e-3);
    EXPECT_NEAR(widget.rectangle.height, 70, 1e-3);

    // Far from every corner a drag starts a new rectangle.
    Drag(Screen(50, 50), Screen(55, 52));
    EXPECT_NEAR(widget.rectangle.x, 50, 1e-3);
    EXPECT_NEAR(widget.rectangle.width, 5, 1e-3);

    Mouse(QEvent::MouseButtonPress, Screen(30, 30), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Screen(30, 30), Qt::LeftButton);
    EXPECT_FALSE(widget.rectangleValid);
    // One signal for each finished gesture: three drags and the click that cleared the rectangle.
    EXPECT_EQ(ended, 4);
}

} // namespace
