#include "mainwindow/MainWindow.h"
#include "core/StartupTables.h"
#include "editor/ToolMode.h"
#include "mainwindow/SupportCommands.h"
#include "mainwindow/machine/MainWindowBundleHost.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/DeviceProfileBinding.h"
#include "CoreGui/laser/ProtocolHooks.h"
#include "app/BuildInfo.h"
#include "app/CrashReport.h"
#include "app/DebugLog.h"
#include "app/DisplayStateWatcher.h"
#include "app/EnvSettings.h"
#include "app/KeyNames.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/Profiles.h"
#include "app/UiStyle.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "controls/FoldedButton.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEvent.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/MinNode.h"
#include "core/SharedConstants.h"
#include "core/VariableTextSettings.h"
#include "editor/NodeTransforms.h"
#include "editor/widgets/EditWindow.h"
#include "geometry/TextShapeGeometry.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "geometry/raster/DepthMapConvert.h"
#include "machine/Core_MachineControl.h"
#include "machine/LocalCommandPort.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/ActionIcons.h"
#include "mainwindow/ArtLibraryPrompts.h"
#include "mainwindow/ConstructionPieces.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/FullNestTestAdapter.h"
#include "mainwindow/LayerTable.h"
#include "mainwindow/MainWindowCncTools.h"
#include "mainwindow/SoundPlayback.h"
#include "mainwindow/WebToolsMenu.h"
#include "mainwindow/document/ImportWindows.h"
#include "mainwindow/window/WindowShell.h"
#include "net/Core_WebToolsLoader.h"
#include "net/FerryloftConnection.h"
#include "net/WebToolIndex.h"
#include "net/widgets/BundleDialogs.h"
#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/SelectionFacts.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "ui/assistants/AssistantDialogs.h"
#include "ui/nesting/FullNestWizardRegistration.h"
#include "ui/nesting/NestingDialogs.h"
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/PagesPanel.h"
#include "ui/widgets/docks/VariableTextWidget.h"
#include "ui/widgets/fonts/FontDialogs.h"
#include "ui/widgets/fonts/QTextOptions.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/UndoRotateShapes.h"
#include "undo/bitmap/UndoReplaceBitmap.h"
// The job road.
#include "machine/JobDispatcher.h"
#include "machine/widgets/JobDispatchDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

MainWindow* MainWindowObject = nullptr;

