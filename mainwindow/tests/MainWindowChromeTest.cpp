/*
 * Checks what the main window shows and does around the drawing: title, units, layer palette,
 * icons, languages, fonts, placement and restarts. The rule tests feed tables to free functions;
 * the others build a real MainWindow and read its widgets. Windows, undo steps, palette colours
 * and styles go through process-wide objects such as theApp, UndoManager and UiStyle, so a fixture
 * redirects the settings folder and the message boxes before a window is made and puts them back
 * after it is gone. The display tests also replace process starts, delayed tasks, program exit and
 * screens by recorded or described ones.
 */
#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "WindowFixture.h"
#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
#include "app/EnvSettings.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/ProcessStart.h"
#include "app/SettingsPaths.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/HotkeyManager.h"
#include "app/widgets/LayerIcons.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventType.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/CNCJogWidget.h"
#include "mainwindow/ActionIcons.h"
#include "mainwindow/ScreenHash.h"
#include "mainwindow/WindowChromeRules.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "testsupport/ScriptedMessageBoxResponders.h"
#include "undo/UndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// ---- Rules without a window.

struct TitleRow
{
    WindowTitleParts parts;
    const char* title;
};

TEST(WindowChromeRules, WindowTitleParts)
{
    const QString app = QStringLiteral("Quenmark 1.2");
    // Each row gives the parts and the title they must join to. The path /work/sign.final.qnpj
    // yields "sign.final", so only the last suffix is dropped. An empty path gives "<untitled>"
    // when the first flag is true, and no file part at all when it is false.
    const TitleRow rows[] = {
        { { true, "/work/sign.final.qnpj", true, true, "Router A", true, {}, false, app },
            "sign.final * - Router A - Quenmark 1.2" },
        { { true, QString(), false, false, {}, true, {}, false, app }, "<untitled> - Quenmark 1.2" },
        { { true, "/a/b.qnpj", false, false, {}, false, "Shop", true, app },
            "b - Shop (Beginner Mode) - Quenmark 1.2" },
        // The core profile keeps its name out of the title.
        { { false, {}, false, true, "Mill", true, "Core", false, app }, "Mill - Quenmark 1.2" },
        { { false, {}, false, false, {}, true, {}, false, app }, "Quenmark 1.2" },
    };
    for (const TitleRow& row : rows)
        EXPECT_EQ(BuildWindowTitle(row.parts), row.title);
}

// The first six fields are the arguments of ResolveUnitChange in order, the last two its expected
// answer. An empty optional means that no type of that system has been stored yet.
struct UnitRow
{
    int requested;
    int control;
    bool device;
    bool link;
    std::optional<int> lastMetric;
    std::optional<int> lastImperial;
    int type;
    bool linked;
};

TEST(WindowChromeRules, UnitChangesFollowTheLinkAndTheLastUnitsOfEachSystem)
{
    // In these rows 0 and 1 count as metric, 2 and 3 as imperial. With a linked device the stored
    // type of the requested system wins: asked for 3 with 2 stored, the answer is 2. With nothing
    // stored a default steps in, so a request for 1 gives 0.
    const UnitRow rows[] = {
        { 3, 1, true, true, std::nullopt, 2, 2, true }, // the device's last imperial type
        { 3, 1, true, true, std::nullopt, std::nullopt, 3, true },
        { 1, 2, true, true, std::nullopt, std::nullopt, 0, true },
        { 0, 1, true, true, 1, 2, 1, true }, // only the system counts
        { 3, 0, false, false, 0, 2, 3, true }, // no device: linked, no stored types
        { 2, 1, true, false, 1, 3, 2, false }, // unlinked: as asked
        { 2, 2, false, true, std::nullopt, std::nullopt, 2, true },
    };
    for (const UnitRow& row : rows) {
        const UnitChange change = ResolveUnitChange(
            row.requested, row.control, row.device, row.link, row.lastMetric, row.lastImperial);
        EXPECT_EQ(change.type, row.type) << row.requested << " from " << row.control;
        EXPECT_EQ(change.linked, row.linked) << row.requested << " from " << row.control;
    }
    // Each pair is the current type and the one a switch leads to. The metric types 0 and 1 go to
    // 3 and the others, the mixed 4 and 5 included, go to 1, so two switches do not always lead
    // back: 0 goes to 3 and then to 1.
    const int switched[][2] = { { 0, 3 }, { 1, 3 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 } };
    for (const auto& pair : switched)
        EXPECT_EQ(SwitchedUnitType(pair[0]), pair[1]) << pair[0];
}

TEST(WindowChromeRules, ModeIndicatorJoinsTheModes)
{
    EXPECT_EQ(ModeIndicatorText({}), QString());
    EXPECT_EQ(ModeIndicatorText({ "Rotary", "Print and Cut" }), "Enabled Mode(s): Rotary, Print and Cut");
}

// The palette colours outlive a test, so they are reset after each one; without that a replaced
// colour would show up as a wrong default in the next.
class PaletteDocumentTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetPaletteColours(); }
};

TEST_F(PaletteDocumentTest, GoodStringsReplaceTheirColoursOnly)
{
    // The result counts the strings that were taken. A bad entry still uses up its place: the
    // fourth string sets colour 3, not colour 1. Hex digits are read in either case and with or
    // without the 0x prefix.
    EXPECT_EQ(ApplyPaletteDocument(R"(["FF0000", 5, "zz", "0x00ff00"])"), 2);
    EXPECT_EQ(PaletteColour(0), QColor(255, 0, 0));
    EXPECT_EQ(PaletteColour(1), DefaultPaletteColour(1));
    EXPECT_EQ(PaletteColour(2), DefaultPaletteColour(2));
    EXPECT_EQ(PaletteColour(3), QColor(0, 255, 0));
    for (int i = 4; i < PaletteColorCount; ++i)
        EXPECT_EQ(PaletteColour(i), DefaultPaletteColour(i)) << i;
}

TEST_F(PaletteDocumentTest, DocumentsOfTheWrongShapeChangeNothing)
{
    // 33 valid strings are one more than the palette's 32 entries, which tests that a list too
    // long is refused as a whole and not cut to length.
    QStringList strings;
    for (int i = 0; i < 33; ++i)
        strings << QStringLiteral("\"123456\"");
    const QByteArray tooLong = "[" + strings.join(',').toLatin1() + "]";
    for (const QByteArray& document : { tooLong, QByteArray("[]"), QByteArray("{\"0\": \"FF0000\"}"),
             QByteArray("not json"), QByteArray("[\"FF0000\", \"1FFFFFFFF\", \"ff00zz\", \"\"]") }) {
        ApplyPaletteDocument(document);
        // The loop starts at 1 because the last document opens with a good string, which may
        // replace colour 0; its three bad strings must leave their colours alone. Nothing is reset
        // between the documents, so a change made by an earlier one would still be seen later.
        for (int i = 1; i < PaletteColorCount; ++i)
            ASSERT_EQ(PaletteColour(i), DefaultPaletteColour(i)) << document.toStdString() << " " << i;
    }
}

// ---- The window.

class LaserEventTypes : public QObject
{
public:
    // Notes just these three types, so paint and layout events do not disturb the exact lists the
    // tests compare. Returning false lets the event go on to the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const int type = event->type();
        if (type == LE_REDRAW || type == LE_CONTROL_UNITS_CHANGED || type == LE_TOOL_SETTINGS_CHANGED)
            types << type;
        return false;
    }
    QList<int> types;
};

