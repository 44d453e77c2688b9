/*
 * Checks what UITool does when a subclass fills in little more than the abstract methods, along
 * with the mode factory and the drag band. The tests use small tool classes built on the fixture's
 * view, so cursors a tool sets can be read back from that view. Preferences come from the
 * fixture's object, which the tests change directly before asking the tool again. Expected values
 * are written out in each test, including those for ids, modes and preferences outside the normal
 * range.
 */
#include "editor/tests/ToolTestSupport.h"

#include "core/CursorTables.h"
#include "editor/SelectionTool.h"
#include "editor/ToolCursors.h"
#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"

#include <QPixmap>

#include <memory>

namespace {

// A tool that overrides only what the contract leaves abstract, and counts
// the cancels.
class MinimalTool : public UITool
{
public:
    using UITool::UITool;
    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter*, const QTransform&) override { }
    const char* ToolName() const override { return "Minimal"; }
    bool Cancel() override
    {
        // The count shows that UndoApplied reaches the virtual Cancel once for each call.
        ++cancels;
        return false;
    }
    int cancels = 0;
};

// Makes the answer to AllowSelectionActions switchable, so a test can see that AllowUndo and
// AllowRedo take theirs from it. It starts at false, the opposite of the base default.
class SelectionActionsTool : public MinimalTool
{
public:
    using MinimalTool::MinimalTool;
    bool AllowSelectionActions() override { return allow; }
    bool allow = false;
};

using ToolContract = ToolFixture;

TEST_F(ToolContract, BaseDefaults)
{
    MinimalTool tool(&view);
    EXPECT_EQ(tool.GetToolBar(), nullptr);
    EXPECT_FALSE(tool.IsBusy());
    EXPECT_TRUE(tool.AllowSelectionActions());
    EXPECT_TRUE(tool.AllowUndo());
    EXPECT_TRUE(tool.AllowRedo());
    EXPECT_FALSE(tool.DoubleClick(Point2()));
    QString text = QStringLiteral("kept");
    bool replace = true;
    EXPECT_FALSE(tool.StatusText(text, replace));
    // Null events are enough here: the base handlers have to answer false without reading the
    // event.
    EXPECT_FALSE(tool.KeyPress(nullptr));
    EXPECT_FALSE(tool.KeyRelease(nullptr));
    EXPECT_FALSE(tool.TextInput(QStringLiteral("a")));
    EXPECT_FALSE(tool.Wheel(nullptr));
    EXPECT_EQ(tool.snap.kind, SnapNone);
    EXPECT_EQ(tool.snap.index, -1);
    EXPECT_EQ(tool.snap.secondIndex, -1);
    EXPECT_EQ(tool.snap.distance, SnapResult::NoDistance);
    EXPECT_EQ(tool.snap.xGuideDistance, SnapResult::NoDistance);
    EXPECT_FALSE(tool.redrawRequested);
}

TEST_F(ToolContract, UndoAndRedoFollowSelectionActions)
{
    SelectionActionsTool tool(&view);
    EXPECT_FALSE(tool.AllowUndo());
    EXPECT_FALSE(tool.AllowRedo());
    tool.allow = true;
    EXPECT_TRUE(tool.AllowUndo());
    EXPECT_TRUE(tool.AllowRedo());
}

TEST_F(ToolContract, UndoAppliedCancels)
{
    MinimalTool tool(&view);
    tool.UndoApplied();
    tool.UndoApplied();
    EXPECT_EQ(tool.cancels, 2);
}

TEST_F(ToolContract, NodeMarkerSizeAndCursorScaleFollowThePreference)
{
    // Preference values outside 0 to 3 fall back to the row for 0, so both 7 and -1 expect a
    // marker of 6 and a scale of 0.66.
    const struct
    {
        int preference;
        int marker;
        float scale;
    } cases[] = { { 0, 6, 0.66f }, { 1, 8, 0.75f }, { 2, 10, 1.0f }, { 3, 14, 1.25f }, { 7, 6, 0.66f },
        { -1, 6, 0.66f } };
    for (const auto& c : cases) {
        prefs.NodeCursorSize = c.preference;
        MinimalTool tool(&view);
        EXPECT_EQ(UITool::NodeMarkerSize(), c.marker) << c.preference;
        EXPECT_FLOAT_EQ(UITool::ToolCursorScale(), c.scale) << c.preference;
    }
}

TEST_F(ToolContract, CursorIdsAboveTheTableGiveTheArrow)
{
    MinimalTool tool(&view);
    tool.SetCursor(40);
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);
    tool.SetCursor(14);
    EXPECT_EQ(view.cursor.shape(), Qt::IBeamCursor);
    tool.SetCursor(0);
    EXPECT_EQ(view.cursor.shape(), Qt::BitmapCursor) << "a picture cursor";
    // The negative id follows a picture cursor, so the arrow seen here proves that the cursor was
    // replaced and not just left alone.
    tool.SetCursor(-3);
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);
}

TEST_F(ToolContract, ModesMakeTheirTools)
{
    std::unique_ptr<UITool> select(CreateToolForMode(ToolMode_Select, &view));
    ASSERT_NE(select, nullptr);
    EXPECT_STREQ(select->ToolName(), "Selection");
    EXPECT_NE(dynamic_cast<SelectionTool*>(select.get()), nullptr);
    // Modes without a tool give null, and callers have to be ready for that.
    for (int mode : { 0, int(ToolMode_NoTool), int(ToolMode_None), 38, -1 }) {
        std::unique_ptr<UITool> none(CreateToolForMode(mode, &view));
        EXPECT_EQ(none, nullptr) << mode;
    }
}

TEST_F(ToolContract, BandColourFollowsTheScreenDirection)
{
    MinimalTool tool(&view);
    auto bandColour = [&](const Point2& from, const Point2& to) {
        QImage image(view.size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        tool.PaintDragRect(&p, from, to);
        p.end();
        // The band's border, two pixels wide, runs through the mapped corner.
        const QPoint corner
            = view.MapFromScene(Point2(std::min(from.x, to.x), std::max(from.y, to.y))).toPoint();
        // Ten pixels below the corner lies on the band's left border. For the drag from (90, 70)
        // to (110, 80) the scene's upper left (90, 80) maps to pixel (360, 280), so the pixel read
        // is (360, 290), and the band reaches down to 320.
        return image.pixelColor(corner + QPoint(0, 10));
    };
    const QColor rightwards = bandColour(Point2(90, 70), Point2(110, 80));
    // A white pixel would fail the green check here and the red check below, so a band that was
    // not painted is noticed too.
    EXPECT_GT(rightwards.red(), 200);
    EXPECT_LT(rightwards.green(), 200);
    const QColor leftwards = bandColour(Point2(110, 70), Point2(90, 80));
    EXPECT_LT(leftwards.red(), 200);
    EXPECT_GT(leftwards.green(), leftwards.blue());
    // With the x axis mirrored on screen a drag towards larger x runs left.
    prefs.mirrorX = true;
    // The test view's mapping does not read the mirror flag, so the same pixel is sampled as for
    // the first drag and just the colour can differ.
    const QColor mirrored = bandColour(Point2(90, 70), Point2(110, 80));
    EXPECT_LT(mirrored.red(), 200);
}

} // namespace