namespace {

// The undo history's step names for crash reports, newest first.
void CollectHistoryNames(QStringList& undoNames, QStringList& redoNames)
{
    const UndoManager* history = theApp.undoManager;
    if (!history) return;
    for (MinNode* node = history->undoList.head; node; node = node->next)
        undoNames << static_cast<UndoNode*>(node)->DisplayName();
    for (MinNode* node = history->redoList.head; node; node = node->next)
        redoNames << static_cast<UndoNode*>(node)->DisplayName();
}

// The model's hooks into the window's world: models are machined through
// their depth maps, and the shape model and the companion-app search report
// what the user must know (a missing image file, a socket that will not open).
void InstallModelHooks()
{
    InstallDepthMapRenderer();
    CutBuilder::makeDepthMapBitmap = [](ModelShape* model, Layer* layer) {
        return MainWindow::MakeDepthMapBitmap(model, layer, nullptr, false);
    };
    ShapeContext::criticalMessage
        = [](const QString& title, const QString& text) { ShowCritical(title, text); };
    FerryloftConnection::setCriticalHook(
        [](const QString& title, const QString& text) { ShowCritical(title, text); });
}

void UseTextForMissingIcons(QMainWindow& window)
{
    // A tool bar button whose picture is missing would be blank.
    const auto pictureMissing
        = [](const QAction* action) { return action && action->icon().pixmap(QSize(16, 16)).isNull(); };
    for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            if (button && !action->isSeparator() && pictureMissing(button->defaultAction()))
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
}

void BuildViewShortcuts(MainWindow& window, Ui::MainWindow& ui)
{
    // These keys mean something else in the fields and lists, so they act
    // only while the design view has the focus.
    EditWindow* view = ui.ewEdit;
    const auto viewKey = [view](const QKeySequence& keys, const char* name) {
        auto* shortcut = new QShortcut(keys, view);
        shortcut->setObjectName(QLatin1String(name));
        shortcut->setContext(Qt::WidgetShortcut);
        return shortcut;
    };
    ui.actionInvert_Selection->setShortcutContext(Qt::WidgetShortcut);
    // Tab and Shift+Tab step through the page's shapes.
    QObject::connect(viewKey(QKeySequence(Qt::Key_Tab), "selectNextShortcut"), &QShortcut::activated, &window,
        &MainWindow::action_selectNext);
    QObject::connect(viewKey(QKeySequence(Qt::SHIFT | Qt::Key_Backtab), "selectPreviousShortcut"),
        &QShortcut::activated, &window, &MainWindow::action_selectPrev);
    QObject::connect(viewKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), "invertSelectionShortcut"),
        &QShortcut::activated, ui.actionInvert_Selection, &QAction::trigger);
    for (QAction* rotate : { ui.actionRotate_90_Counter_Clockwise, ui.actionRotate_90_Clockwise }) {
        rotate->setParent(view);
        rotate->setShortcutContext(Qt::WidgetShortcut);
        view->addAction(rotate);
    }
    ui.actionRotate_90_Counter_Clockwise->setShortcut(QKeySequence(Qt::Key_Comma));
    ui.actionRotate_90_Clockwise->setShortcut(QKeySequence(Qt::Key_Period));
    ui.actionPush_forward_in_draw_order->setShortcutContext(Qt::WidgetShortcut);
    ui.actionPush_backward_in_draw_order->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(viewKey(QKeySequence(Qt::Key_PageUp), "pushForwardShortcut"), &QShortcut::activated,
        ui.actionPush_forward_in_draw_order, &QAction::trigger);
    QObject::connect(viewKey(QKeySequence(Qt::Key_PageDown), "pushBackwardShortcut"), &QShortcut::activated,
        ui.actionPush_backward_in_draw_order, &QAction::trigger);

    // Anywhere in the window: the machine focuses its Z axis.
    auto* focusZ = new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Z), &window);
    focusZ->setObjectName(QStringLiteral("focusZShortcut"));
    QObject::connect(focusZ, &QShortcut::activated, &window, [] {
        if (TheMachineControl) TheMachineControl->Focus_clicked();
    });
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , shell(std::make_unique<WindowShell>(*this))
    , m_preferences(std::make_unique<Preferences>())
    , m_layers(std::make_unique<LayerTable>())
    , m_registry(std::make_unique<CutRegistry>())
    , m_arrangementCache(std::make_unique<PlanarArrangementCache>())
{
    MainWindowWidget = this;
    MainWindowObject = this;
    MainWindowReceiver = this;
    // The close of a window before this one (each test's, in one process)
    // is not this one's.
    theApp.mainWindowClosing = false;

    QApplication::setWindowIcon(UsingCoreProfile || CurrentProfileIcon.isEmpty()
            ? QIcon(QStringLiteral(":/res/icons/quenmark-square-256.png"))
            : QIcon(QStringLiteral(":/res/icons/%1.svg").arg(CurrentProfileIcon)));
    tick.toolIdleTimer.start();

    theApp.preferences = m_preferences.get();
    theApp.cutRegistry = m_registry.get();
    ThePlanarArrangementCache = m_arrangementCache.get();
    m_preferences->SetUnits(1);
    m_preferences->SetDefaultUnits(1);
    // Device profiles name their transport; without the registry every stored
    // device would be dropped on reading.
    InstallDeviceProfileServices();
    InstallProtocolHooks();
    // Texts weld their glyphs and follow paths through the geometry library.
    InstallTextShapeGeometry();
    // The document session: multi-page PDF and Illustrator files ask which
    // page to import; the 3-D model and PCB import windows.
    documents->InstallPdfPagePrompt();
    ImportWindows::Install(documents->Importer(), this);
    InstallBitmapReplaceStep();
    InstallCncToolHooks();
    InstallModelHooks();
    // Art libraries import through this window and ask it about name clashes.
    new ArtLibraryPrompts(this);
    SetCrashHistorySource(CollectHistoryNames);
    prefsWereMissing = !LoadPreferencesOrBackup();
    // Not stored in the preferences: the environment file decides them.
    const EnvSettings env = EnvSettings::Load();
    m_preferences->envHighDpiScaling = env.HighDpiScalingEnabled();
    m_preferences->envScaleRoundToNearest = env.HasScaleRoundingPolicy();

    LayerPalette::UpdateLayerIcons();
    // In high-DPI mode the icon-size steps are offsets around the scaled default.
    UiStyle::global().setOffsetIconMode(m_preferences->envHighDpiScaling);
    ui->setupUi(this);
    actionRegistry.RegisterAll(this);
    ActionIcons::apply(this);
    setStyleSheet(SwitchStyleSheet);
    InstrumentActions();
    LoadPalette();
    UndoSelectionHost::SetCurrent(&toolHost);
    MainWindowPanelHost::install(&panelHost);

    connect(ui->actDrawFreehand, &QAction::triggered, this,
        [this] { modes.SelectTool(33, toolButtons.DrawButton(), ui->actDrawFreehand); });
    connect(ui->actEraser, &QAction::triggered, this,
        [this] { modes.SelectTool(35, toolButtons.DrawButton(), ui->actEraser); });

    // The tool bars of the tools stand on the left, tools first.
    removeToolBar(ui->tbTools);
    removeToolBar(ui->tbBoolTools);
    addToolBar(Qt::LeftToolBarArea, ui->tbTools);
    addToolBar(Qt::LeftToolBarArea, ui->tbBoolTools);
    ui->tbTools->show();
    ui->tbBoolTools->show();

    toolButtons.Build(*ui, *this);
    toolButtons.BuildFolded(*ui);

    ui->operationsView->hide();
    ui->splitterGandP->setStretchFactor(0, 1);
    ui->splitterGandP->setStretchFactor(1, 8);
    CurrentEditWindow = ui->ewEdit;
    ui->ewEdit->setAttribute(Qt::WA_InputMethodEnabled);
    ui->ewEdit->Attach(&toolHost, &editHost);
    addActions({ ui->actionStartLaser, ui->actionSend_to_Laser, ui->actionPause_Laser, ui->actionStop_Laser,
        ui->actionHome_Laser, ui->actionFrame_Laser, ui->actionRubber_Band_Frame_Laser });

    ui->actionDelete_Overlapping_Lines->setVisible(false);
    ui->actionTest_QNumEntry->setVisible(false);
    ui->actionPathTree_Debug->setVisible(false);

    numericBar.BuildToolOptionField(*ui->tbBoolTools);
    BuildDockOptionsPanel();

    ui->actionHelp_and_Notes->setText(ui->actionHelp_and_Notes->text() + QStringLiteral("\tF1"));
    auto* f1Shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1Shortcut->setObjectName(QStringLiteral("f1Shortcut"));
    connect(f1Shortcut, &QShortcut::activated, this, &MainWindow::f1_action_triggered);
    auto* f3Shortcut = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3Shortcut->setObjectName(QStringLiteral("f3Shortcut"));
    connect(f3Shortcut, &QShortcut::activated, this, &MainWindow::f3_action_triggered);
    // Stop's key as a PC keyboard gives it (Ctrl+Break arrives as Ctrl+Pause
    // under X), beside the action's own Ctrl+Cancel.
    auto* stopKeyShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause), this);
    stopKeyShortcut->setObjectName(QStringLiteral("stopKeyShortcut"));
    // Stop wins over any action the user gave the same key.
    connect(stopKeyShortcut, &QShortcut::activated, this, &MainWindow::on_actionStop_Laser_triggered);
    connect(
        stopKeyShortcut, &QShortcut::activatedAmbiguously, this, &MainWindow::on_actionStop_Laser_triggered);

    ui->listOperations->setFocusPolicy(Qt::StrongFocus);

    fullNestAction = ui->menuCNC_Tools->addAction(QStringLiteral("FullNest"));
    fullNestAction->setIcon(ActionIcons::iconFor("view-process-all", {}));
    connect(ui->actShapeMaker, &QAction::triggered, this, [this] { SetToolMode(ToolMode_ShapeMaker); });
    ui->tbArrangeLong->hide();

    BuildDocks();
    machineHost->BuildJobRoad();
    machineHost->BuildPreviewTools();
    SetupDesignCommands();
    machineHost->BuildJobControl();
    BuildWindowMenu();
    CreateRecentMenus();
    UpdateRecentMenus();

    {
        // The "-d" start option may have opened the log already.
        const QSignalBlocker blocker(ui->actionEnable_Debug_Log);
        ui->actionEnable_Debug_Log->setChecked(DebugLogEnabled.load());
    }
    ui->actionDebug_BezierPoints->setChecked(theApp.drawingDebug.bezierPoints);
    ui->actionDebug_BoundingBox->setChecked(theApp.drawingDebug.boundingBoxes);
    ui->actionDebug_ClosingPrim->setChecked(theApp.drawingDebug.closingPrimitives);
    for (QAction* action :
        { ui->actionDebug_BezierPoints, ui->actionDebug_BoundingBox, ui->actionDebug_ClosingPrim })
        action->setVisible(theApp.drawingDebug.enabled);

    BuildViewShortcuts(*this, *ui);
    numericBar.Build(*ui->tbNumericEdits, ui->actionLock_Aspect, &toolbarEdits, &toolbarEdits);
    connect(numericBar.Origin(), &OriginWidget::originChanged, this, &MainWindow::on_EditOriginChanged);
    RegisterFontDialogs();
    RegisterBundleDialogs();
    InstallBundleImportHost(this);
    RegisterFullNestWizard();
    RegisterSupportDialogs();
    textOptions = new QTextOptions(ui->tbText);
    textOptions->setObjectName(QStringLiteral("textOptions"));
    textOptions->setEnabled(false);
    ui->tbText->addWidget(textOptions);
    statusWidgets.Build(*this, *ui->statusBar,
        { [this](bool on) { ShowMove_Clicked(on); }, [this](bool on) { ShowScale_Clicked(on); },
            [this](bool on) { ShowRotate_Clicked(on); }, [this](bool on) { ShowShear_Clicked(on); } });
    shell->statusMessages = std::make_unique<StatusMessages>(*ui->statusBar, *statusWidgets.StatusLabel(),
        *statusWidgets.ModeIndicator(),
        PrintAndCutActions { ui->actionAlign_Output_to_Targets, ui->actionAlign_Output_to_Targets_no_scaling,
            ui->actionPrint_and_Cut });
    shell->layouts = std::make_unique<WindowLayouts>(*this, *ui,
        LayoutWidgets { { statusWidgets.ShowMoveBox(), statusWidgets.ShowSizeBox(),
                            statusWidgets.ShowRotateBox(), statusWidgets.ShowShearBox() },
            toolButtons.All(), toolButtons.BooleanButton(), m_controlDock, m_operationsLibraryDock });

    ui->ewEdit->setToolMode(ToolMode_Select);
    SyncToolActions();
    SyncUnitControls();
    UpdateSelectionActions();
    UpdateSelectionInfo();
    // The Undo and Redo entries follow the history itself: a history emptied
    // with the project it belonged to sends no event.
    if (theApp.undoManager) theApp.undoManager->SetObserver(this, [this] { UpdateUndoRedoTexts(); });
    UpdateUndoRedoTexts();
    EnableDocumentActions(true);

    AdoptProject(std::make_unique<Project>());
    SetupPageTabs();

    ui->actionView_Style->setEnabled(false);
    tick.timerId = startTimer(250, Qt::CoarseTimer);
    initialising = false;
    sendLaserEvent(LE_VIEW_OPTIONS);

    ui->actionInspect_Project_Shapes->setEnabled(false);
    ui->actionInspect_Project_Shapes->setVisible(false);

    // The docking commands keep no key unless the user gives them one.
    for (int i = 0; i < 4; ++i) {
        if (i < ui->tbDocking->actions().size()) ui->tbDocking->actions().at(i)->setShortcut(QKeySequence());
        if (i < ui->menuDock->actions().size()) ui->menuDock->actions().at(i)->setShortcut(QKeySequence());
    }

    ui->menuMove_Laser_to_Selection->menuAction()->setVisible(false);

    MoveLegacyBackups();
    ownsGlyphRenderer = CreateInputGlyphRenderer();

    shell->events.playSound = [this](const QString& resource) { PlaySoundOnce(this, resource); };
    UseTextForMissingIcons(*this);
    actionRegistry.SetupHotkeys(*this);
    // Bundles dropped, pasted or chosen as preferences go to the bundle import.
    documents->importBundle = [this](const QString& path) {
        DialogFactory::instance().run(QLatin1String(DialogNames::BundleImport), this, path);
    };
    connect(ui->actEditVendorBundle, &QAction::triggered, this, &MainWindow::EditVendorBundle);
    connect(&DialogFactory::instance(), &DialogFactory::changed, this, [this] { UpdateDialogActions(); });
    UpdateDialogActions();
    UpdateShortcutToolTips();
    UpdateSelectionInfo();
    defaultLayout.SetDefaultState(saveState(0));
    // The current device and its services; the window starts without a device.
    BuildDeviceServices();
    SetCurrentDevice(nullptr, QString(), true);

    // The preferences in the widgets, the language, SHX fonts and palette
    // icons, and the keyboard jogging over the whole application.
    BuildLanguageMenu();
    if (!prefsWereMissing) ApplyPreferences(true);
    RefreshAfterPreferences();
    // The application-wide key filter sees the G-code list's find keys first.
    qApp->installEventFilter(this);
    BuildModalJobBar();
    connect(new DisplayStateWatcher(this), &DisplayStateWatcher::displayStateChanged, machine.get(),
        &MachineSession::SetDisplayState);
    // The tick, the prompts, the status bar, the units and the palette.
    connect(numericBar.UnitsMmButton(), &QRadioButton::clicked, this, [this] { SetUnits(1); });
    connect(numericBar.UnitsInButton(), &QRadioButton::clicked, this, [this] { SetUnits(3); });
    design->Palette().SetCurrentLayerIndex(0);
    UpdateModeIndicators();
    UpdateWindowTitle();
}