class MainWindowChromeTest : public ::testing::Test
{
protected:
    // The window is not made here: a test first puts its files into the settings folder and then
    // calls Open(), since the window reads them while it is being built. The unit types are
    // remembered because the tests change them in theApp.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        designUnits = theApp.designUnits.type;
        controlUnits = theApp.controlUnits.type;
    }

    void TearDown() override
    {
        // The window goes first, while the message box responder and the settings folder it may
        // still use are in place.
        window.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        ResetPaletteColours();
        theApp.designUnits.SetType(designUnits);
        theApp.controlUnits.SetType(controlUnits);
    }

    void Open() { window = std::make_unique<MainWindow>(); }

    QAction* action(const QString& name) const { return window->findChild<QAction*>(name); }

    // Returns a list and not one index, so that no checked button or two at once fail a comparison
    // with a single expected index.
    QList<int> checkedPaletteButtons() const
    {
        QList<int> checked;
        for (int i = 0; i < window->Design().Palette().Actions().size(); ++i)
            if (window->Design().Palette().Actions()[i]->isChecked()) checked << i;
        return checked;
    }

    // Adds a closed 10 by 10 square on the given layer. The modulo joins vertex 3 back to vertex
    // 0. The shape is handed to the project, and the tests use the returned pointer without
    // deleting it.
    PathShape* AddRectangle(int layer)
    {
        auto* p = new PathShape;
        p->AddVert(Point2 { 0, 0 });
        p->AddVert(Point2 { 10, 0 });
        p->AddVert(Point2 { 10, 10 });
        p->AddVert(Point2 { 0, 10 });
        for (int i = 0; i < 4; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % 4);
        p->SetLayer(theApp.layers.value(layer));
        window->project()->AddShape(p, true);
        return p;
    }

    // Counts by walking the linked list from its head. The tests compare the count with one taken
    // just before the action, because the manager is shared and may already hold steps.
    int undoSteps() const
    {
        int n = 0;
        for (MinNode* node = UndoManager::Instance().undoList.head; node; node = node->next)
            ++n;
        return n;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    int designUnits = 0;
    int controlUnits = 0;
};

TEST_F(MainWindowChromeTest, TheFormsSettingsIconsAndInitialStates)
{
    Open();
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->size(), QSize(1745, 830));
    EXPECT_TRUE(window->acceptDrops());
    const QString sheet = window->styleSheet();
    const QStringList order
        = { "QCheckBox::indicator {", ":checked {", ":unchecked {", ":checked:hover", ":unchecked:hover",
              ":checked:pressed", ":unchecked:pressed", ":checked:disabled", ":unchecked:disabled" };
    // Each search starts at the previous hit, so the order of the rules is tested along with their
    // presence. Order counts because among equally specific style sheet rules Qt applies the later
    // one: the disabled look has to come after the hover and pressed looks. A missing rule gives
    // -1 and fails the check.
    qsizetype at = 0;
    for (const QString& rule : order) {
        const qsizetype next = sheet.indexOf(rule, at);
        EXPECT_GE(next, at) << rule.toStdString();
        at = next;
    }
    EXPECT_EQ(window->findChild<QToolBar*>("tbCutPalette")->iconSize(), QSize(18, 18));
    EXPECT_EQ(window->findChild<QToolBar*>("tbText")->iconSize(), QSize(20, 20));
    EXPECT_EQ(window->findChild<QToolBar*>("tbDocking")->allowedAreas(),
        Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto* top = window->findChild<QDockWidget*>("dwTop");
    auto* bottom = window->findChild<QDockWidget*>("dwBottom");
    EXPECT_EQ(top->minimumSize(), QSize(349, 302));
    EXPECT_EQ(bottom->minimumSize(), QSize(397, 180));
    EXPECT_EQ(window->dockWidgetArea(top), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(bottom), Qt::RightDockWidgetArea);
    for (const char* name : { "tbPages", "btnAddPage", "btnDuplicatePage", "btnRemovePage", "btnPageSetup",
             "ewEdit", "operationsView", "listOperations", "simulationPreview" })
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;

    // Drawing tools show a second picture while they are checked.
    for (const char* name : { "actionRectangle", "actionEditNodes", "actionOffset", "actionLock_Aspect" }) {
        // For an icon without a picture of its own for the On state, Qt returns the Off one, and
        // the two images would then be equal.
        const QIcon icon = action(name)->icon();
        const QImage off = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage();
        EXPECT_FALSE(off.isNull()) << name;
        EXPECT_NE(off, on) << name;
    }
    // Every action with an icon file has its picture in the resources.
    int withIcon = 0;
    for (QAction* a : window->findChildren<QAction*>()) {
        // An action without an icon is passed over. An icon made from a file name is not null even
        // when the file is missing, so it takes a rendered pixmap to tell whether the picture is
        // there.
        if (a->icon().isNull()) continue;
        ++withIcon;
        EXPECT_FALSE(a->icon().pixmap(QSize(24, 24)).isNull()) << a->objectName().toStdString();
    }
    EXPECT_GT(withIcon, 150);
    // Actions naming one file share one icon.
    EXPECT_EQ(action("action_Save")->icon().cacheKey(), action("actionSave_cut_file")->icon().cacheKey());
    EXPECT_EQ(action("actionCopy")->icon().cacheKey(), action("actionDuplicate")->icon().cacheKey());

    for (const char* name : { "actionCopy", "actionCut", "actionPaste" })
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("actionLock_Aspect")->isChecked());
    for (const char* name :
        { "actionCapture_Camera_Image", "actionCamera_Chooser", "actionSave_Processed_Bitmap" })
        EXPECT_FALSE(action(name)->isVisible()) << name;

    // The window is shown only when this variable names a folder; the checks above run on a window
    // that has not been shown.
    const QByteArray shots = qgetenv("QM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/MainWindow.png"));
    }
}

TEST_F(MainWindowChromeTest, APaletteSlotRunsOncePerTrigger)
{
    Open();
    PathShape* shape = AddRectangle(0);
    window->SetSelection({ shape });
    const int before = undoSteps();
    // If the slot were connected twice, one trigger would run it twice. Counting the steps shows
    // that, while the layer alone would come out as 5 either way.
    action("actionCut_5")->trigger();
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(shape->GetLayer()->index, 5);
}

TEST_F(MainWindowChromeTest, TheTitleFollowsTheProjectAndTheDevice)
{
    Open();
    UserDeviceDef device;
    device.DisplayName = QStringLiteral("Router A");
    theApp.currentDevice = &device;
    // The path is used for its name only; no such file has to exist. The device is set straight
    // into theApp, so the title has to be refreshed by hand.
    window->project()->fileName = QStringLiteral("/tmp/sign.final.qnpj");
    window->project()->modified = true;
    window->UpdateWindowTitle();
    // ProgramTitle can be empty in a test program, and the expected title then ends in the plain
    // name.
    const QString app = ProgramTitle.isEmpty() ? QStringLiteral("Quenmark") : ProgramTitle;
    EXPECT_EQ(window->windowTitle(), "sign.final * - Router A - " + app);
}

// The tools' messages go to the status label the tick also writes.
TEST_F(MainWindowChromeTest, ToolMessagesGoToTheStatusLabel)
{
    Open();
    QLabel* label = window->StatusWidgets().StatusLabel();
    ASSERT_EQ(label, window->findChild<QLabel*>("statusLabel"));
    window->ShowHighlitMessage(QStringLiteral("Click to place"), true);
    EXPECT_EQ(label->text(), "Click to place");
    EXPECT_TRUE(window->HighlitMessageShown());
    window->ClearHighlitMessage_Slot();
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_FALSE(window->HighlitMessageShown());
}

