// The tab tool's cursor while the pointer moves over the design view: it
// tells where a tab could go before any click.
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/ToolCursors.h"
#include "editor/ToolMode.h"

namespace {

class EditWindowTabHover : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        edit->toolFactory = &CreateToolForMode;
        prefs.ObjSnapEnabled = true;
    }
    void TearDown() override
    {
        SetMode(ToolMode_Select);
        layers[4].type = 0;
        EditWindowFixture::TearDown();
    }
};

TEST_F(EditWindowTabHover, TheCursorTellsWhetherATabCanGoThere)
{
    layers[4].type = 2; // a tool layer: its shapes carry no tabs
    AddPolyline({ { 0, 0 }, { 40, 0 }, { 40, 40 }, { 0, 40 } }, true, 0);
    AddPolyline({ { 100, 0 }, { 140, 0 }, { 140, 40 }, { 100, 40 } }, true, 4);
    SetMode(ToolMode_AddTabs);
    struct Case
    {
        const char* what;
        Point2 at;
        int cursor; // an id of the tool cursor table, 17 the arrow
    } cases[] = {
        { "on a shape's outline", { 20, 0 }, 11 },
        { "on a tool layer's shape", { 120, 0 }, 10 },
        { "on nothing", { 70, 80 }, 17 },
        { "back on the shape", { 40, 20 }, 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseMove(edit.get(), Pixel(c.at.x, c.at.y));
        if (c.cursor == 17)
            EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
        else
            EXPECT_TRUE(edit->cursor() == ToolCursorFor(c.cursor, false));
    }
}

} // namespace