void MainWindow::BuildDocks()
{
    dockPanels.clear();
    dockPanelDefaults.clear();
    const auto add = [](const char* key, QDockWidget* dock, bool visible) {
        dockPanels.insert(QLatin1String(key), dock);
        dockPanelDefaults.insert(QLatin1String(key), visible);
    };
    machineHost->BuildControlDock();
    add("DockState_Move", m_controlDock, true);
    add("DockState_JobControl", ui->dwBottom, true);
    add("DockState_OperationsView", ui->dwTop, true);
    designDocks.SetupOperationsList(*ui->dwTop, *ui->menuTools, ui->actionAddTabs);
    m_operationsLibraryDock = new OperationsLibrary(this);
    addDockWidget(Qt::RightDockWidgetArea, m_operationsLibraryDock);
    m_operationsLibraryDock->setHost(design.get());
    m_operationsLibraryDock->setDevice(theApp.currentDevice);
    add("DockState_OperationsLibrary", m_operationsLibraryDock, true);

    for (QDockWidget* dock :
        { static_cast<QDockWidget*>(m_controlDock), static_cast<QDockWidget*>(m_operationsLibraryDock) })
        tabifyDockWidget(ui->dwTop, dock);
    add("DockState_LayersPanel", designDocks.BuildLayersPanel(*ui->ewEdit, m_operationsLibraryDock), true);
    m_pagesPanel = new PagesPanel(*documents, this);
    addDockWidget(Qt::RightDockWidgetArea, m_pagesPanel);
    add("DockState_PagesPanel", m_pagesPanel, true);
    m_variableTextDock = new VariableTextWidget(this);
    addDockWidget(Qt::RightDockWidgetArea, m_variableTextDock);
    add("DockState_VariableText", m_variableTextDock, true);
    designDocks.BuildLibraryDocks(add);
    m_artBrowser = designDocks.Art();
    connect(&documents->Tabs(), &PageTabs::thumbnailChanged, m_pagesPanel, &PagesPanel::updateThumbnail);
    // With the page tabs turned off the panel is the only way to the pages.
    connect(&documents->Tabs(), &PageTabs::panelRequested, m_pagesPanel, [this] {
        m_pagesPanel->show();
        m_pagesPanel->raise();
    });
    machineHost->BuildMachineDocks();
    // One tab group beside the operations list, the job control under it: a
    // column of separate panels would be taller than most screens.
    for (const char* key : { "DockState_LayersPanel", "DockState_Move", "DockState_Console",
             "DockState_Macros", "DockState_VariableText", "DockState_ShapeProperties",
             "DockState_PagesPanel", "DockState_OperationsLibrary" })
        if (QDockWidget* dock = dockPanels.value(QLatin1String(key))) tabifyDockWidget(ui->dwTop, dock);
    if (QDockWidget* properties = dockPanels.value(QStringLiteral("DockState_ShapeProperties")))
        properties->hide();
    m_controlDock->show();
    if (QDockWidget* art = dockPanels.value(QStringLiteral("DockState_ArtBrowser"))) {
        addDockWidget(Qt::LeftDockWidgetArea, art);
        art->hide();
    }
    ui->dwTop->raise();
    ui->dwBottom->raise();
}