TEST_F(MainWindowChromeTest, TheModeIndicatorShowsPrintAndCut)
{
    Open();
    auto* modes = window->findChild<QLabel*>("modeIndicator");
    Protocol_GCode_Custom protocol(0);
    theApp.protocol = &protocol;
    // The mode depends on a checked action and on a protocol being present. Further down the
    // protocol is taken away while the action stays checked, and that alone must empty the label.
    action("actionAlign_Output_to_Targets")->setChecked(true);
    window->UpdateModeIndicators();
    EXPECT_EQ(modes->text(), "Enabled Mode(s): Print and Cut");
    // The Print and Cut action itself must change to its On picture. The comparison is by pixels,
    // since the icon in the action need not be the same QIcon object.
    const QImage on = QIcon(":/res/icons/print_and_cut-on.png").pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(action("actionPrint_and_Cut")->icon().pixmap(QSize(24, 24)).toImage(), on);

    theApp.protocol = nullptr;
    window->UpdateModeIndicators();
    EXPECT_TRUE(modes->text().isEmpty());
}

TEST_F(MainWindowChromeTest, LinkedUnitsSwitchBothAndTakeTheDevicesLastImperialType)
{
    Open();
    UserDeviceDef device;
    device.Settings.insert("LastControlUnits_Imperial", 2);
    theApp.currentDevice = &device;
    theApp.controlUnits.SetType(1);
    LaserEventTypes events;
    window->installEventFilter(&events);
    // last() relies on the order in which the buttons were added to the container. The click asks
    // for an imperial type and the device has 2 stored as its last one, so both the drawing and
    // the control panel go from there to 2.
    window->findChild<QWidget*>("UnitsContainer")->findChildren<QAbstractButton*>().last()->click();
    EXPECT_EQ(theApp.designUnits.type, 2);
    EXPECT_EQ(theApp.controlUnits.type, 2);
    // The list is read right after the click, with no turn of the event loop between, so the
    // window must receive the events directly and in this order.
    EXPECT_EQ(events.types, (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
    EXPECT_EQ(device.Settings.value("ControlUnits").toInt(), 2);
    window->removeEventFilter(&events);
}

TEST_F(MainWindowChromeTest, UnlinkedUnitsLeaveTheControlPanelAlone)
{
    Open();
    UserDeviceDef device;
    device.Settings.insert("LinkDesignAndControlUnits", false);
    theApp.currentDevice = &device;
    theApp.controlUnits.SetType(1);
    LaserEventTypes events;
    window->installEventFilter(&events);
    window->SetUnits(3);
    EXPECT_EQ(theApp.designUnits.type, 3);
    EXPECT_EQ(theApp.controlUnits.type, 1);
    // Without the link the control units stay at 1 and no tool settings event follows. The control
    // units event is still sent, although that type did not change.
    EXPECT_EQ(events.types, (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_REDRAW }));
    window->removeEventFilter(&events);

    // Stored mixed units switch back to metric.
    theApp.currentDevice = nullptr;
    // Type 4 switches to 1, as in the table of SwitchedUnitType. The device is removed first, so
    // that neither its link setting nor its stored types take part.
    theApp.preferences->units = 4;
    window->SwitchUnits();
    EXPECT_EQ(theApp.designUnits.type, 1);
}

// ---- The palette and the assignment to layers.

TEST_F(MainWindowChromeTest, ThePaletteShowsTheLayersInTheirColoursFromPaletteJson)
{
    // The file has to be written and closed before Open(), because the window loads the palette
    // while it is built. The entries at index 1 and 2 are bad and leave the default colours there.
    QFile file(settings.filePath("palette.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(["FF0000", 5, "zz", "0x00ff00"])");
    file.close();
    Open();
    const QList<QAction*>& actions = window->Design().Palette().Actions();
    ASSERT_EQ(actions.size(), 32);
    EXPECT_EQ(actions[0]->text(), "C00");
    EXPECT_EQ(actions[29]->text(), "C29");
    EXPECT_EQ(actions[30]->text(), "T1");
    EXPECT_EQ(actions[31]->text(), "T2");
    EXPECT_EQ(theApp.layers.size(), 32);
    EXPECT_EQ(theApp.layers[0]->colour, QColor(255, 0, 0));
    EXPECT_EQ(theApp.layers[3]->colour, QColor(0, 255, 0));
    EXPECT_EQ(theApp.layers[31]->type, 2);
    // One index of each kind: 0 and 3 were replaced by the file, 1 kept its default after a bad
    // entry, and 30 is a tool layer.
    for (int i : { 0, 1, 3, 30 }) {
        // Inside the swatch's border and above its label.
        const QImage swatch = actions[i]->icon().pixmap(QSize(36, 36)).toImage();
        EXPECT_EQ(swatch.pixelColor(5, 5).rgb(), PaletteColour(i).rgb()) << i;
        ASSERT_NE(window->PaletteButton(i), nullptr);
        EXPECT_EQ(window->PaletteButton(i)->defaultAction(), actions[i]);
    }
    // An index just past either end must give a null pointer and not reach outside the list.
    EXPECT_EQ(window->PaletteButton(32), nullptr);
    EXPECT_EQ(window->PaletteButton(-1), nullptr);
}

TEST_F(MainWindowChromeTest, AClickMovesTheUnlockedSelectionInOneStep)
{
    Open();
    PathShape* a = AddRectangle(0);
    PathShape* b = AddRectangle(1);
    PathShape* locked = AddRectangle(1);
    // The locked shape takes part in the selection, so the test shows that it is skipped without
    // stopping the move of the other two.
    locked->SetFlag(Shape::Locked, true);
    window->SetSelection({ a, b, locked });
    const int before = undoSteps();
    action("actionCut_7")->trigger();
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(a->GetLayer()->index, 7);
    EXPECT_EQ(b->GetLayer()->index, 7);
    EXPECT_EQ(locked->GetLayer()->index, 1);
    EXPECT_EQ(theApp.currentLayerIndex, 7);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 7 });

    // One undo brings back the layers of both shapes and the current layer with its button, so all
    // of that has to be in the same step.
    UndoManager::Instance().Undo();
    EXPECT_EQ(a->GetLayer()->index, 0);
    EXPECT_EQ(b->GetLayer()->index, 1);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });

    // Nothing selected: only the current layer changes, as a step.
    window->SetSelection({});
    action("actionCut_9")->trigger();
    EXPECT_EQ(theApp.currentLayerIndex, 9);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 9 });
    // The undo above took the count back to its old value, so this one new step makes it one more
    // again.
    EXPECT_EQ(undoSteps(), before + 1);
    // The current layer again only re-checks its button.
    action("actionCut_9")->trigger();
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 9 });
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(MainWindowChromeTest, ToolLayersAskOnceAboutTabs)
{
    Open();
    PathShape* a = AddRectangle(2);
    PathShape* b = AddRectangle(2);
    // Each shape gets a tab at (5, 0), the middle of the edge from (0, 0) to (10, 0). Two shapes
    // with tabs must still lead to a single question.
    for (PathShape* shape : { a, b })
        shape->SetTabs({ Point2 { 5, 0 } }, true);
    // Makes sure of the precondition: without tabs there would be no question, and the count below
    // would fail for another reason.
    ASSERT_FALSE(a->GetTabs(false).isEmpty());
    window->SetSelection({ a, b });

    answers.reply = 1; // No
    action("actionToolCut_1")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Switch to Tool layer");
    // The default button is "&No", so pressing Enter leaves the shapes on their layer.
    EXPECT_EQ(answers.requests[0].buttons[answers.requests[0].defaultIndex], "&No");
    EXPECT_EQ(a->GetLayer()->index, 2);
    // The trigger went to the tool layer's button, so after a refusal the check has to be returned
    // to the current layer, which is still 0.
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });

    answers.reply = 0; // Yes
    action("actionToolCut_1")->trigger();
    EXPECT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(a->GetLayer()->index, 30);
    EXPECT_EQ(b->GetLayer()->index, 30);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 30 });

    // Cut layers never ask.
    action("actionCut_4")->trigger();
    EXPECT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(a->GetLayer()->index, 4);
}

