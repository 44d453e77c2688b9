#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowChromeRules.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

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
    const int switched[][2] = { { 0, 3 }, { 1, 3 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 } };
    for (const auto& pair : switched)
        EXPECT_EQ(SwitchedUnitType(pair[0]), pair[1]) << pair[0];
}

TEST(WindowChromeRules, ModeIndicatorJoinsTheModes)
{
    EXPECT_EQ(ModeIndicatorText({}), QString());
    EXPECT_EQ(ModeIndicatorText({ "Rotary", "Print and Cut" }), "Enabled Mode(s): Rotary, Print and Cut");
}

class PaletteDocumentTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetPaletteColours(); }
};

TEST_F(PaletteDocumentTest, GoodStringsReplaceTheirColoursOnly)
{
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
    QStringList strings;
    for (int i = 0; i < 33; ++i)
        strings << QStringLiteral("\"123456\"");
    const QByteArray tooLong = "[" + strings.join(',').toLatin1() + "]";
    for (const QByteArray& document : { tooLong, QByteArray("[]"), QByteArray("{\"0\": \"FF0000\"}"),
             QByteArray("not json"), QByteArray("[\"FF0000\", \"1FFFFFFFF\", \"ff00zz\", \"\"]") }) {
        ApplyPaletteDocument(document);
        for (int i = 1; i < PaletteColorCount; ++i)
            ASSERT_EQ(PaletteColour(i), DefaultPaletteColour(i)) << document.toStdString() << " " << i;
    }
}

// ---- The window.

class LaserEventTypes : public QObject
{
public:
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

    QList<int> checkedPaletteButtons() const
    {
        QList<int> checked;
        for (int i = 0; i < window->PaletteActions().size(); ++i)
            if (window->PaletteActions()[i]->isChecked()) checked << i;
        return checked;
    }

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
        const QIcon icon = action(name)->icon();
        const QImage off = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage();
        EXPECT_FALSE(off.isNull()) << name;
        EXPECT_NE(off, on) << name;
    }
    // Every action with an icon file has its picture in the resources.
    int withIcon = 0;
    for (QAction* a : window->findChildren<QAction*>()) {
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

    const QByteArray shots = qgetenv("QM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window->show();
        QTest::qWait(300);
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/MainWindow.png"));
    }
}

TEST_F(MainWindowChromeTest, APaletteSlotRunsOncePerTrigger)
{
    Open();
    PathShape* shape = AddRectangle(0);
    window->SetSelection({ shape });
    const int before = undoSteps();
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
    window->project()->fileName = QStringLiteral("/tmp/sign.final.qnpj");
    window->project()->modified = true;
    window->UpdateWindowTitle();
    const QString app = ProgramTitle.isEmpty() ? QStringLiteral("Quenmark") : ProgramTitle;
    EXPECT_EQ(window->windowTitle(), "sign.final * - Router A - " + app);
}

TEST_F(MainWindowChromeTest, ToolMessagesAreClearedOnlyByTheTools)
{
    Open();
    QLabel* label = window->StatusLabel();
    label->setText(QStringLiteral("Idle"));
    window->ClearHighlitMessage_Slot();
    EXPECT_EQ(label->text(), "Idle");

    window->ShowHighlitMessage(QStringLiteral("Click to place"), true);
    EXPECT_EQ(label->text(), "Click to place");
    EXPECT_EQ(label->styleSheet(), UiStyle::global().styleSheet("LabelStatusInfo"));
    EXPECT_TRUE(window->HighlitMessageShown());
    window->ShowHighlitMessage(QStringLiteral("Done"), false);
    EXPECT_EQ(label->styleSheet(), UiStyle::global().styleSheet("LabelStatusSuccess"));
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
    action("actionAlign_Output_to_Targets")->setChecked(true);
    window->UpdateModeIndicators();
    EXPECT_EQ(modes->text(), "Enabled Mode(s): Print and Cut");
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
    window->findChild<QWidget*>("UnitsContainer")->findChildren<QAbstractButton*>().last()->click();
    EXPECT_EQ(theApp.designUnits.type, 2);
    EXPECT_EQ(theApp.controlUnits.type, 2);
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
    EXPECT_EQ(events.types, (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_REDRAW }));
    window->removeEventFilter(&events);

    // Stored mixed units switch back to metric.
    theApp.currentDevice = nullptr;
    theApp.preferences->units = 4;
    window->SwitchUnits();
    EXPECT_EQ(theApp.designUnits.type, 1);
}

// ---- The palette and the assignment to layers.

TEST_F(MainWindowChromeTest, ThePaletteShowsTheLayersInTheirColoursFromPaletteJson)
{
    QFile file(settings.filePath("palette.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(["FF0000", 5, "zz", "0x00ff00"])");
    file.close();
    Open();
    const QList<QAction*>& actions = window->PaletteActions();
    ASSERT_EQ(actions.size(), 32);
    EXPECT_EQ(actions[0]->text(), "C00");
    EXPECT_EQ(actions[29]->text(), "C29");
    EXPECT_EQ(actions[30]->text(), "T1");
    EXPECT_EQ(actions[31]->text(), "T2");
    EXPECT_EQ(theApp.layers.size(), 32);
    EXPECT_EQ(theApp.layers[0]->colour, QColor(255, 0, 0));
    EXPECT_EQ(theApp.layers[3]->colour, QColor(0, 255, 0));
    EXPECT_EQ(theApp.layers[31]->type, 2);
    for (int i : { 0, 1, 3, 30 }) {
        const QImage swatch = actions[i]->icon().pixmap(QSize(36, 36)).toImage();
        EXPECT_EQ(swatch.pixelColor(5, 18).rgb(), PaletteColour(i).rgb()) << i;
        ASSERT_NE(window->PaletteButton(i), nullptr);
        EXPECT_EQ(window->PaletteButton(i)->defaultAction(), actions[i]);
    }
    EXPECT_EQ(window->PaletteButton(32), nullptr);
    EXPECT_EQ(window->PaletteButton(-1), nullptr);
}

TEST_F(MainWindowChromeTest, AClickMovesTheUnlockedSelectionInOneStep)
{
    Open();
    PathShape* a = AddRectangle(0);
    PathShape* b = AddRectangle(1);
    PathShape* locked = AddRectangle(1);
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

    UndoManager::Instance().Undo();
    EXPECT_EQ(a->GetLayer()->index, 0);
    EXPECT_EQ(b->GetLayer()->index, 1);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });

    // Nothing selected: only the current layer changes, as a step.
    window->SetSelection({});
    action("actionCut_9")->trigger();
    EXPECT_EQ(theApp.currentLayerIndex, 9);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 9 });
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
    for (PathShape* shape : { a, b })
        shape->SetTabs({ Point2 { 5, 0 } }, true);
    ASSERT_FALSE(a->GetTabs(false).isEmpty());
    window->SetSelection({ a, b });

    answers.reply = 1; // No
    action("actionToolCut_1")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Switch to Tool layer");
    EXPECT_EQ(answers.requests[0].buttons[answers.requests[0].defaultIndex], "&No");
    EXPECT_EQ(a->GetLayer()->index, 2);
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
    shape->SetTabs({ Point2 { 5, 0 } }, true);
    auto* operation = new CutSetting;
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
    const int before = undoSteps();
    action("actionToolCut_1")->trigger();
    EXPECT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(plain->GetLayer()->index, 3);
    EXPECT_EQ(checkedPaletteButtons(), QList<int> { 0 });
}

} // namespace