void MainWindow::BuildWindowMenu()
{
    QMenu* menu = ui->menuWindow;
    menu->addAction(ui->tbArrangement->toggleViewAction());
    menu->addAction(ui->tbArrangeLong->toggleViewAction());
    menu->addAction(ui->tbBoolTools->toggleViewAction());
    menu->addAction(ui->dwTop->toggleViewAction());
    menu->addAction(ui->tbCutPalette->toggleViewAction());
    menu->addAction(ui->tbDocking->toggleViewAction());
    menu->addAction(ui->dwBottom->toggleViewAction());
    menu->addAction(m_controlDock->toggleViewAction());
    menu->addAction(ui->tbMain->toggleViewAction());
    menu->addAction(ui->tbNumericEdits->toggleViewAction());
    menu->addAction(ui->tbText->toggleViewAction());
    menu->addAction(ui->tbTools->toggleViewAction());
    menu->addAction(m_operationsLibraryDock->toggleViewAction());
    menu->addAction(m_pagesPanel->toggleViewAction());
    menu->addAction(m_variableTextDock->toggleViewAction());
    designDocks.AddToggles(menu);
    for (const char* key : { "DockState_Console", "DockState_Macros" })
        if (QDockWidget* dock = dockPanels.value(QLatin1String(key)))
            menu->addAction(dock->toggleViewAction());
}