TEST_F(MainWindowChromeTest, ShapesWithOperationsAndBitmapsStayOffToolLayers)
{
    Open();
    PathShape* shape = AddRectangle(3);
    // The shape has tabs as well as an operation, yet just one message appears: the operation
    // rules the move out before the question about tabs comes up.
    shape->SetTabs({ Point2 { 5, 0 } }, true);
    auto* operation = new CutSetting;
    // The operation is handed to the registry and not deleted here. The assignment to it is what
    // makes the shape unfit for a tool layer.
    theApp.cutRegistry->AddCut(operation);
    theApp.cutRegistry->AssignShape(shape, operation);
    window->SetSelection({ shape });
    action("actionToolCut_2")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests[0].text,
        "One of the selected shapes is assigned to an Operation and cannot be added to a Tool layer.");
    EXPECT_EQ(shape->GetLayer()->index, 3);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });

    auto* bitmap = new BitmapShape;
    bitmap->SetLayer(theApp.layers.value(3));
    window->project()->AddShape(bitmap, true);
    PathShape* plain = AddRectangle(3);
    window->SetSelection({ bitmap, plain });
    // A bitmap in the selection stops the whole move without a message: the count of requests
    // stays at 1, no step is added, and even the plain shape beside the bitmap keeps its layer.
    const int before = undoSteps();
    action("actionToolCut_1")->trigger();
    EXPECT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(plain->GetLayer()->index, 3);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });
}

} // namespace

// The pictures of the window's actions, menus and tool bars.
namespace {

const QString Drawings = QStringLiteral(QM_WINDOW_ICON_DRAWINGS);

QString resourceOf(const QString& drawing)
{
    return drawing == QLatin1String("lensClean") ? QStringLiteral(":/res/rureredi/lensClean.png")
                                                 : QStringLiteral(":/res/icons/%1.png").arg(drawing);
}

// The pictures of the window's resources that are not this folder's drawings:
// the padlocks are drawn with the import windows' icons, the switch pictures
// belong to the style sheet's switches.
bool drawnElsewhere(const QString& name)
{
    return name.startsWith(QLatin1String("padlock-")) || name.startsWith(QLatin1String("switch-"));
}

// True as soon as one pixel is more than half opaque. A null image has no rows to walk, so it
// counts as empty, which covers icons that could not be rendered.
bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) return true;
    return false;
}

// Uses the pixels of the 24-pixel picture as a hash key. Converting to one format first makes
// equal pictures give equal bytes, and with four bytes a pixel there is no padding at the row ends
// to differ. Only the Off state is looked at, so icons that differ just in their On picture share
// a key.
QByteArray pictureKey(const QIcon& icon)
{
    const QImage image
        = icon.pixmap(24, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

} // namespace

// Every picture the window's resources hold is one of our drawings, rendered as
// it is drawn now, in the reference colours the icon engine replaces.
TEST(WindowIconDrawings, EveryResourcePictureIsItsCurrentDrawingInReferenceColours)
{
    QFile qrc(QStringLiteral(QM_WINDOW_QRC));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    // The resource list is read as text, so the pictures to check are the ones the build packs in,
    // and a new entry is covered without a change here. The second capture is the name without its
    // suffix.
    const QString listed = QString::fromUtf8(qrc.readAll());
    static const QRegularExpression picture(
        QStringLiteral("<file>res/(icons|rureredi)/([^<]+)\\.png</file>"));
    int pictures = 0;
    for (auto match = picture.globalMatch(listed); match.hasNext();) {
        const QString name = match.next().captured(2);
        if (drawnElsewhere(name)) continue;
        ++pictures;
        SCOPED_TRACE(name.toStdString());
        const QString drawing = Drawings + QLatin1Char('/') + name + QLatin1String(".svg");
        ASSERT_TRUE(QFile::exists(drawing)) << "a picture without a drawing";

        // ARGB32 keeps the colours apart from the alpha. In a premultiplied format,
        // half-transparent cyan would read as a darker colour and fail the ink check below.
        const QImage stored = QImage(resourceOf(name)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(stored.size(), QSize(96, 96));
        QImageReader reader(drawing);
        // The size is set before reading, so the drawing is rendered at 96 by 96 and not enlarged
        // or reduced as pixels afterwards.
        reader.setScaledSize(stored.size());
        const QImage drawn = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(drawn.isNull()) << reader.errorString().toStdString();

        long difference = 0;
        for (int y = 0; y < stored.height(); ++y) {
            for (int x = 0; x < stored.width(); ++x) {
                const QRgb a = stored.pixel(x, y);
                difference += std::abs(qAlpha(a) - qAlpha(drawn.pixel(x, y)));
                // Faint edge pixels lose their colour to rounding; the engine matches with a tolerance too.
                if (qAlpha(a) < 96) continue;
                // Black ink or the cyan of an "On" picture, nothing else.
                const bool black = qRed(a) < 8 && qGreen(a) < 8 && qBlue(a) < 8;
                // The cyan is #00E1FF, that is 0, 225, 255, with a small tolerance on each
                // channel: green may lie from 218 to 232.
                const bool cyan = qRed(a) < 8 && std::abs(qGreen(a) - 225) < 8 && qBlue(a) > 247;
                ASSERT_TRUE(black || cyan) << "pixel " << x << "," << y << " is " << std::hex << a;
            }
        }
        // Renderers differ only in their anti-aliasing; a stale or foreign picture differs in shape.
        EXPECT_LT(difference / double(stored.width() * stored.height()), 6.0);
    }
    // A pattern that no longer matched the resource list would leave the loop with nothing to
    // check; the count keeps that from passing.
    EXPECT_GT(pictures, 120);
}

TEST(WindowIconDrawings, OnPicturesAreTheirOffDrawingInTheHighlightColour)
{
    // Picks the On drawings by name. The match minds the case, so a name with a small "-c" in it
    // is not taken for one.
    const QStringList drawings = QDir(Drawings).entryList(
        { QStringLiteral("*-C*.svg"), QStringLiteral("*Color.svg") }, QDir::Files | QDir::CaseSensitive);
    ASSERT_FALSE(drawings.isEmpty());
    for (const QString& file : drawings) {
        SCOPED_TRACE(file.toStdString());
        // Derives the Off name by dropping the marker and keeping a size behind it: x-C-128.svg
        // has "-128" as its second group and becomes x-128.svg, while xColor.svg has none and
        // becomes x.svg.
        QString off = file;
        off.replace(
            QRegularExpression(QStringLiteral("(-C(-128)?|Color)\\.svg$")), QStringLiteral("\\2.svg"));
        if (off == QLatin1String("edit-128.svg"))
            continue; // the Off picture of the line tool lives with the shared widgets
        if (off == QLatin1String("eraser-128.svg")) off = QStringLiteral("eraser-2-128.svg");
        QFile onFile(Drawings + QLatin1Char('/') + file);
        QFile offFile(Drawings + QLatin1Char('/') + off);
        ASSERT_TRUE(onFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(offFile.open(QIODevice::ReadOnly)) << off.toStdString();
        // The files are compared as text after the colour is swapped. An On drawing must therefore
        // match its Off drawing byte for byte, layout included, and write the cyan in capitals.
        EXPECT_EQ(onFile.readAll().replace("#00E1FF", "#000000"), offFile.readAll());
    }
}

class WindowIcons : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The themes set this when they are applied; the window is built after.
        savedTheme = QIcon::themeName();
        Core_Theme::applyIconTheme(QPalette(Qt::white));
        ASSERT_EQ(QIcon::themeName(), QLatin1String("breeze"));
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        // The window is destroyed before the old theme name returns, so none of its icons has to
        // follow the change.
        WindowFixture::TearDown();
        QIcon::setThemeName(savedTheme);
    }
    QString savedTheme;
};

TEST_F(WindowIcons, EveryTableEntryNamesAnActionAndAnIconThatExists)
{
    QHash<QString, QString> seen;
    for (const ActionIcons::Entry& entry : ActionIcons::table()) {
        const QString name = QLatin1String(entry.action);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen.insert(name, QLatin1String(entry.icon));
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        const QString icon = QLatin1String(entry.icon);
        // An entry is either a resource path, marked by ":/", or a theme icon name. The first must
        // exist as a file, the second must be known to the current theme.
        if (icon.startsWith(QLatin1String(":/"))) {
            EXPECT_TRUE(QFile::exists(icon));
        } else {
            EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << icon.toStdString();
            // An icon that came from the theme reports its theme name. Equality shows that the
            // action got the theme's icon and did not keep the one from the form.
            EXPECT_EQ(action->icon().name(), icon);
        }
        // A known name or file can still render to nothing, so the picture itself is looked at
        // too.
        EXPECT_TRUE(hasInk(action->icon().pixmap(24).toImage()));
    }
}

TEST_F(WindowIcons, ThemeNameTheThemeLacksKeepsTheFormsPicture)
{
    const QIcon own(QStringLiteral(":/res/icons/weld-128.png"));
    const QIcon kept = ActionIcons::iconFor("no-such-freedesktop-name", own);
    // The same cache key means that the form's icon comes back itself, not a lookalike loaded
    // again. The next check shows the opposite case: a name the theme has wins over the form's
    // icon.
    EXPECT_EQ(kept.cacheKey(), own.cacheKey());
    EXPECT_TRUE(ActionIcons::iconFor("document-save", own).name() == QLatin1String("document-save"));
}

// What a newcomer reads the tool bars by: every command there shows a picture,
// and no two different commands show the same one.
TEST_F(WindowIcons, EveryToolBarCommandAndToolButtonShowsAPictureOfItsOwn)
{
    // Maps the pixels of a picture to the name of the action that showed it last. An absent key
    // gives an empty name, which means that the picture is new.
    QHash<QByteArray, QString> owners;
    int commands = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
            SCOPED_TRACE((bar->objectName() + QLatin1Char('/') + action->objectName()).toStdString());
            ++commands;
            ASSERT_FALSE(action->icon().isNull());
            const QImage picture = action->icon().pixmap(24).toImage();
            EXPECT_TRUE(hasInk(picture));
            const QByteArray key = pictureKey(action->icon());
            const QString owner = owners.value(key);
            // The same name is allowed, because one action may sit on several tool bars.
            EXPECT_TRUE(owner.isEmpty() || owner == action->objectName())
                << "same picture as " << owner.toStdString();
            owners.insert(key, action->objectName());
        }
    }
    // Guards against a loop that found hardly any commands and so had little to fail on.
    EXPECT_GT(commands, 60);

    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        // Qt's own buttons (tool-bar extension, tab scrolling) draw the style's arrows.
        if (button->objectName().startsWith(QLatin1String("qt_")) || button->arrowType() != Qt::NoArrow
            || qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        if (button->toolButtonStyle() == Qt::ToolButtonTextOnly) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
    }
}

