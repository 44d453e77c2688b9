// The tab tool and the start-point tool in the design view, driven by mouse
// events: adding, moving and removing tabs, and choosing where and which way
// a path's cut starts.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "cnc/undo/UndoChangeTabs.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/AddTabsTool.h"
#include "editor/shapetools/StartPointsTool.h"

#include <QImage>

namespace {

// Puts the real tools behind the shared view fixture and links the tab tool to its undo step.
// Tests compare the tabs or the start of a path after simulated clicks and drags, together with
// the number and the name of the undo steps.
class CncTabsAndStartPoints : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        // The tool makes its undo steps through this static hook. It outlives a single test, which
        // is why TearDown sets it back to null.
        AddTabsTool::makeTabStep = [](Shape* shape, int edit, const Point2& at) -> UndoNode* {
            return new UndoChangeTabs(shape, edit, at, false);
        };
    }
    void TearDown() override
    {
        AddTabsTool::makeTabStep = nullptr;
        EditWindowFixture::TearDown();
    }
    void Click(float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mouseMove(edit.get(), Pixel(x, y));
        QTest::mousePress(edit.get(), Qt::LeftButton, m, Pixel(x, y));
        QTest::mouseRelease(edit.get(), Qt::LeftButton, m, Pixel(x, y));
    }
    void Drag(const Point2& from, const Point2& to)
    {
        QTest::mouseMove(edit.get(), Pixel(from.x, from.y));
        QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(from.x, from.y));
        // Four moves, the last one on the target itself, so the tool sees a real drag. From (50,
        // 0) to (0, 50) the first stop is (37.5, 12.5).
        for (int i = 1; i <= 4; ++i) {
            const Point2 p = Point2::Lerp(from, to, i / 4.0f);
            QTest::mouseMove(edit.get(), Pixel(p.x, p.y));
        }
        QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(to.x, to.y));
    }
    // A 100 mm square with its corner at the origin, selected.
    PathShape* Square()
    {
        PathShape* s = AddPolyline({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, true);
        Select({ s });
        return s;
    }
    static QList<Point2> Tabs(Shape* s) { return s->GetTabs(false); }
};

// The first click adds a tab. The second press lands on that tab and grabs it, and a release
// without movement puts it back, so neither a second tab nor an undo step may appear.
TEST_F(CncTabsAndStartPoints, ClickingTwiceOnOnePointAddsOneTab)
{
    PathShape* square = Square();
    SetMode(ToolMode_AddTabs);
    Click(50, 0);
    EXPECT_EQ(Tabs(square), QList<Point2>({ Point2(50, 0) }));
    EXPECT_EQ(UndoText(), QStringLiteral("Add tab"));
    const int steps = UndoCount();
    Click(50, 0);
    EXPECT_EQ(Tabs(square), QList<Point2>({ Point2(50, 0) })) << "the grabbed tab went back";
    EXPECT_EQ(UndoCount(), steps);
}