void MainWindow::SetWebTools(Core_WebToolsLoader* loader)
{
    m_webTools = loader;
    webTools.SetLoader(loader);
    if (m_webTools) m_webTools->rebuildMenu = [this] { SetupWebTools(); };
    SetupWebTools();
}

void MainWindow::SetupWebTools()
{
    webTools.Rebuild();
}

MainWindow::~MainWindow()
{
    // The key filter reaches members that go before the window does.
    qApp->removeEventFilter(this);
    if (theApp.undoManager) theApp.undoManager->RemoveObserver(this);
    UnregisterAssistantDialogs();
    UnregisterNestingDialogs();
    UnregisterFontDialogs();
    design->refreshTextOptions = nullptr;
    // No command may reach the window while it comes apart.
    machine->CommandPort().Close();
    if (m_webTools) m_webTools->rebuildMenu = nullptr;
    ReleaseDeviceServices();
    CutBuilder::makeDepthMapBitmap = nullptr;
    if (tick.timerId) killTimer(tick.timerId);
    StopAutoSaveTimer();
    modeless.Discard();
    if (UndoSelectionHost::Current() == &toolHost) UndoSelectionHost::SetCurrent(nullptr);
    if (MainWindowPanelHost::instance() == &panelHost) MainWindowPanelHost::install(nullptr);
    SetCrashHistorySource(nullptr);
    if (ownsGlyphRenderer) DeleteInputGlyphRenderer();
    dockPanels.clear();
    dockPanelDefaults.clear();
    ClearGlobalPointers();
    if (CurrentEditWindow == ui->ewEdit) CurrentEditWindow = nullptr;
    // The view's tool and the selection point at the project's shapes.
    ui->ewEdit->setToolMode(ToolMode_NoTool);
    selection.shapes.clear();
    design->ReleaseClipboards();
    documents->Tabs().Release();
    // The history and the operations point at the project's shapes.
    if (theApp.undoManager) theApp.undoManager->Clear();
    ShareProjectStockWithProtocol(nullptr);
    m_operations.reset();
    ui->ewEdit->BindProject(nullptr);
    m_project.reset();
    // The window's layout, the recent lists and the toolbar state are kept
    // for the next run, also when the window never saw a close event.
    StorePreferences();
    if (machine->closeCurrentDevice) machine->closeCurrentDevice();
    if (theApp.cutRegistry == m_registry.get()) theApp.cutRegistry = nullptr;
    if (ThePlanarArrangementCache == m_arrangementCache.get()) ThePlanarArrangementCache = nullptr;
    m_registry.reset();
    m_layers.reset();
    if (theApp.preferences == m_preferences.get()) theApp.preferences = nullptr;
}

