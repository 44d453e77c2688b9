/*
 * Checks what the design view does when its mode changes: which tool the mode table names, which
 * tool is made, what is undone on leaving a mode and when the view goes back to select by itself.
 * The fixture's factory makes recording tools; one test swaps in CreateToolForMode to get the real
 * ones. Two undo steps without effect stand in for the history entries the view looks at, one
 * found by its type id and one by its display name. They have to be the newest entry when the mode
 * is left or the button released.
 */
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "editor/SelectionTool.h"
#include "editor/ToolMode.h"
#include "editor/ToolModeTable.h"
#include "editor/ViewDragTool.h"
#include "undo/UndoNode.h"

#include <cstring>

namespace {

using EditWindowModes = EditWindowFixture;

// The tangent-circle tool's marker in the history.
class MarkerStep : public UndoNode
{
public:
    // The name is there for the test to read back; the view goes by the type id.
    QString DisplayName() const override { return QStringLiteral("marker"); }
    void Undo() override { }
    void Redo() override { }
    qint32 TypeId() const override { return UndoTypeId::GenerateTangentCircle; }
};

// A step with a free choice of name. It serves both as an unrelated entry that must survive and,
// with the right name, as the sign that the tangent circles were saved.
class NamedStep : public UndoNode
{
public:
    explicit NamedStep(const QString& name)
        : name(name)
    {
    }
    QString DisplayName() const override { return name; }
    void Undo() override { }
    void Redo() override { }
    QString name;
};

TEST(ToolModeTable, ModesAsTabled)
{
    struct Row
    {
        int mode;
        // Null for a mode that has no tool.
        const char* toolClass;
        bool placesShape;
    } rows[] = {
        { 1, "SelectionTool", false },
        { 2, "LineTool", false },
        { 3, "RectTool", true },
        { 4, "EllipseTool", true },
        { 5, "PolygonTool", true },
        { 8, "PolygonTool", true },
        { 9, "StarTool", true },
        { 10, "DualStarTool", true },
        { 11, "TextTool", false },
        { 12, nullptr, false },
        { 15, "TboneTool", false },
        { 16, "BarCodeTool", true },
        { 17, "BrailleTool", true },
        { 18, "ViewDragTool", false },
        { 27, "GenerateTangentCircleTool", false },
        { 31, "SlotResizerTool", false },
        { 32, nullptr, false },
        { 33, "FreehandTool", false },
        { 37, "ToolPathViewerTool", false },
        { 0, nullptr, false },
        { 38, nullptr, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        const ToolModeInfo info = ToolModeRow(r.mode);
        if (r.toolClass)
            EXPECT_STREQ(info.toolClass, r.toolClass);
        else
            EXPECT_EQ(info.toolClass, nullptr);
        EXPECT_EQ(RevertsToSelectAfterShape(r.mode), r.placesShape);
        EXPECT_EQ(ModeHasTool(r.mode), r.toolClass != nullptr);
    }
}

TEST_F(EditWindowModes, TheRealToolsOfTheModes)
{
    // Takes effect from the next SetMode on; the tool already there is still a recording one.
    edit->toolFactory = &CreateToolForMode;
    SetMode(ToolMode_Select);
    ASSERT_NE(edit->Tool(), nullptr);
    EXPECT_STREQ(edit->Tool()->ToolName(), "Selection");
    SetMode(ToolMode_ViewDrag);
    ASSERT_NE(edit->Tool(), nullptr);
    EXPECT_STREQ(edit->Tool()->ToolName(), "ViewDrag");
    // Two gaps in the table and two numbers outside it. The view accepts each as its mode and
    // simply has no tool.
    for (int mode : { 12, 32, 0, 40 }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        EXPECT_EQ(edit->Tool(), nullptr);
        EXPECT_EQ(edit->ToolMode(), mode);
    }
    // Every tool made is the one the table names for its mode; modes whose
    // tools are not part of the program yet have none.
    for (int mode = 1; mode <= 37; ++mode) {
        SetMode(mode);
        if (edit->Tool()) {
            EXPECT_TRUE(ModeHasTool(mode)) << mode;
            // Without three circles selected the tangent tool hands back
            // to the selection tool at once.
            EXPECT_EQ(edit->ToolMode(), mode == ToolMode_TangentCircle ? int(ToolMode_Select) : mode);
        }
    }
}

TEST_F(EditWindowModes, ModesWithoutAToolTakeNoInput)
{
    SetMode(ToolMode_NoTool);
    log.clear();
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(log.isEmpty());
    // With a tool that cancels nothing, the same Escape would have asked the host for mode 1.
    EXPECT_TRUE(host.modes.isEmpty()) << "Escape without a tool does nothing";
    EXPECT_FALSE(edit->PasteTextToTool(QStringLiteral("x")));
}

TEST_F(EditWindowModes, SettingAModeAgainMakesANewTool)
{
    SetMode(ToolMode_Rect);
    const RecordingTool* first = tool;
    log.clear();
    SetMode(ToolMode_Rect);
    EXPECT_NE(tool, first);
    // Made, placed and told of the view once; the tool button size applied.
    EXPECT_EQ(log, QStringList { QStringLiteral("ViewChanged") });
    EXPECT_EQ(tool->viewRect, QRectF(edit->geometry()));
    EXPECT_EQ(host.buttonSizes.last(), prefs.ToolButtonSize);
    // With high DPI scaling on, the size comes from the other preference. The odd value of -2
    // cannot be mistaken for the normal one.
    prefs.envHighDpiScaling = true;
    prefs.ToolButtonSizeHDPI = -2;
    SetMode(ToolMode_Rect);
    EXPECT_EQ(host.buttonSizes.last(), -2);
    prefs.envHighDpiScaling = false;
}

TEST_F(EditWindowModes, ViewDragTwiceKeepsTheSavedCursor)
{
    edit->setCursor(Qt::CrossCursor);
    SetMode(ToolMode_ViewDrag);
    EXPECT_EQ(edit->cursor().shape(), Qt::ClosedHandCursor);
    // On the second entry the current cursor is already the closed hand. If it were saved again,
    // the cross would be lost and leaving the mode would restore the hand.
    SetMode(ToolMode_ViewDrag);
    EXPECT_TRUE(edit->LeftClickViewDrag());
    SetMode(ToolMode_Select);
    EXPECT_FALSE(edit->LeftClickViewDrag());
    EXPECT_EQ(edit->cursor().shape(), Qt::CrossCursor);
}

TEST_F(EditWindowModes, LeavingTheTangentCircleModeDropsItsMarker)
{
    UndoManager& undo = UndoManager::Instance();
    undo.Push(new NamedStep(QStringLiteral("earlier")));
    undo.Push(new MarkerStep);
    SetMode(ToolMode_Rect); // leaving another mode keeps it
    EXPECT_EQ(UndoText(), QStringLiteral("marker"));
    SetMode(ToolMode_TangentCircle);
    // Only leaving the tangent-circle mode drops the marker. The entry beneath it stays, so the
    // count falls from two to one.
    SetMode(ToolMode_Select);
    EXPECT_EQ(UndoText(), QStringLiteral("earlier"));
    EXPECT_EQ(UndoCount(), 1);
}

TEST_F(EditWindowModes, ShapeModesReturnToSelectOnReleaseWhenAsked)
{
    // Sets the mode, makes one left drag and returns the mode the view is in after the release.
    const auto release = [&](int mode) {
        SetMode(mode);
        host.modes.clear();
        QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
        QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(30, 30));
        return edit->ToolMode();
    };
    prefs.RevertToSelectModeAfterShape = true;
    for (int mode = 1; mode <= 37; ++mode) {
        // View drag uses the left button to pan, and the tangent-circle mode has a return rule of
        // its own, tested separately below.
        if (mode == ToolMode_ViewDrag || mode == ToolMode_TangentCircle) continue;
        SCOPED_TRACE(mode);
        // The modes that place a shape, written out here rather than asked of the table, so that a
        // wrong table entry shows up.
        const bool back = (mode >= 3 && mode <= 10) || mode == 16 || mode == 17;
        EXPECT_EQ(release(mode), back ? ToolMode_Select : mode);
    }
    prefs.RevertToSelectModeAfterShape = false;
    EXPECT_EQ(release(ToolMode_Rect), ToolMode_Rect);
}

TEST_F(EditWindowModes, SavedTangentCirclesReturnToSelect)
{
    SetMode(ToolMode_TangentCircle);
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    // A release alone does not end the mode; the newest history entry has to say that the circles
    // were saved.
    EXPECT_EQ(edit->ToolMode(), ToolMode_TangentCircle);
    UndoManager::Instance().Push(new NamedStep(QStringLiteral("Save Tangent Circles")));
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 20));
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select);

    // Also after a key the tool consumed.
    SetMode(ToolMode_TangentCircle);
    // Pushed after the mode is set again, so that it is the newest entry when the key comes up.
    UndoManager::Instance().Push(new NamedStep(QStringLiteral("Save Tangent Circles")));
    tool->consumedKeys = { Qt::Key_Return };
    // Only the release is sent, so it is the key's release, consumed by the tool, that makes the
    // view look at the history.
    SendKey(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(edit->ToolMode(), ToolMode_Select);
}

} // namespace