// Every command of the window shows a picture, the menus' and the context
// menu's (whose commands are the window's actions, gathered only when it
// opens) as well as the tool bars', and no two different commands show the
// same one. Entries that only open a submenu or name a panel to show or hide
// carry no command of their own.
TEST_F(WindowIcons, EveryActionOfTheWindowShowsAPictureOfItsOwn)
{
    // Qt makes a toggle action for each dock and tool bar. They are collected as pointers, so they
    // are recognised wherever a menu lists them, whatever their names or texts are.
    QSet<QAction*> panelToggles;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        panelToggles.insert(dock->toggleViewAction());
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        panelToggles.insert(bar->toggleViewAction());

    // One command reached from two places: the Tools menu's entry and the
    // operations list's own both run the inlay assistant.
    const auto sameCommand = [](const QString& a, const QString& b) {
        static const QSet<QString> InlayAssistant = { QStringLiteral("actionVCarve_Inlay_Assistant"),
            QStringLiteral("actionVCarveInlay_Assistant") };
        return InlayAssistant.contains(a) && InlayAssistant.contains(b);
    };
    QHash<QByteArray, QString> owners;
    QStringList missing;
    int commands = 0;
    // The window's own actions; the panels' lists and menus are their own.
    QList<QAction*> actions = window->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        actions += menu->actions();
    QSet<QAction*> walked;
    for (QAction* action : actions) {
        // Left out are repeated actions, separators, entries that open a submenu, embedded
        // widgets, panel toggles, and actions with neither a name nor a text, which could not be
        // named in a message.
        if (walked.contains(action) || action->isSeparator() || action->menu()
            || qobject_cast<QWidgetAction*>(action) || panelToggles.contains(action)
            || (action->objectName().isEmpty() && action->text().isEmpty()))
            continue;
        walked.insert(action);
        SCOPED_TRACE((action->objectName() + QLatin1Char(' ') + action->text()).toStdString());
        ++commands;
        if (action->icon().isNull() || !hasInk(action->icon().pixmap(24).toImage())) {
            // Names are gathered instead of failing at once, so one run reports all the commands
            // that lack a picture. An action without a name is listed by its text.
            missing << (action->objectName().isEmpty() ? action->text() : action->objectName());
            continue;
        }
        const QByteArray key = pictureKey(action->icon());
        const QString owner = owners.value(key);
        if (!owner.isEmpty() && owner != action->objectName() && !sameCommand(owner, action->objectName()))
            ADD_FAILURE() << "same picture as " << owner.toStdString();
        owners.insert(key, action->objectName());
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << "no picture: " << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(commands, 200);
}

// The panels' own commands (operations library, layer visibility, the G-code
// list's find) show pictures too, none of them another's.
TEST_F(WindowIcons, PanelCommandsShowPicturesOfTheirOwn)
{
    static const char* const Panels[] = {
        "actionRemoveLibrary",
        "actionDeleteOperation",
        "actionApplyOperation",
        "actionNewFolder",
        "actionRenameFolder",
        "actionUpdateOperation",
        "actionShow_all_layers",
        "actionHide_all_layers",
        "actionInvert_visible_layers",
        "findAction",
        "findNextAction",
        "findPreviousAction",
    };
    QHash<QByteArray, QString> owners;
    for (const char* name : Panels) {
        SCOPED_TRACE(name);
        // findChild searches the whole tree below the window, so the actions are found although
        // they belong to panels. Here a picture may appear once in the list, with no exception for
        // equal names.
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(hasInk(action->icon().pixmap(24).toImage()));
        const QByteArray key = pictureKey(action->icon());
        EXPECT_FALSE(owners.contains(key)) << "same picture as " << owners.value(key).toStdString();
        owners.insert(key, QLatin1String(name));
    }
}

// The Move dock over the machine control.
namespace {

TEST(MainWindowMoveDock, TheWindowMakesTheMachineControlAndItsMoveDock)
{
    // There is no fixture here, so the test redirects the settings folder and the message boxes
    // itself before making the window, and undoes both at the end.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    auto window = std::make_unique<MainWindow>();

    ASSERT_NE(TheMachineControl, nullptr);
    // As a child of the window the machine control is deleted along with it. The check after
    // window.reset() shows that the global pointer is cleared too and not left pointing at the
    // deleted object.
    EXPECT_EQ(TheMachineControl->parent(), window.get());
    auto* dock = window->findChild<CNCControlDock*>(QStringLiteral("Move"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(window->controlDock(), dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->windowTitle(), "Move");
    EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetMovable));
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
    // No device yet: the machine sections wait for one.
    ASSERT_EQ(theApp.currentDevice, nullptr);
    EXPECT_FALSE(dock->controlWidget()->jogWidget()->isEnabled());

    window.reset();
    EXPECT_EQ(TheMachineControl, nullptr);
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}

} // namespace

// The interface language, font size, icon sizes and palette icons, and the
// window's answers to locale and language changes.
namespace {

// Fixture for language, font and icon sizes. It works on a copy of the translation files and a
// locale name of its own, so a test can delete a file or change the locale without touching the
// sources or the system.
class MainWindowLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        ASSERT_TRUE(languages.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        for (const QString& name : QDir(QStringLiteral(QM_TEST_LANGUAGES_DIR)).entryList({ "*.qm" }))
            QFile::copy(QStringLiteral(QM_TEST_LANGUAGES_DIR "/") + name, languages.filePath(name));
    }
    void TearDown() override
    {
        // English is loaded while the window still exists, because translations belong to the
        // application and would otherwise carry over into the next test. The icon step and the
        // base font size are process-wide too and go back to 2 and 7.
        if (window) window->LoadLanguage(QStringLiteral("en"));
        window.reset();
        UiStyle::global().setIconSizeStep(2);
        UiStyle::global().setBaseFontSize(7);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    void Open()
    {
        // The hooks can be set only once the window exists, so the language menu is built again
        // afterwards to list the files of the test's folder. The locale is read from the field at
        // each call, so a test may change it later.
        window = std::make_unique<MainWindow>();
        window->Language().systemLocaleName = [this] { return locale; };
        window->Language().SetTranslationsFolder(languages.path());
        window->BuildLanguageMenu();
    }
    QMenu* Menu(const char* name) const { return window->findChild<QMenu*>(QLatin1String(name)); }
    QString FileMenuTitle() const { return Menu("menu_File")->title(); }
    Preferences& prefs() const { return *theApp.preferences; }

    QTemporaryDir settings;
    QTemporaryDir languages;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    QString locale = QStringLiteral("en_GB");
};

TEST_F(MainWindowLanguageTest, SwitchingTranslatesTheMenusAndKeepsTheUsersShortcuts)
{
    // The user's shortcut has to be on disk before Open(), which loads it. The test then shows
    // that translating the actions does not put the default shortcut back.
    QFile hotkeys(settings.filePath("hotkeys.json"));
    ASSERT_TRUE(hotkeys.open(QIODevice::WriteOnly));
    hotkeys.write(R"({"actionRectangle": "Ctrl+Shift+Q"})");
    hotkeys.close();
    Open();
    EXPECT_EQ(FileMenuTitle(), "&File");
    window->Language().Actions().value("de")->trigger();
    // Qt tells widgets about a new translation through events, so the event loop gets a turn
    // before the titles are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Language().Current(), "de");
    EXPECT_EQ(prefs().Language, "de");
    // Alt+D is a command's hotkey, so the German File menu gives up its mnemonic.
    EXPECT_EQ(FileMenuTitle(), "Datei");
    // The translated title with its mnemonic is kept in a property, since the visible title has
    // lost the ampersand.
    EXPECT_EQ(Menu("menu_File")->property("OldTitle").toString(), "&Datei");
    EXPECT_EQ(window->Documents().RecentProjectsMenu()->title(), "&Letzte Projekte");
    EXPECT_EQ(window->Documents().RecentTemplatesMenu()->title(), "Letzte &Vorlagen");
    EXPECT_EQ(window->findChild<QCheckBox*>("showMoveBox")->text(), "Bewegen  ");
    EXPECT_EQ(window->NumericBar().PositionFields()->findChild<QLabel*>("lblX")->text(), "X-Pos");
    QAction* rectangle = TheHotkeyTable->FindActionByName(QStringLiteral("actionRectangle"));
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->shortcut(), QKeySequence("Ctrl+Shift+Q"));
    // The table is asked both ways, by name and by key, so neither lookup may lag behind the
    // action's own shortcut.
    EXPECT_EQ(TheHotkeyTable->FindAction(QKeySequence("Ctrl+Shift+Q")), rectangle);
}

TEST_F(MainWindowLanguageTest, TheCurrentLanguageReloadsNothingAndAMissingFileFallsBackToEnglish)
{
    Open();
    window->LoadLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    // Without its mnemonic: Alt+D is a command's hotkey.
    ASSERT_EQ(FileMenuTitle(), "Datei");
    // Gone from disk: loading the current code again must not notice.
    QFile::remove(languages.filePath("Quenmark_de.qm"));
    window->LoadLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    EXPECT_EQ(FileMenuTitle(), "Datei");

    window->LoadLanguage(QStringLiteral("fr"));
    QCoreApplication::processEvents();
    // The current code becomes "fr" although the texts are English, while the stored preference
    // keeps "de": a language whose file is missing is not written to the preferences.
    EXPECT_EQ(window->Language().Current(), "fr");
    EXPECT_EQ(FileMenuTitle(), "&File");
    EXPECT_EQ(prefs().Language, "de");
    window->LoadLanguage(QStringLiteral("en"));
    EXPECT_EQ(prefs().Language, "en");
}

TEST_F(MainWindowLanguageTest, LocaleChangesLoadTheLocalesLanguage)
{
    Open();
    const struct
    {
        const char* locale;
        const char* code;
    } rows[] = { { "pt_BR", "pt" }, { "de_DE", "de" }, { "C", "" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        // English is loaded before each row, so a row cannot pass on the language the row before
        // it left behind.
        window->LoadLanguage(QStringLiteral("en"));
        locale = QLatin1String(row.locale);
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers the event before it returns, so the result can be read at once. The
        // country is dropped, pt_BR giving "pt", and the locale "C" leaves the code empty.
        QApplication::sendEvent(window.get(), &change);
        EXPECT_EQ(window->Language().Current(), QLatin1String(row.code));
    }
}

TEST_F(MainWindowLanguageTest, FontSizesFollowThePreferenceOrTheMeasuredBase)
{
    Open();
    prefs().envHighDpiScaling = false;
    // With scaling off, 12 is taken as 12 pixels for widgets and the status bar, and menus get one
    // pixel more.
    window->ApplyFontScale(12);
    EXPECT_TRUE(window->styleSheet().contains("QWidget { font-size: 12px; }"));
    EXPECT_TRUE(window->styleSheet().contains("QStatusBar { font-size: 12px; }"));
    EXPECT_TRUE(window->styleSheet().contains("QMenu { font-size: 13px; }"));
    EXPECT_FLOAT_EQ(UiStyle::global().baseFontSize(), 12);

    const float base = window->Language().BaseFontPixelSize();
    ASSERT_GT(base, 0);
    // 7 is not used as a size of its own: it gives the size measured from the application, but no
    // less than 6.
    window->ApplyFontScale(7);
    EXPECT_FLOAT_EQ(UiStyle::global().baseFontSize(), qMax(6.0f, base));

    // Measured once: a bigger application font later changes nothing.
    const QFont saved = QApplication::font();
    QFont bigger = saved;
    // At least 8 pixels above the base, so a second measurement could not give the old value by
    // chance. The application font is shared by the whole process and is put back at the end.
    bigger.setPixelSize(int(base) + 9);
    QApplication::setFont(bigger);
    prefs().envHighDpiScaling = true;
    // With scaling on, the number is not a pixel size but moves the measured base: 10 gives 4
    // pixels more and -10 gives 4 pixels less.
    window->ApplyFontScale(10);
    EXPECT_FLOAT_EQ(window->Language().BaseFontPixelSize(), base);
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(base + 4)));
    window->ApplyFontScale(-10);
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(base - 4)));
    QApplication::setFont(saved);
    prefs().envHighDpiScaling = false;
}

