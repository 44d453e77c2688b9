/*
 * Checks the texts and numbers shown around the toolbar: undo and redo labels, the position of the
 * selection, shortcut tooltips and the docking options panel. The first three are tried through
 * functions that take their input as arguments, so those tests share no state. The panel works on
 * the application-wide preferences, which its fixture replaces with its own for the length of a
 * test. Edits made through the panel's widgets are then compared with those preferences and with
 * the number of recorded save events.
 */
#include "mainwindow/ToolbarReadouts.h"
#include "mainwindow/DockOptionsPanel.h"

#include "app/Preferences.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/tests/EventRecorder.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A step that changes nothing when undone or redone, since the test is about the name that ends up
// in the label.
class NamedStep : public UndoNode
{
public:
    explicit NamedStep(QString name)
        : name(std::move(name))
    {
    }
    QString DisplayName() const override { return name; }
    void Undo() override { }
    void Redo() override { }
    QString name;
};

// A missing history reads the same as an empty one: plain labels, both disabled. One step then
// moves from the undo side to the redo side, and its name goes with it.
TEST(ToolbarReadouts, UndoAndRedoTextsNameTheNextStep)
{
    const UndoRedoTexts none = UndoRedoActionTexts(nullptr);
    EXPECT_EQ(none.undo, QStringLiteral("Undo"));
    EXPECT_FALSE(none.canUndo);
    EXPECT_EQ(none.redo, QStringLiteral("Redo"));
    EXPECT_FALSE(none.canRedo);

    UndoManager history;
    EXPECT_EQ(UndoRedoActionTexts(&history).undo, QStringLiteral("Undo"));
    history.Push(new NamedStep(QStringLiteral("Weld")));
    UndoRedoTexts t = UndoRedoActionTexts(&history);
    EXPECT_EQ(t.undo, QStringLiteral("Undo Weld"));
    EXPECT_TRUE(t.canUndo);
    EXPECT_EQ(t.redo, QStringLiteral("Redo"));
    EXPECT_FALSE(t.canRedo);
    history.Undo();
    t = UndoRedoActionTexts(&history);
    EXPECT_EQ(t.undo, QStringLiteral("Undo"));
    EXPECT_FALSE(t.canUndo);
    EXPECT_EQ(t.redo, QStringLiteral("Redo Weld"));
    EXPECT_TRUE(t.canRedo);
}