// Shift removes the tab under the pointer, Ctrl all tabs of the shape, and with both keys down
// Ctrl wins.
TEST_F(CncTabsAndStartPoints, ModifierClicksRemoveTabs)
{
    struct Case
    {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        QList<Point2> left;
        QString step;
    } cases[] = {
        { "Shift removes the tab", Qt::ShiftModifier, { Point2(0, 50) }, QStringLiteral("Remove tab") },
        { "Ctrl removes all", Qt::ControlModifier, {}, QStringLiteral("Remove all tabs") },
        { "Ctrl with Shift removes all", Qt::ControlModifier | Qt::ShiftModifier, {},
            QStringLiteral("Remove all tabs") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a new square. The earlier ones stay on the page but are no longer
        // selected.
        PathShape* square = Square();
        // Tabs set directly on the shape make no undo step, so the step checked below comes from
        // the click.
        square->SetTabs({ Point2(50, 0), Point2(0, 50) }, true);
        SetMode(ToolMode_AddTabs);
        Click(50, 0, c.modifiers);
        EXPECT_EQ(Tabs(square), c.left);
        EXPECT_EQ(UndoText(), c.step);
    }
}

// Two tabs share the point (50, 0). One Shift-click must take both, as a tab left behind would
// look as if nothing had happened, and a single undo must bring both back.
TEST_F(CncTabsAndStartPoints, EqualTabsGoTogether)
{
    PathShape* square = Square();
    square->SetTabs({ Point2(50, 0), Point2(50, 0), Point2(0, 50) }, true);
    SetMode(ToolMode_AddTabs);
    Click(50, 0, Qt::ShiftModifier);
    EXPECT_EQ(Tabs(square), QList<Point2>({ Point2(0, 50) }));
    UndoManager::Instance().Undo();
    EXPECT_EQ(Tabs(square).size(), 3) << "undo gives both back";
}

TEST_F(CncTabsAndStartPoints, DoubleClickRemovesOneTabAndItsReleaseDoesNothing)
{
    PathShape* square = Square();
    square->SetTabs({ Point2(50, 0), Point2(0, 50) }, true);
    SetMode(ToolMode_AddTabs);
    QTest::mouseMove(edit.get(), Pixel(50, 0));
    QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(50, 0));
    EXPECT_EQ(Tabs(square), QList<Point2>({ Point2(0, 50) }));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Remove tab"));
    // The release that ends a double click must not be taken for a click on the outline, which
    // would add the tab again.
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(50, 0));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(Tabs(square), QList<Point2>({ Point2(0, 50) }));
}

// The moves of a drag record nothing; the place of the release decides. The three drags start from
// the same tab, so the first two must leave it exactly where it was.
TEST_F(CncTabsAndStartPoints, DraggingATab)
{
    PathShape* square = Square();
    square->SetTabs({ Point2(50, 0), Point2(0, 50) }, true);
    SetMode(ToolMode_AddTabs);
    // Onto the other tab: it stays where it was.
    Drag({ 50, 0 }, { 0, 50 });
    EXPECT_EQ(Tabs(square).size(), 2);
    EXPECT_TRUE(Tabs(square).contains(Point2(50, 0)));
    EXPECT_EQ(UndoCount(), 0);
    // Released more than 25 pixels from every outline (the square's middle
    // lies 50 pixels from each side): it stays too.
    Drag({ 50, 0 }, { 50, 50 });
    EXPECT_TRUE(Tabs(square).contains(Point2(50, 0)));
    EXPECT_EQ(Tabs(square).size(), 2);
    EXPECT_EQ(UndoCount(), 0);
    // Along the outline to a free place: one "Move tab" step.
    Drag({ 50, 0 }, { 100, 60 });
    // The count is 1 after a drag of four moves, so the whole drag is one step.
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Move tab"));
    EXPECT_EQ(Tabs(square).size(), 2);
    EXPECT_FALSE(Tabs(square).contains(Point2(50, 0)));
    // The moved tab is expected at the end of the list, behind the one that stayed.
    const Point2 moved = Tabs(square).contains(Point2(0, 50)) ? Tabs(square).last() : Tabs(square).first();
    EXPECT_NEAR(moved.x, 100, 0.01f);
    EXPECT_NEAR(moved.y, 60, 0.01f);
    UndoManager::Instance().Undo();
    EXPECT_TRUE(Tabs(square).contains(Point2(50, 0)));
}