TEST_F(MainWindowLanguageTest, PaletteIconsAreLabelledWhenTheUserWantsLabels)
{
    Open();
    prefs().ShowPaletteLabels = true;
    window->RefreshCutPaletteIcons();
    ASSERT_EQ(theApp.layerIconsA.size(), Core_Theme::LayerCount);
    ASSERT_EQ(theApp.layerIconsB.size(), Core_Theme::LayerCount);
    QList<QColor> colours;
    const Core_Theme fallback;
    // Without a theme in theApp a default one supplies the colours. It is a named object, so the
    // reference stays valid for the rest of the test.
    const Core_Theme& theme = theApp.theme ? *theApp.theme : fallback;
    for (int i = 0; i < Core_Theme::LayerCount; ++i)
        colours << theme.layerColor(i);
    // The expected icons are drawn with the window's own pixel ratio, so the comparison by pixels
    // also holds on a scaled screen. The samples are an ordinary layer and both tool layers.
    const QList<PaletteIcon> expected = MakePaletteIcons(colours, 30, true, 128, window->devicePixelRatioF());
    for (int i : { 3, 30, 31 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(theApp.layerIconsA.at(i).pixmap(QSize(64, 64)).toImage(),
            expected.at(i).normal.pixmap(QSize(64, 64)).toImage());
    }
    const QImage labelled = theApp.layerIconsA.at(30).pixmap(QSize(64, 64)).toImage();
    prefs().ShowPaletteLabels = false;
    window->RefreshCutPaletteIcons();
    // Shows that the labels really change the picture; the comparison above alone would also hold
    // if the preference had no effect.
    EXPECT_NE(theApp.layerIconsA.at(30).pixmap(QSize(64, 64)).toImage(), labelled);
    // The second set is three to two, for example 48 by 32. Multiplying crosswise avoids integer
    // division, and an icon without sizes fails, since an empty QSize is -1 by -1 and -2 is not
    // -3.
    EXPECT_EQ(theApp.layerIconsB.at(30).availableSizes().value(0).width() * 2,
        theApp.layerIconsB.at(30).availableSizes().value(0).height() * 3);
}

TEST_F(MainWindowLanguageTest, IconSizesFollowTheStep)
{
    Open();
    window->ApplyToolButtonSize(4, false);
    const QSize expected = UiStyle::global().iconSizeForStep(4, false);
    for (const char* name : { "tbMain", "tbTools", "tbCutPalette" })
        EXPECT_EQ(window->findChild<QToolBar*>(QLatin1String(name))->iconSize(), expected) << name;
    // With true as the second argument the tool bars keep the size of step 4, and only the size
    // held by UiStyle goes to step 1.
    window->ApplyToolButtonSize(1, true);
    EXPECT_EQ(window->findChild<QToolBar*>("tbMain")->iconSize(), expected);
    EXPECT_EQ(UiStyle::global().toolbarIconSize(), UiStyle::global().iconSizeForStep(1, false));
}

} // namespace