// The anchor is a column h (0 left, 1 centre, 2 right) and a row v (0 top, 1 centre, 2 bottom),
// with y growing upwards, so the top is 80. A mirror swaps the outer columns or rows: h = 0 under
// mirror X reads 50 instead of 10, and v = 0 under mirror Y reads 20 instead of 80. The centre
// stays put.
TEST(ToolbarReadouts, ThePositionIsTheMirroredAnchorLessTheOrigin)
{
    // Bounds from (10, 20) to (50, 80).
    const Rect2 bounds = Rect2::FromCoords(10, 20, 50, 80);
    struct Case
    {
        const char* what;
        int h, v;
        bool mirrorX, mirrorY;
        Point2 expected;
    };
    const Case cases[] = {
        { "left bottom", 0, 2, false, false, { 10, 20 } },
        { "centre", 1, 1, false, false, { 30, 50 } },
        { "right top", 2, 0, false, false, { 50, 80 } },
        { "left under mirror X reads the right edge", 0, 2, true, false, { 50, 20 } },
        { "centre under both mirrors", 1, 1, true, true, { 30, 50 } },
        { "left top under mirror Y reads the bottom", 0, 0, false, true, { 10, 20 } },
        { "right bottom under both", 2, 2, true, true, { 10, 80 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preferences prefs;
        prefs.mirrorX = c.mirrorX;
        prefs.mirrorY = c.mirrorY;
        const SelectionReadout r = SelectionReadoutOf(bounds, c.h, c.v, &prefs, Point2());
        EXPECT_FLOAT_EQ(r.position.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.position.y, c.expected.y);
        // Size and scale must come out the same for each anchor and mirror: 50 - 10 = 40 wide, 80
        // - 20 = 60 high.
        EXPECT_FLOAT_EQ(r.size.x, 40);
        EXPECT_FLOAT_EQ(r.size.y, 60);
        EXPECT_FLOAT_EQ(r.scale.x, 100);
        EXPECT_FLOAT_EQ(r.scale.y, 100);
    }
    // Null preferences count as no mirroring. The origin is subtracted from the anchor: 10 - 5 = 5
    // and 20 - 100 = -80, so a selection below the origin reads as negative.
    const SelectionReadout fromOrigin = SelectionReadoutOf(bounds, 0, 2, nullptr, Point2(5, 100));
    EXPECT_FLOAT_EQ(fromOrigin.position.x, 5);
    EXPECT_FLOAT_EQ(fromOrigin.position.y, -80);
}

// The function may be called again and again on one widget, so it has to recognise the suffix it
// added earlier. Without a shortcut the text is left as it is.
TEST(ToolbarReadouts, ShortcutTooltipsDoNotNest)
{
    QPushButton start;
    start.setToolTip(QStringLiteral("Start the job"));
    QAction action;
    ApplyShortcutToolTip(&start, &action);
    EXPECT_EQ(start.toolTip(), QStringLiteral("Start the job"));
    action.setShortcut(QKeySequence(QStringLiteral("Alt+S")));
    ApplyShortcutToolTip(&start, &action);
    // Built from the native text because the spelling of a shortcut differs between platforms.
    const QString once = QStringLiteral("Start the job (")
        + action.shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
    EXPECT_EQ(start.toolTip(), once);
    ApplyShortcutToolTip(&start, &action);
    EXPECT_EQ(start.toolTip(), once);
    // Removing the shortcut must also remove the suffix and bring back the text set at the start.
    action.setShortcut(QKeySequence());
    ApplyShortcutToolTip(&start, &action);
    EXPECT_EQ(start.toolTip(), QStringLiteral("Start the job"));
}

// The docking options over their own preferences, the events recorded.
struct DockOptions : EventRecorderTest
{
    // The preferences are swapped before the panel reads them. The recorder is emptied last, so
    // events from filling and showing the panel are not counted as saves.
    void SetUp() override
    {
        EventRecorderTest::SetUp();
        saved = theApp.preferences;
        theApp.preferences = &prefs;
        prefs.DockPadding = 2.0f;
        prefs.DockEdgeBuffer = 1.0f;
        prefs.DockMoveAsGroup = false;
        prefs.DockLockInner = true;
        panel.syncFromPreferences();
        panel.show();
        recorder.received.clear();
    }
    void TearDown() override
    {
        // prefs is a member of this fixture, so the application must stop pointing at it before
        // the fixture is destroyed.
        theApp.preferences = saved;
        EventRecorderTest::TearDown();
    }
    int saves() const { return int(recorder.types().count(LE_SAVE_PREFS)); }
    // Selecting the old text first makes the first key replace it. The keys arrive one by one, so
    // the field passes through each partial text: "3.5" is seen as "3", "3." and "3.5".
    void Type(QNumEntry* field, const QString& text)
    {
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // Declared before the panel and therefore destroyed after it.
    Preferences prefs;
    Preferences* saved = nullptr;
    DockOptionsPanel panel;
};

TEST_F(DockOptions, TheWidgetsShowThePreferencesWithoutStoringThem)
{
    EXPECT_FALSE(panel.moveAsGroupBox()->isChecked());
    EXPECT_TRUE(panel.lockInnerBox()->isChecked());
    EXPECT_FLOAT_EQ(panel.paddingField()->value(UnitMillimetres, false), 2.0f);
    EXPECT_FLOAT_EQ(panel.edgeBufferField()->value(UnitMillimetres, false), 1.0f);
    // 2 mm is 0.0787 inch; the field may round that for display, hence the 0.02 mm tolerance
    // below. The stored value must stay exactly 2, so a change of units does not write the rounded
    // number back.
    panel.setInches(true);
    EXPECT_EQ(panel.paddingField()->unitMode(), UnitInches);
    EXPECT_NEAR(panel.paddingField()->value(UnitMillimetres, false), 2.0f, 0.02f);
    EXPECT_FLOAT_EQ(prefs.DockPadding, 2.0f);
    EXPECT_EQ(saves(), 0);
}

TEST_F(DockOptions, TheCheckBoxesStoreAndSave)
{
    QTest::mouseClick(panel.moveAsGroupBox(), Qt::LeftButton);
    EXPECT_TRUE(prefs.DockMoveAsGroup);
    QTest::mouseClick(panel.lockInnerBox(), Qt::LeftButton);
    EXPECT_FALSE(prefs.DockLockInner);
    // One save for each click, and none for anything else.
    EXPECT_EQ(saves(), 2);
}

// A typed value counts as a change from a thousandth upwards: 2.0005 differs from the stored 2 by
// 0.0005 and is dropped, while 2.002 differs by 0.002 and is stored. The partial texts "2", "2.0"
// and "2.00" equal the stored value, so they cause no save either.
TEST_F(DockOptions, TypedPaddingBelowAThousandthIsNotStored)
{
    Type(panel.paddingField(), QStringLiteral("2.0005"));
    EXPECT_FLOAT_EQ(prefs.DockPadding, 2.0f);
    EXPECT_EQ(saves(), 0);
    // Finishing the edit shows the stored value again.
    QTest::keyClick(panel.paddingField()->lineEdit(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(prefs.DockPadding, 2.0f);
    EXPECT_EQ(panel.paddingField()->lineEdit()->text().left(3), QStringLiteral("2.0"));
    EXPECT_EQ(saves(), 0);

    Type(panel.edgeBufferField(), QStringLiteral("3.5"));
    EXPECT_FLOAT_EQ(prefs.DockEdgeBuffer, 3.5f);
    // At least one, not exactly one, because the partial "3" on the way to "3.5" is already a
    // change and may be saved too.
    EXPECT_GE(saves(), 1);
    Type(panel.paddingField(), QStringLiteral("2.002"));
    EXPECT_NEAR(prefs.DockPadding, 2.002f, 1e-5f);
}

} // namespace
