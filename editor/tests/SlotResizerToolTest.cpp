// The slot resize preview: which way the arrows point for each change of
// thickness and mode, and nothing before the dialog hands in its slots.
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/SlotResizerTool.h"

namespace {

class SlotResizerToolTest : public ToolFixture
{
protected:
    bool Bluish(const QImage& image, const Point2& p) const
    {
        const QColor c(image.pixel(view.MapFromScene(p).toPoint()));
        return c.blue() > 150 && c.red() < 120 && c.green() < 120;
    }
};

TEST_F(SlotResizerToolTest, ArrowsFollowTheChangeAndTheMode)
{
    // A slot end: the right side of a 20 x 10 outline moves.
    PathShape* slot = AddPolyline({ { 60, 60 }, { 80, 60 }, { 80, 70 }, { 60, 70 } }, true);
    Select({ slot });
    SlotResizerTool tool(&view);
    EXPECT_STREQ(tool.ToolName(), "SlotResizer");
    EXPECT_TRUE(tool.Cancel());
    EXPECT_FALSE(tool.AllowSelectionActions());
    // Beyond the end line and before it, on the arrow's shaft.
    const Point2 outside(87, 65), inside(73, 65);
    {
        const QImage image = view.Render(&tool, &project);
        EXPECT_FALSE(Bluish(image, { 80, 65 })) << "no model, nothing painted";
    }
    SlotPreview preview;
    preview.ends.append({ slot, 1, true, false, false });
    tool.SetModel(&preview);
    struct Case
    {
        const char* what;
        float oldThickness, newThickness;
        int mode;
        bool winding;
        bool out, in;
    } cases[] = {
        { "thinner material: the end moves out", 20, 10, 1, false, true, false },
        { "thicker material: it moves in", 10, 20, 1, false, false, true },
        { "tab height reverses the arrows", 20, 10, 2, false, false, true },
        { "so does the other winding", 20, 10, 1, true, false, true },
        { "equal thickness: no arrows", 10, 10, 1, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview.oldThickness = c.oldThickness;
        preview.newThickness = c.newThickness;
        preview.mode = c.mode;
        preview.ends.first().winding = c.winding;
        const QImage image = view.Render(&tool, &project);
        EXPECT_TRUE(Bluish(image, { 80, 65 })) << "the moving line";
        EXPECT_EQ(Bluish(image, outside), c.out);
        EXPECT_EQ(Bluish(image, inside), c.in);
    }
}

} // namespace