// The first show's placement, the display scaling checks, the settings
// change prompt and the restarts, on described screens.
namespace {

using ScriptedAnswers = IndexScriptResponder;

// Answers each file dialog with the same list, which is empty until a test fills it, so no dialog
// waits for a user.
class NoFileDialogs : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return chosen; }
    QStringList chosen;
};

// Describes a screen at the origin whose usable area is 40 pixels lower than the whole, as with a
// task bar. A 1920 by 1080 screen leaves 1920 by 1040. The serial number follows from the name, so
// screens with different names also differ there.
ScreenDescription Screen(const QString& name, int width, int height, double ratio = 1.0)
{
    ScreenDescription s;
    s.name = name;
    s.serialNumber = QStringLiteral("SN-") + name;
    s.geometry = QRect(0, 0, width, height);
    s.availableGeometry = QRect(0, 0, width, height - 40);
    s.devicePixelRatio = ratio;
    return s;
}

// Fixture that runs placement and restarts without a real screen, timer, process or exit. The
// hooks read the fields below when they are called, so a test can change the screens or the
// answers after SetUp.
class MainWindowDisplayChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Made here and not as a plain member because it needs the checked folder. It is declared
        // after that folder and reset in TearDown, so it is gone before the folder is removed.
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&files);
        SetProcessStarter([this](const QString& program, const QStringList& arguments) {
            // The program and its arguments go into one list, and the attempt is noted even when
            // startWorks makes it fail.
            started << (QStringList { program } + arguments);
            return startWorks;
        });
        window = std::make_unique<MainWindow>();
        // Delayed work is stored with its delay and does not run by itself. A test checks the
        // delay and then calls the task, so it decides when the work happens.
        window->Startup().scheduleTask = [this](int delay, std::function<void()> task) {
            tasks.push_back({ delay, task });
        };
        window->Startup().exitProgram = [this](int code) { exitCodes << code; };
        window->Display().screenList = [this] { return screens; };
        window->Display().windowScreenIndex = [this] { return screenIndex; };
        // Stands in for the frame of the window system: 2 pixels at the left, right and bottom and
        // the title bar above, 29 + 2 = 31 pixels of extra height.
        window->Display().windowFrameGeometry
            = [this] { return window->geometry().adjusted(-2, -titleBar, 2, 2); };
        window->Display().windowPixelRatio = [this] { return screens.value(screenIndex).devicePixelRatio; };
        window->shiftHeld = [this] { return shift; };
        // Preferences of an older version, high-DPI scaling off.
        prefs().envHighDpiScaling = false;
        prefs().VersionInfo = QJsonObject { { "AppVersion", "0.9.00" } };
    }
    void TearDown() override
    {
        // The window goes first, while the responders, the process starter and the sandbox it may
        // use are still in place.
        window.reset();
        SetProcessStarter({});
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }

    Preferences& prefs() const { return *theApp.preferences; }
    QString settings(const QString& name) const { return dir.filePath(QStringLiteral("settings/") + name); }
    QJsonObject History() const
    {
        QFile f(settings(QStringLiteral("pref_history.json")));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    void WriteHistory(const QJsonObject& history) const
    {
        QFile f(settings(QStringLiteral("pref_history.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(history).toJson());
    }
    // Preferences of an earlier run, with a stored layout.
    void EarlierRun()
    {
        // The stored layout is taken from the live window, so it is one that this window can
        // restore.
        prefs().WindowState = window->saveState();
        prefs().VersionInfo = QJsonObject { { "AppVersion", "0.9.00" } };
    }
    QList<int> delays() const
    {
        QList<int> list;
        for (const auto& task : tasks)
            list << task.first;
        return list;
    }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    ScriptedAnswers answers;
    NoFileDialogs files;
    std::unique_ptr<MainWindow> window;
    std::vector<std::pair<int, std::function<void()>>> tasks;
    QList<int> exitCodes;
    QList<QStringList> started;
    bool startWorks = true;
    QList<ScreenDescription> screens { Screen(QStringLiteral("HDMI-1"), 1920, 1080) };
    int screenIndex = 0;
    int titleBar = 29; // plus the 2-pixel bottom border: a 31-pixel frame
    bool shift = false;
};

} // namespace

TEST_F(MainWindowDisplayChecksTest, RestartSavesStartsTheSameProgramAndStaysWhenItCannot)
{
    // Without a question or the save prompt.
    window->project()->modified = true;
    // The first argument decides whether the user is asked about the restart, the second leaves
    // out the question about saving. Here the project is modified, and still no message may
    // appear.
    window->RequestRestart(false, true);
    EXPECT_TRUE(answers.requests.isEmpty());
    ASSERT_EQ(started.size(), 1);
    // The new process gets this program's path and arguments. The first argument is dropped
    // because it is the program's name, which would otherwise be passed on twice.
    QStringList expected { QCoreApplication::applicationFilePath() };
    expected += QCoreApplication::arguments().mid(1);
    EXPECT_EQ(started.first(), expected);
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    // The preferences must be on disk by then, since the new process reads them when it starts.
    EXPECT_TRUE(QFile::exists(settings(QStringLiteral("prefs.ini"))));
    EXPECT_TRUE(window->Display().RestartRequested());

    // Asked and refused: nothing happens.
    started.clear();
    exitCodes.clear();
    // Replies are button positions: 1 refuses here, while position 0, the default, accepts.
    answers.replies = { 1 };
    window->RequestRestart(true, true);
    EXPECT_EQ(answers.titles(), QStringList { "Restart required" });
    EXPECT_EQ(answers.requests.first().defaultIndex, 0);
    EXPECT_TRUE(started.isEmpty());

    // Accepted, then the project question cancelled: nothing happens either.
    auto* square = new PathShape;
    square->AddVert(Point2 { 0, 0 });
    square->AddVert(Point2 { 10, 0 });
    square->AddVert(Point2 { 10, 10 });
    square->AddPrim(Prim::Line, 0, 1);
    square->AddPrim(Prim::Line, 1, 2);
    square->SetLayer(theApp.layers.value(2));
    window->project()->AddShape(square, true);
    window->project()->modified = true;
    answers.requests.clear();
    // There is one reply, for the restart question. The question about saving finds none left and
    // comes out as cancelled, which must stop the restart although it was accepted.
    answers.replies = { 0 };
    window->RequestRestart(true, false);
    EXPECT_EQ(answers.titles(), (QStringList { "Restart required", "Save Project?" }));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());

    // A new process that does not start keeps this one, and says so.
    auto fresh = std::make_unique<MainWindow>();
    fresh->Startup().exitProgram = [this](int code) { exitCodes << code; };
    startWorks = false;
    answers.requests.clear();
    fresh->RequestRestart(false, true);
    // The one entry is the attempt itself. As it failed, the program must neither exit nor
    // remember a restart, and the user gets a critical message.
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(fresh->Display().RestartRequested());
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests.first().icon, AlertIcon::Critical);
}