void MainWindow::ClearGlobalPointers()
{
    MainWindowWidget = nullptr;
    MainWindowObject = nullptr;
    MainWindowReceiver = nullptr;
    ShapeContext::criticalMessage = nullptr;
}

void MainWindow::retranslateUi()
{
    ui->retranslateUi(this);
    numericBar.Origin()->retranslate();
    if (m_variableTextDock) m_variableTextDock->retranslate();
    if (m_artBrowser) m_artBrowser->Retranslate();
    UpdateUndoRedoTexts();
}

EditWindow* MainWindow::editWindow() const
{
    return ui->ewEdit;
}

void MainWindow::AdoptProject(std::unique_ptr<Project> project)
{
    // An open tool dialog, the view's tool and the selection hold shapes of
    // the old project; the dialog ends first, discarding its previews.
    modeless.CloseOpen();
    ui->ewEdit->CancelTool();
    selection.Clear();
    if (theApp.undoManager) theApp.undoManager->Clear();
    ShareProjectStockWithProtocol(nullptr);
    m_operations.reset();
    ui->ewEdit->BindProject(nullptr);
    // The old project goes first: it releases its shapes' layer and
    // operation counts before the new one counts its own.
    m_project.reset();
    m_project = std::move(project);
    m_project->MakeCurrent();
    m_project->SetSharedPathData(true);
    ConnectProjectToProtocol(*m_project);
    m_operations = std::make_unique<ProjectOperationsBinding>(*m_project);
    ShareProjectStockWithProtocol(&m_operations->cncSetup);
    ui->ewEdit->BindProject(m_project.get());
    ui->ewEdit->setToolMode(modes.ToolMode());
    UpdateSelectionInfo();
    RebuildPageTabs();
    UpdateWindowTitle();
}

// ---- What the design view and its tools ask of the window.

void MainWindow::SetSelection(const QList<Shape*>& shapes)
{
    selection.Set(shapes);
    UpdateSelectionInfo();
    ui->ewEdit->RequestRepaint();
    postLaserEvent(LE_SELECTION_CHANGED);
}

void MainWindow::RefreshSelectionUi()
{
    UpdateSelectionInfo();
    UpdateSelectionActions();
}

void MainWindow::EnableJobControls(bool enable)
{
    // Only what could start a second job or move the machine is switched
    // off: Pause, Resume and Stop act while the job runs.
    ui->dwBottom->SetControlsEnabled(enable || jobPanelHoming);
    if (enable || jobPanelHoming) UpdateStartButton();
    if (ModelessToolOpen()) KeepJobPanelWhileMachineRuns();
    if (jobBar) jobBar->Update();
}