// StartV is the index of the start vertex, with -1 for an automatic start, and Direction is 1 for
// a reversed cut. The steps run on one path and build on each other: the last one keeps the
// direction 1 that the step before it set.
TEST_F(CncTabsAndStartPoints, StartPointOfAClosedPath)
{
    PathShape* square = Square();
    SetMode(ToolMode_StartPoints);
    struct Step
    {
        const char* what;
        Point2 at;
        Qt::KeyboardModifiers modifiers;
        int start;
        int direction;
    } steps[] = {
        { "Shift-click: start there, reversed", { 100, 100 }, Qt::ShiftModifier, 2, 1 },
        { "plain click: forward again", { 100, 100 }, Qt::NoModifier, 2, 0 },
        { "Shift-click elsewhere", { 0, 100 }, Qt::ShiftModifier, 3, 1 },
        { "Ctrl-click: automatic, the direction kept", { 100, 0 }, Qt::ControlModifier, -1, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared for each step, so that the event found below was caused by this click.
        events.received.clear();
        Click(s.at.x, s.at.y, s.modifiers);
        // Posted events wait in the queue; they are delivered here, before the list is checked.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(square->StartV, s.start);
        EXPECT_EQ(square->Direction, s.direction);
        EXPECT_TRUE(events.types().contains(LE_PROJECT_MODIFIED)) << "the change marks the project";
    }
    EXPECT_EQ(UndoCount(), 0) << "no undo step";
}

// An open path can start only at one of its ends, and the end fixes the direction: the last
// vertex, 2, means reversed, the first means forward. No modifier is needed.
TEST_F(CncTabsAndStartPoints, StartPointOfAnOpenPath)
{
    PathShape* line = AddPolyline({ { 0, 0 }, { 50, 0 }, { 50, 50 } });
    Select({ line });
    SetMode(ToolMode_StartPoints);
    Click(50, 50);
    EXPECT_EQ(line->StartV, 2);
    EXPECT_EQ(line->Direction, 1) << "the cut runs from the far end";
    Click(50, 0);
    EXPECT_EQ(line->StartV, 2) << "an inner vertex changes nothing";
    Click(0, 0);
    EXPECT_EQ(line->StartV, 0);
    EXPECT_EQ(line->Direction, 0);
}

TEST_F(CncTabsAndStartPoints, StartPointMarkers)
{
    auto* two = new PathShape;
    const Point2 corners[]
        = { { 0, 0 }, { 40, 0 }, { 40, 40 }, { 0, 40 }, { 60, 0 }, { 100, 0 }, { 100, 40 }, { 60, 40 } };
    for (const Point2& p : corners)
        two->AddVert(p);
    // Makes two closed squares in one path. The remainder closes each on itself: for base 4 and i
    // = 3 the line runs from vertex 7 back to 4, not on to 8.
    for (int base : { 0, 4 }) {
        for (int i = 0; i < 4; ++i)
            two->AddPrim(Prim::Line, base + i, base + (i + 1) % 4);
    }
    Add(two);
    PathShape* square = AddPolyline({ { 150, 0 }, { 190, 0 }, { 190, 40 }, { 150, 40 } }, true);
    Select({ two, square });
    SetMode(ToolMode_StartPoints);
    // Paints the tool alone onto white, so a pixel that is not white was drawn by the tool. Paint
    // is called directly here, so the visible area has to be set by hand first.
    const auto render = [&] {
        QImage image(edit->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        edit->Tool()->visibleSceneRect = edit->VisibleSceneRect();
        edit->Tool()->Paint(&p, edit->SceneToWidget());
        return image;
    };
    const auto tint = [&](const QImage& image, float x, float y) { return QColor(image.pixel(Pixel(x, y))); };
    // The margin of 40 over both other channels asks for a clear tint and not for an exact colour,
    // which smoothed edges would not give.
    const auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    const auto reddish = [](QColor c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; };
    const auto blank = [](QColor c) { return c == QColor(Qt::white); };

    QImage image = render();
    EXPECT_TRUE(reddish(tint(image, 60, 0))) << "the second sub-path's start";
    EXPECT_TRUE(blank(tint(image, 40, 40))) << "no inner vertex markers on a path of sub-paths";
    EXPECT_TRUE(greenish(tint(image, 150, 0))) << "automatic start: green at vertex 0";
    EXPECT_FALSE(blank(tint(image, 190, 40))) << "the other vertices of a closed path";

    Click(100, 40);
    // (100, 40) belongs to the second sub-path and is vertex 6 counted over the whole path, not 2
    // within its square.
    EXPECT_EQ(two->StartV, 6) << "one start for the whole path";
    Click(190, 40);
    image = render();
    EXPECT_FALSE(greenish(tint(image, 150, 0))) << "an explicit start shows the arrow instead";
    // Sampled 3 beside the vertex, where the arrow reaches.
    EXPECT_FALSE(blank(tint(image, 190 + 3, 40))) << "the arrow on the start vertex";
    // Ctrl makes the start automatic again whichever vertex is clicked, so the green marker
    // returns to vertex 0 and not to the one at (190, 0).
    Click(190, 0, Qt::ControlModifier);
    image = render();
    EXPECT_TRUE(greenish(tint(image, 150, 0)));
}

} // namespace