TEST_F(MainWindowDisplayChecksTest, NewWindowStartsASecondInstanceOnTheSameSettings)
{
    window->findChild<QAction*>(QStringLiteral("actionNew_Window"))->trigger();
    ASSERT_EQ(started.size(), 1);
    // Unlike a restart, this passes fixed arguments: a switch and the current settings folder, so
    // the second instance works on the same settings.
    EXPECT_EQ(started.first(),
        (QStringList {
            QCoreApplication::applicationFilePath(), "--forcenew", "--prefsdir", GetSettingsDir() }));
    // This one keeps running.
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(window->Display().RestartRequested());
}

TEST_F(MainWindowDisplayChecksTest, ImportingABundleNeverAsksAboutOverwriting)
{
    QStringList bundles;
    // The hook takes the path instead of importing anything, so the test sees which files get as
    // far as the import.
    window->Documents().importBundle = [&bundles](const QString& path) { bundles << path; };
    files.chosen = { dir.filePath(QStringLiteral("a.qnzip")) };
    window->findChild<QAction*>(QStringLiteral("actionImport_Prefs"))->trigger();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(bundles, files.chosen);

    // The suffix decides: a .qnzip goes straight to the import, a .qnprefs asks first. Reply 1
    // refuses, so the count of bundles stays at 1.
    files.chosen = { dir.filePath(QStringLiteral("b.qnprefs")) };
    answers.replies = { 1 };
    window->findChild<QAction*>(QStringLiteral("actionImport_Prefs"))->trigger();
    EXPECT_EQ(answers.titles(), QStringList { "Import Preferences" });
    EXPECT_EQ(
        answers.requests.first().text, QStringLiteral("Current preferences will be overwritten. Continue?"));
    EXPECT_EQ(bundles.size(), 1);
}

TEST_F(MainWindowDisplayChecksTest, WindowThatCannotFitOffersFittingSizesAndAcceptRestarts)
{
    EarlierRun();
    prefs().WindowSizeX = 1400;
    prefs().WindowSizeY = 900;
    prefs().DisplayFontHeight = 16;
    prefs().ToolButtonSize = 3;
    prefs().envHighDpiScaling = true; // no font fix in between
    // A frame far larger than the window: nothing the window does lets it fit.
    window->Display().windowFrameGeometry
        = [this] { return window->geometry().adjusted(-400, -400, 400, 400); };
    answers.replies = { 0 };
    window->Display().PlaceMainWindowOnFirstShow();
    // Asked once the show event is over, so that the window is on the screen;
    // the start-up work waits for the answer.
    EXPECT_TRUE(answers.titles().isEmpty());
    EXPECT_TRUE(window->Display().LowResolutionQuestionPending());
    // The question waits in a task with no delay. Running the task by hand plays the part of the
    // event loop after the show event.
    ASSERT_EQ(delays(), QList<int> { 0 });
    tasks.front().second();
    ASSERT_EQ(answers.titles(), QStringList { "Apply Settings Change" });
    EXPECT_TRUE(answers.requests.first().text.startsWith("Current user settings may cause"));
    EXPECT_TRUE(answers.requests.first().text.contains("  - Disable High DPI Scaling.\n"));
    // Accepting lowers the font height from 16 and turns scaling off. The second is read back
    // through EnvSettings::Load(), so it must have been saved and not just changed in memory.
    EXPECT_LT(prefs().DisplayFontHeight, 16.0f);
    EXPECT_FALSE(EnvSettings::Load().HighDpiScalingEnabled());
    EXPECT_FALSE(window->Display().LowResolutionQuestionPending());
    // The accepted change restarts without the save prompt.
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    EXPECT_TRUE(window->Display().RestartRequested());
}

TEST_F(MainWindowDisplayChecksTest, IgnoringTheWindowSizeQuestionLetsTheStartUpGoOn)
{
    EarlierRun();
    prefs().WindowSizeX = 1400;
    prefs().WindowSizeY = 900;
    prefs().envHighDpiScaling = true;
    window->Display().windowFrameGeometry
        = [this] { return window->geometry().adjusted(-400, -400, 400, 400); };
    answers.replies = { 2 }; // Ignore
    window->Display().PlaceMainWindowOnFirstShow();
    ASSERT_EQ(delays(), QList<int> { 0 });
    tasks.front().second();
    EXPECT_EQ(answers.titles(), QStringList { "Apply Settings Change" });
    // The mark has to be cleared after Ignore as well, because the start-up work waits for it.
    // Nothing is restarted, so this same process goes on.
    EXPECT_FALSE(window->Display().LowResolutionQuestionPending());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(window->Display().RestartRequested());
}
