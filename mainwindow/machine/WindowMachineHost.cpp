// The window's side of the machine session: the parts of the window that
// follow the current device and what its protocol can do, and the window's
// machine parts, joined to the session.

#include "mainwindow/machine/WindowMachineHost.h"

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolHooks.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/widgets/FirmwareDialogs.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/GivesWayToFiles.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/FiberDeviceLists.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/widgets/CutBuildDialogs.h"
#include "controls/EasySpeedWidget.h"
#include "controls/LaserStatus.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/JobCheckTools.h"
#include "editor/previewtools/TroubleShooterTool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/Core_MachineControl.h"
#include "machine/JobDispatcher.h"
#include "machine/JobRequest.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/ConsoleWidget.h"
#include "machine/widgets/JobControlWidget.h"
#include "machine/widgets/MachineDocksHost.h"
#include "machine/widgets/MachineMessageBoxes.h"
#include "machine/widgets/MacroDock.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "mainwindow/design/LayerPalette.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/machine/JobRoad.h"
#include "mainwindow/window/WindowShell.h"
#include "net/rest/AppApiManager.h"
#include "project/Project.h"
#include "ui/assistants/PnCDialog.h"
#include "ui/assistants/PrintAndCutHost.h"
#include "ui/assistants/TabWizardDialog.h"
#include "ui/assistants/TroubleshooterDialog.h"
#include "ui/device/widgets/DevicesDialog.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/preview/widgets/GCodeLineItemDelegate.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/StaticSimulationWidget.h"
#include "ui/widgets/HotKeyEditor.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/docks/VariableTextWidget.h"
#include "ui/widgets/settings/AppSettingsDialog.h"
#include "ui/widgets/settings/SettingsTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPixmap>
// The reporter's header hands out its progress dialog.
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>

#include <new>

namespace {

// What the window asks of a protocol beyond its class's own queries: the G-code
// protocols run the focus test and trace outline frames, and no protocol
// refuses the centre finder or blocks the outline frame.
bool IsGCodeProtocol(Protocol* protocol)
{
    return dynamic_cast<Protocol_GCode_Base*>(protocol) != nullptr;
}

bool SettingBool(const QJsonObject& settings, const char* key, bool fallback)
{
    bool value = fallback;
    ReadJsonBool(settings, QLatin1StringView(key), value);
    return value;
}

QIcon VendorDeviceIcon(const UserDeviceDef* device)
{
    if (device) {
        const QJsonObject vendor = device->Settings.value(QLatin1String("VendorInfo")).toObject();
        const QByteArray png
            = QByteArray::fromBase64(vendor.value(QLatin1String("device_png")).toString().toLatin1());
        QPixmap picture;
        if (!png.isEmpty() && picture.loadFromData(png)) return QIcon(picture);
    }
    return QIcon(QStringLiteral(":/res/icons/blank.png"));
}

void ShowDock(QDockWidget* dock, bool shown)
{
    if (!dock) return;
    dock->setEnabled(shown);
    dock->setVisible(shown);
}

float StockTop(const CutBuilder& builder)
{
    const CNCProjectSetup* setup = builder.projectSetup;
    if (!setup) return 0.0f;
    return setup->Z_Zero == 1 ? setup->MaxDepth : 0.0f;
}

// The window as the job panel's link to the session sees it.
class WindowJobControlLinkHost : public JobControlLinkHost
{
public:
    WindowJobControlLinkHost(MainWindow& window, MachineSession& machine, MachinePrompts& prompts)
        : window(window)
        , machine(machine)
        , prompts(prompts)
    {
    }

    bool isControlMode() const override { return window.IsControlMode(); }
    bool monitorOff() const override { return machine.MonitorOff(); }
    void toggleControlOrEditMode() override { window.ToggleControlOrEditMode(); }
    bool requestJob(int mode) override { return window.RequestJob(mode, nullptr); }
    void runGCodeFile(QWidget* parent) override { window.RunGCodeFile(parent); }
    bool hasSelection() const override { return !window.Selection().shapes.isEmpty(); }
    Project* jobProject() const override { return window.project(); }
    void forgetSizeMismatchQuestion() override { prompts.ForgetSizeMismatchQuestion(); }
    void updateWindowTitle() override { window.UpdateWindowTitle(); }
    void showStatusMessage(const QString& text) override
    {
        if (QLabel* label = window.StatusWidgets().StatusLabel()) label->setText(text);
    }
    void raiseControlDock() override { window.FocusMoveDock(); }
    void setJobPanelHoming(bool homing) override { window.setJobPanelHoming(homing); }
    void openProbeSettings() override
    {
        QMetaObject::invokeMethod(&window, "on_actionProbe_Settings_triggered", Qt::DirectConnection);
    }
    bool openDeviceManager(QWidget* parent, QString& settingsDevice) override
    {
        if (!machine.openDeviceManager) return false;
        ApplyFiberDeviceLists(true);
        return machine.openDeviceManager(parent, settingsDevice);
    }
    bool openDeviceSettings(QWidget* parent) override
    {
        return machine.openDeviceSettings && machine.openDeviceSettings(parent);
    }
    void openOperationsExport(QWidget* parent) override
    {
        if (machine.openOperationsExport) machine.openOperationsExport(parent);
    }
    void openCompanionSendWizard(QWidget* parent) override
    {
        if (machine.openCompanionSendWizard) machine.openCompanionSendWizard(parent);
    }
    void foldConsoleNotice() override
    {
        if (machine.foldConsoleNotice) machine.foldConsoleNotice();
    }

private:
    MainWindow& window;
    MachineSession& machine;
    MachinePrompts& prompts;
};

// The window as the job road sees it.
class WindowJobRoadHost : public JobRoadHost
{
public:
    WindowJobRoadHost(MainWindow& window, WindowMachineHost& machineHost, Ui::MainWindow& ui)
        : window(window)
        , machineHost(machineHost)
        , ui(ui)
    {
    }

    void commitEdits() override
    {
        EditWindow* view = ui.ewEdit;
        if (!view) return;
        view->CancelTool();
        // A number field being edited commits its value when it loses the focus.
        QWidget* focused = QApplication::focusWidget();
        view->setFocus();
        if (focused && focused != view) focused->setFocus();
    }
    void setLongOperation(bool on) override { window.Tick().suspended = on; }
    void refreshVariableText() override
    {
        if (auto* dock = window.findChild<VariableTextWidget*>(QString(), Qt::FindDirectChildrenOnly))
            dock->refresh();
    }
    bool autoSaveRunning() const override { return window.Documents().AutoSaveTimerRunning(); }
    void stopAutoSave() override { window.StopAutoSaveTimer(); }
    void startAutoSave() override { window.StartAutoSaveTimer(); }
    bool gcodeViewVisible() const override { return ui.operationsView->isVisible(); }
    void showGCodeView() override { machineHost.ShowGCodeView(); }
    void refreshOperationWarnings() override
    {
        if (OperationsView* view = window.operationsView()) view->RefreshIcons();
    }

private:
    MainWindow& window;
    WindowMachineHost& machineHost;
    Ui::MainWindow& ui;
};

// The window as its machine docks and the print-and-cut wizard see it.
class MachineDocksAdapter : public QObject, public MachineDocksHost, public PrintAndCutHost
{
public:
    explicit MachineDocksAdapter(MainWindow& w)
        : QObject(&w)
        , window(w)
    {
    }

    void PostProtocolMessage(int code, const QString& text) override
    {
        window.Machine().MessageCallback()->PostMessage(code, text);
    }
    void SetConsoleVerbose(bool on) override { window.SetVerboseConsole(on); }

    void SetFirstTargetPosition() override { window.on_actionSet_First_Target_Position_triggered(); }
    void SetSecondTargetPosition() override { window.on_actionSet_Second_Target_Position_triggered(); }
    void AlignOutputToTargets(bool scaled, bool) override
    {
        if (scaled)
            window.on_actionAlign_Output_to_Targets_triggered();
        else
            window.on_actionAlign_Output_to_Targets_no_scaling_triggered();
    }
    // The wizard shows the targets' state itself.
    void ResetPrintAndCutTargets() override { window.ResetPrintAndCut(); }
    bool SelectionBounds(Rect2& bounds) const override
    {
        const ShapeSelection& selection = window.Selection();
        if (selection.shapes.isEmpty()) return false;
        bounds = selection.GetBounds();
        return true;
    }

private:
    MainWindow& window;
};

} // namespace

WindowMachineHost::WindowMachineHost(MainWindow& window)
    : window(window)
{
}

MachineSession& WindowMachineHost::Session() const
{
    return *window.machine;
}

std::unique_ptr<MachineSession> WindowMachineHost::MakeSession()
{
    auto session = std::make_unique<MachineSession>(*this);
    session->MakeWindowServers(RestActions(), CommandActions(), &window);
    return session;
}

// ---- The device: what the window shows of it.

QDockWidget* WindowMachineHost::RegisteredDock(const char* key) const
{
    return dockPanels.value(QLatin1String(key));
}

void WindowMachineHost::RestorePanelVisibility()
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        QDockWidget* dock = it.value();
        if (!dock) continue;
        const bool shown = SettingBool(
            device->Settings, it.key().toLatin1().constData(), dockPanelDefaults.value(it.key(), true));
        if (dock->isVisibleTo(&window) != shown) dock->setVisible(shown);
    }
}

void WindowMachineHost::SetControlPanelDevice(UserDeviceDef* device)
{
    if (window.m_controlDock) window.m_controlDock->controlWidget()->UpdateForDevice(device);
}

void WindowMachineHost::ApplyVendorMenu(const QJsonObject& deviceSettings, const UserDeviceDef* device)
{
    Ui::MainWindow& ui = *window.ui;
    QAction* menuAction = ui.menuVendorInfo->menuAction();
    menuAction->setVisible(false);
    const QJsonValue info = deviceSettings.value(QLatin1String("VendorInfo"));
    if (!info.isObject()) return;
    const QJsonObject vendor = info.toObject();
    const auto text = [&vendor](const char* key) { return vendor.value(QLatin1String(key)).toString(); };
    QString title = text("vendor_menu");
    if (title.isEmpty()) title = text("vendor_name");
    if (!title.isEmpty()) {
        menuAction->setText(title);
        menuAction->setVisible(true);
    }
    const std::pair<const char*, QAction*> links[] = {
        { "vendor_url", ui.actionVendor_URL },
        { "support_url", ui.actionSupport_URL },
        { "support_email", ui.actionSupport_Email },
        { "community_url", ui.actionCommunity_URL },
    };
    for (const auto& [key, action] : links) {
        const QString value = text(key);
        action->setEnabled(!value.isEmpty());
        action->setData(value);
    }
    ui.actionVendor_URL->setIcon(VendorDeviceIcon(device));
}

// What SetCurrentDevice shows of a device, before its link opens.
void WindowMachineHost::shapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings)
{
    Ui::MainWindow& ui = *window.ui;
    QDockWidget* console = RegisteredDock("DockState_Console");
    QDockWidget* macros = RegisteredDock("DockState_Macros");
    ApplyVendorMenu(settings, device);

    ui.actionMachine_Settings->setVisible(protocol->HasFirmwareSettings());
    if (auto* status = window.findChild<LaserStatus*>()) status->setAutoFeed(false);
    ui.actionCenter_Finder->setVisible(true);
    ui.actionInterval_Test->setVisible(false);

    ShowDock(console, protocol->CanCommunicate());
    ShowDock(macros, protocol->CanCommunicate());
    ui.actionFocus_Test->setVisible(IsGCodeProtocol(protocol));

    // The job panel's buttons, found by name: the panel builds them.
    const auto button
        = [this](const char* name) { return window.findChild<QAbstractButton*>(QLatin1String(name)); };
    if (QAbstractButton* frame = button("pbOFrame")) frame->setVisible(IsGCodeProtocol(protocol));
    const bool canSave = protocol->SupportsFileOutput();
    QAbstractButton* saveButton = button("pbSaveToUFile");
    QAbstractButton* runButton = button("pbRunFile");
    if (canSave) {
        const QString type = protocol->GetOutputFileTypeName();
        const QString saveText = MainWindow::tr("Save %1", "Save <laser file format name>").arg(type);
        if (saveButton) saveButton->setText(saveText);
        ui.actionSave_cut_file->setText(saveText);
        if (runButton)
            runButton->setText(MainWindow::tr("Run %1", "Run / execute <laser file format name>").arg(type));
    }
    if (saveButton) saveButton->setVisible(canSave);
    if (runButton) runButton->setVisible(canSave);
    ui.actionSave_cut_file->setVisible(canSave);

    const bool send = protocol->UploadsWholeFile() || SettingBool(settings, "EnableFerryloft", false);
    if (QAbstractButton* sendButton = button("pbSendFile")) {
        sendButton->setVisible(send);
        sendButton->setEnabled(send && canSave);
    }
    if (QWidget* askName = window.findChild<QWidget*>(QStringLiteral("cbAskForSentName")))
        askName->setVisible(send);
    if (QAbstractButton* start = button("pbStart"))
        start->setVisible(!(send && SettingBool(settings, "DisableStart", false)));
}

void WindowMachineHost::showNoDevice()
{
    Ui::MainWindow& ui = *window.ui;
    ui.actionMachine_Settings->setVisible(false);
    ui.actionRotary_Setup->setVisible(false);
    // The form's placeholder title is no vendor's.
    ui.menuVendorInfo->menuAction()->setVisible(false);
    ShowDock(RegisteredDock("DockState_Console"), false);
    ShowDock(RegisteredDock("DockState_Macros"), false);
    SetControlPanelDevice(nullptr);
}

void WindowMachineHost::updateControlPanel(UserDeviceDef* device)
{
    CNCControlDock* dock = window.m_controlDock;
    if (!dock) return;
    CNCControlWidget* panel = dock->controlWidget();
    panel->UpdateForDevice(device);
    dock->setEnabled(true);
    panel->UpdateUnitLabels();
    panel->UpdateForDevice(device);
    panel->ToolSettingsChanged(&window);
}

void WindowMachineHost::finishDeviceSwitch(UserDeviceDef* device)
{
    if (window.m_operationsLibraryDock) window.m_operationsLibraryDock->setDevice(device);
    window.ui->dwTop->UpdateColumns();

    // The job anchors: an empty page takes the preferences', a drawn one keeps its own.
    Project* project = window.m_project.get();
    Preferences& preferences = *window.m_preferences;
    if (project) {
        if (project->FirstShapeOfCurrentPage()) {
            preferences.SetAlignH(project->uiPrefs.alignH);
            preferences.SetAlignV(project->uiPrefs.alignV);
        } else {
            project->uiPrefs.FromPreferences(preferences);
        }
    }
    window.ApplySimpleMode(preferences.SimpleMode);
}

Preferences* WindowMachineHost::machinePreferences() const
{
    return window.m_preferences.get();
}

Project* WindowMachineHost::machineProject() const
{
    return window.m_project.get();
}

const CNCProjectSetup* WindowMachineHost::machineStockSetup() const
{
    return window.m_operations ? &window.m_operations->cncSetup : nullptr;
}

QList<Shape*> WindowMachineHost::machineSelection() const
{
    return window.selection.shapes;
}

Matrix2 WindowMachineHost::machinePrintAndCutTransform() const
{
    return window.Design().PrintCut().Transform();
}

float WindowMachineHost::controlXYSpeed() const
{
    CNCControlWidget* panel = window.m_controlDock ? window.m_controlDock->controlWidget() : nullptr;
    return panel ? panel->xySpeed()->value() : 0.0f;
}

void WindowMachineHost::clearMachineStatus()
{
    if (QLabel* label = window.StatusWidgets().StatusLabel()) label->clear();
}

void WindowMachineHost::resetPrintAndCut()
{
    window.ResetPrintAndCut();
}

void WindowMachineHost::resetOverrides()
{
    window.ResetOverrides();
}

void WindowMachineHost::shareProjectStock()
{
    ShareProjectStockWithProtocol(window.m_operations ? &window.m_operations->cncSetup : nullptr);
}

void WindowMachineHost::syncUnitControls()
{
    window.SyncUnitControls();
}

void WindowMachineHost::updateWindowTitle()
{
    window.UpdateWindowTitle();
}

void WindowMachineHost::restartRestForDevice()
{
    Session().Rest().RestartForDevice();
}

void WindowMachineHost::deviceSettingsApplied(UserDeviceDef* device)
{
    if (window.m_controlDock) {
        CNCControlWidget* panel = window.m_controlDock->controlWidget();
        panel->UpdateForDevice(device);
        panel->UpdateUnitLabels();
    }
    if (OperationsView* view = window.operationsView()) view->UpdateColumns();
    window.ApplySimpleMode(window.m_preferences->SimpleMode);
}

void WindowMachineHost::showStatusText(const QString& text)
{
    if (QLabel* label = window.StatusWidgets().StatusLabel()) label->setText(text);
}

void WindowMachineHost::raiseConsole()
{
    if (Session().showConsole) Session().showConsole();
}

void WindowMachineHost::showDeviceError(const QString& headline, const QString& detail, bool alarm)
{
    if (Session().showDeviceError) Session().showDeviceError(headline, detail, alarm);
}

void WindowMachineHost::appendConsoleLine(const QString& line, int code)
{
    if (Session().consoleLine) Session().consoleLine(line, code);
}

void WindowMachineHost::queuePrompt(MachinePrompt prompt, const QString& text)
{
    switch (prompt) {
    case MachinePrompt::PauseRequest:
        window.shell->prompts.SetPendingStatus(text);
        QTimer::singleShot(50, &window, &MainWindow::ShowMachineStatusMsg);
        break;
    case MachinePrompt::SizeMismatch:
        QTimer::singleShot(50, &window, &MainWindow::ShowMachineSizeMismatch);
        break;
    case MachinePrompt::Alarm2Help:
        QTimer::singleShot(50, &window, &MainWindow::ShowAlarm2Help);
        break;
    case MachinePrompt::ConnectionLostHelp:
        // The link may be gone when the help asks.
        window.shell->prompts.KeepLostLinkName(text);
        QTimer::singleShot(50, &window, &MainWindow::ShowConnectionLostHelp);
        break;
    }
}

void WindowMachineHost::applyFontScale(float fontSize)
{
    window.ApplyFontScale(fontSize);
}

void WindowMachineHost::applyToolButtonSize(int size)
{
    window.ApplyToolButtonSize(size);
}

void WindowMachineHost::reloadShxFonts()
{
    window.LoadShxFonts();
}

void WindowMachineHost::restartRestForNetworkAccess()
{
    Session().Rest().RestartForNetworkAccess();
}

void WindowMachineHost::requestRestart()
{
    window.RequestRestart(true, false);
}

// ---- The console and the macros dock.

void WindowMachineHost::BuildMachineDocks()
{
    MachineSession& machine = Session();
    auto* adapter = new MachineDocksAdapter(window);

    auto* console = new ConsoleWidget(adapter, &window);
    console->setObjectName(QStringLiteral("Console"));
    window.addDockWidget(Qt::BottomDockWidgetArea, console);
    auto* macros = new MacroDock(adapter, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, macros);
    // Shown once a device whose protocol talks to its machine is selected.
    console->hide();
    macros->hide();
    dockPanels.insert(QStringLiteral("DockState_Console"), console);
    dockPanelDefaults.insert(QStringLiteral("DockState_Console"), true);
    dockPanels.insert(QStringLiteral("DockState_Macros"), macros);
    dockPanelDefaults.insert(QStringLiteral("DockState_Macros"), true);

    machine.consoleLine = [console](const QString& line, int code) { console->appendMessage(line, code); };
    machine.consoleVerbose = [console] { return console->isVerbose(); };
    machine.showConsole = [console] {
        console->show();
        console->raise();
    };
    machine.showDeviceError = [console](const QString& headline, const QString& detail, bool alarm) {
        console->showAlarm(headline, detail, alarm);
    };
    // The job panel's Stop: the user's word that the alarm is seen.
    machine.foldConsoleNotice = [console] { console->hideAlarm(); };
    machine.followConsoleAlarm = [console] {
        Protocol* protocol = theApp.protocol;
        console->followController(protocol && protocol->IsConnected(),
            JobControlWidget::IsControllerLocked(protocol), JobControlWidget::LockAdvice(protocol));
    };
    machine.refreshMacroButtons = [macros] { macros->refreshMacros(); };
    window.Design().PrintCut().makePnCWizard
        = [adapter](QWidget* parent) -> QDialog* { return new PnCDialog(*adapter, parent); };

    DialogFactory::instance().addDialog<>(
        QLatin1String(DialogNames::HotkeyEditor), [](QWidget* parent) -> QDialog* {
            return TheHotkeyTable ? new HotKeyEditor(*TheHotkeyTable, parent) : nullptr;
        });
    window.ui->ewEdit->Renderer().paintTargets
        = [](QPainter& painter, const QTransform& view) { GlobalPrintCut.Paint(painter, view); };
}

// ---- The job road: requests go to the job dispatcher, whose hooks reach the
// design view, the auto-save timer and the control layout's G-code list.

void WindowMachineHost::BuildJobRoad()
{
    Ui::MainWindow& ui = *window.ui;
    MachineSession& machine = Session();
    GCodeListPanel& gcodeList = machine.MakeGCodeList(*ui.listOperations, *ui.operationsView, &window);
    // The window follows the current row of the list's model; again after every new model.
    gcodeList.connectSelection = [this] {
        if (QItemSelectionModel* rows = window.ui->listOperations->selectionModel())
            QObject::connect(rows, &QItemSelectionModel::currentChanged, &window,
                &MainWindow::ListOperation_LineChanged, Qt::UniqueConnection);
    };
    machine.MakeJobRoad(std::make_unique<WindowJobRoadHost>(window, *this, ui), &window);
    machine.Commands().startCurrentJob = [this] { window.RequestJob(JOB_START, nullptr); };
    window.design->requestJob = [this](int mode) { window.RequestJob(mode, nullptr); };
    BuildJobPreview();
}

void WindowMachineHost::ShowGCodeView()
{
    const JobDispatcher& jobs = Session().Road().Dispatcher();
    Session().GCodeList().ShowLines(jobs.gcodeLines, jobs.operationStarts);
}

// The job views: preview mode opens the preview dialog over the built job;
// control mode shows the job beside the G-code list, built through the
// G-code view mode.
void WindowMachineHost::BuildJobPreview()
{
    Ui::MainWindow& ui = *window.ui;
    MachineSession& machine = Session();
    JobDispatcher& jobs = machine.Road().Dispatcher();
    jobs.runPreview = [this, &machine](CutBuilder& builder, const Point2& origin, bool) {
        PreviewDialog dialog(&window);
        dialog.setWindowFlag(Qt::Window);
        dialog.SetJob(&builder, origin);
        if (machine.runPreviewDialog)
            machine.runPreviewDialog(dialog);
        else
            dialog.exec();
        // Nothing more follows from the preview.
        JobDispatcher::PreviewAnswer answer;
        answer.accepted = dialog.result() == QDialog::Accepted;
        return answer;
    };

    // The Preview command of the menu and the main tool bar.
    QObject::connect(
        ui.actionPreview, &QAction::triggered, &window, [this] { window.RequestJob(JOB_PREVIEW, nullptr); });

    // The form's placeholder beside the G-code list becomes the job view.
    auto* view = new StaticSimulationWidget;
    view->setObjectName(QStringLiteral("simulationPreview"));
    QWidget* placeholder = ui.simulationPreview;
    ui.splitterGandP->replaceWidget(ui.splitterGandP->indexOf(placeholder), view);
    delete placeholder;
    ui.simulationPreview = view;
    view->hide();
    simulation = view;

    jobs.loadSimulation = [view](CutBuilder& builder, const Point2& origin) {
        view->SetJob(builder, Point3(origin.x, origin.y, StockTop(builder)), true);
    };
    auto* delegate = new GCodeLineItemDelegate(&window);
    jobs.gcodeViewReady = [this, view, delegate, &jobs] {
        ShowGCodeView();
        view->gcodeLines = jobs.gcodeLines;
        window.ui->listOperations->setItemDelegate(delegate);
    };
    machine.GCodeList().simulationLineCount = [view] { return int(view->coordinates.size()); };
    machine.GCodeList().moveSimulationMarker = [view](int line) { view->SetCursorLine(line); };
}

void WindowMachineHost::ControlModeJobView(bool entering)
{
    StaticSimulationWidget* view = simulation;
    if (!view) return;
    if (!entering) {
        view->Stop();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    view->Start(window.ui->listOperations);
    // An empty project has nothing to list (and nothing to tell the user).
    if (!theApp.cutRegistry || theApp.cutRegistry->Cuts().isEmpty()) return;
    JobDispatcher& jobs = Session().Road().Dispatcher();
    if (!jobs.RequestJob(JOB_GCODE_VIEW, nullptr)) return;
    try {
        view->BuildCoordinateBuffer();
    } catch (const std::bad_alloc&) {
        // The G-code list stays; only the view of its moves is given up.
        view->coordinates = QList<GCodeCoordinate>();
        view->executableLines = QList<int>();
        if (jobs.showCritical)
            jobs.showCritical(MainWindow::tr("Not enough memory"),
                MainWindow::tr(
                    "There was not enough memory to show the moves of this job beside its G-code."));
        return;
    }
    qInfo().noquote() << QStringLiteral("Control Mode ready in %1 msecs").arg(timer.elapsed());
}

// ---- The "Move" dock over the machine control, and the job-control dock,
// linked to the session by JobControlLink.

void WindowMachineHost::BuildControlDock()
{
    // A child of the window: it goes with it and clears its pointer then.
    TheMachineControl = new Core_MachineControl(&window);
    UseMessageBoxes(*TheMachineControl, &window);
    UseFirmwareDialogs(&window);
    window.m_controlDock = new CNCControlDock(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, window.m_controlDock);
    CNCControlWidget* panel = window.m_controlDock->controlWidget();
    panel->connectSignals();
    panel->UpdateUnitLabels();
    panel->ToolSettingsChanged(panel);
    panel->UpdateForDevice(theApp.currentDevice);
}

void WindowMachineHost::BuildJobControl()
{
    MachineSession& machine = Session();
    JobControlWidget* dock = window.ui->dwBottom;
    JobControlLink& link = machine.MakeJobControl(
        std::make_unique<WindowJobControlLinkHost>(window, machine, window.shell->prompts), *dock,
        *window.ui->actionSave_cut_file);

    machine.refreshJobControl = [dock] { dock->RefreshStatus(); };
    machine.openDeviceSettings
        = [this](QWidget* parent) { return Session().RunDeviceSettings(parent ? parent : &window, true); };
    machine.selectedPort = [dock] { return dock->SelectedPort(); };
    JobCommands& commands = machine.Commands();
    commands.SetPanel(dock);
    commands.stopJob = [dock] { dock->onPbStopClicked(); };
    commands.pauseJob = [dock] { dock->onPbPauseClicked(); };
    // The shortcuts of the job commands press what the dock's buttons press.
    commands.runJobCommand = [dock](JobCommand command) {
        switch (command) {
        case JobCommand::Start:
            dock->onPbStartClicked();
            break;
        case JobCommand::Send:
            dock->onPbSendFileClicked();
            break;
        case JobCommand::Frame:
            dock->onPbFrameClicked();
            break;
        case JobCommand::RubberBandFrame:
            dock->onPbOFrameClicked();
            break;
        case JobCommand::Home:
            dock->onPbHomeClicked();
            break;
        }
    };
    // The command port's "START" asks what a press of Start asks.
    commands.startCurrentJob = [dock] { dock->RunStartChecklist(); };
    // The dock's Devices button opens the device list; its preferences
    // import is the window's own command.
    machine.openDeviceManager = [this](QWidget* parent, QString& settingsDevice) {
        return RunDevicesDialog(parent, settingsDevice, [this](QWidget*) { window.ImportPreferences(1); });
    };
    link.Setup();
}

// ---- The REST servers and the command port: what their commands do in the window.

void WindowMachineHost::SetupRest()
{
    WindowRestServers& rest = Session().Rest();
    if (!rest.SetUp()) return;
    rest.checkFirewallPrompt = [] {
        if (theApp.appApiManager) theApp.appApiManager->checkFirewallPrompt();
    };
}

WindowRestServers::Actions WindowMachineHost::RestActions()
{
    WindowRestServers::Actions actions;
    actions.preferences = [this] { return window.m_preferences.get(); };
    actions.viewCentre = [this] { return window.Documents().ViewCentre(); };
    actions.importFile = [this](const QString& path, const Point2& target, const RestImportAnchor& anchor) {
        return window.ImportFile(path, target, true, true, anchor.horizontal, anchor.vertical);
    };
    actions.openProject = [this](const QString& path) {
        return window.LoadProject(path, false, false) && window.m_project
            && window.m_project->fileName == path;
    };
    // Through the dock's own Start, with its checks and questions.
    actions.startJob = [this] {
        if (auto* dock = window.findChild<JobControlWidget*>()) dock->onPbStartClicked();
    };
    return actions;
}

namespace {

// The window to the front, as a second start's file or a command brings it,
// with the dialog it shows, if any, still in front of it.
void BringForward(QWidget& window)
{
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &window) {
        dialog->raise();
        dialog->activateWindow();
    }
}

// The question before a command that came by UDP: which program sent it
// cannot be told, so the user says whether it is theirs.
bool AskAboutPortCommand(QWidget& window, PortCommand command, const QString& path)
{
    QString title;
    QString asks;
    QString accept;
    switch (command) {
    case PortCommand::Open:
        title = QCoreApplication::translate("MainWindow", "Open File?");
        asks = QCoreApplication::translate(
            "MainWindow", "A program on this computer asks %1 to open this file:\n\n%2")
                   .arg(ProductName, path);
        accept = QCoreApplication::translate("MainWindow", "&Open");
        break;
    case PortCommand::ForceOpen:
        title = QCoreApplication::translate("MainWindow", "Discard Changes and Open File?");
        asks = QCoreApplication::translate("MainWindow",
            "A program on this computer asks %1 to open this file, discarding the changes to the open "
            "project without saving them:\n\n%2")
                   .arg(ProductName, path);
        accept = QCoreApplication::translate("MainWindow", "&Discard and Open");
        break;
    case PortCommand::Close:
        title = QCoreApplication::translate("MainWindow", "Close %1?").arg(ProductName);
        asks = QCoreApplication::translate("MainWindow", "A program on this computer asks %1 to close.")
                   .arg(ProductName);
        accept = QCoreApplication::translate("MainWindow", "&Close");
        break;
    case PortCommand::ForceClose:
        title = QCoreApplication::translate("MainWindow", "End %1?").arg(ProductName);
        asks = QCoreApplication::translate("MainWindow",
            "A program on this computer asks %1 to end at once, without saving the changes to the project.")
                   .arg(ProductName);
        accept = QCoreApplication::translate("MainWindow", "&End Now");
        break;
    case PortCommand::Start:
        title = QCoreApplication::translate("MainWindow", "Start the Job?");
        asks = QCoreApplication::translate(
            "MainWindow", "A program on this computer asks %1 to start the job on the machine.")
                   .arg(ProductName);
        accept = QCoreApplication::translate("MainWindow", "&Start");
        break;
    }
    const QString text = asks
        + QCoreApplication::translate("MainWindow",
            "\n\nWhich program sent the request cannot be told: another user of this computer may have sent "
            "it. Allow it only if you asked for it.");
    BringForward(window);
    return ShowTwoButtonMessage(AlertIcon::Warning, title, text, accept,
        QCoreApplication::translate("MainWindow", "Do&n't Allow"), false, &window);
}

} // namespace

WindowCommandPort::Actions WindowMachineHost::CommandActions()
{
    WindowCommandPort::Actions actions;
    // A job that runs the event loop for its progress holds the page's
    // shapes before its dialog shows: a file opened meanwhile would free them.
    actions.blocked = [this] {
        return QApplication::activeModalWidget() != nullptr || window.ModelessToolOpen()
            || InputHold::Active();
    };
    // A project this window has open already is brought forward, not read
    // again over its changes.
    actions.open = [this](const QString& path, bool isProject) {
        // A window that is closing opens nothing more.
        if (theApp.mainWindowClosing) return false;
        BringForward(window);
        if (window.Documents().IsOpenProject(path)) return true;
        return window.LoadProject(path, isProject, true);
    };
    actions.allow = [this](PortCommand command, const QString& path) {
        return AskAboutPortCommand(window, command, path);
    };
    // The set-up of a new project and the notes of a first start step aside
    // for a handed-over file; nothing does while a job holds the window.
    actions.giveWay = [](const std::function<bool()>& open) {
        if (InputHold::Active()) return false;
        auto* dialog = dynamic_cast<GivesWayToFiles*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->GivesWay()) return false;
        dialog->OpenInstead(open);
        return true;
    };

    actions.forceOpen = [this](const QString& path) {
        if (window.m_project) window.m_project->modified = false;
        window.activateWindow();
        window.LoadProject(path, false, false);
    };
    actions.closeAllWindows = [] { QApplication::closeAllWindows(); };
    // Not quit(): that asks every window to close first, with its questions.
    actions.quitAtOnce = [] { QCoreApplication::exit(0); };
    // A locked controller: "!" and the reason in the console; a box on the
    // machine's screen would wait for someone who may not be there.
    const auto refusedWhileLocked = [this] {
        Protocol* protocol = theApp.protocol;
        if (!JobControlWidget::IsControllerLocked(protocol)) return false;
        QString text = QCoreApplication::translate(
            "MainWindow", "START from the command port refused: unlock or home the machine first.");
        const QString advice = JobControlWidget::LockAdvice(protocol);
        if (!advice.isEmpty()) text += QLatin1Char(' ') + advice;
        Session().MessageCallback()->PostMessage(MsgCode_NotSent, text);
        return true;
    };
    // One start at a time: nothing more is asked until its questions ran.
    actions.startRefused = [this, refusedWhileLocked] { return portStartWaiting || refusedWhileLocked(); };
    actions.startCurrentJob = [this, refusedWhileLocked] {
        // Locked while the user was asked.
        if (refusedWhileLocked()) return false;
        // Run after this read, outside the window's tick: the questions the
        // start may ask leave the command port answered meanwhile ("PING"
        // with "OK", the rest with "!"). Until it has run, another "START"
        // is refused.
        portStartWaiting = true;
        QTimer::singleShot(0, &window, [this] {
            JobCommands& commands = Session().Commands();
            if (commands.startCurrentJob) commands.startCurrentJob();
            portStartWaiting = false;
        });
        return true;
    };
    return actions;
}

// ---- The settings window, whose host is the session.

void WindowMachineHost::ShowSettingsDialog()
{
    Ui::MainWindow& ui = *window.ui;
    Preferences& prefs = *window.m_preferences;
    const auto fontValue = [&prefs] {
        return prefs.envHighDpiScaling ? prefs.DisplayFontOffsetHDPI : prefs.DisplayFontHeight;
    };
    const bool simpleMode = prefs.SimpleMode;
    const bool defaultCamera = prefs.UseDefaultCameraCapture;
    const bool paletteLabels = prefs.ShowPaletteLabels;
    const float fontSize = fontValue();
    {
        // The dialog writes the preferences itself; Cancel undoes its previews.
        AppSettingsDialog dialog(SettingsPages(), nullptr);
        dialog.setStyleSheet(window.styleSheet());
        dialog.exec();
    }
    if (theApp.appApiManager && Session().Rest().checkFirewallPrompt) Session().Rest().checkFirewallPrompt();
    theApp.designUnits.SetType(prefs.units);

    const float newFontSize = fontValue();
    // A not-a-number value never compares equal, so it counts as a change.
    const bool fontChanged = !(newFontSize == fontSize);
    if (fontChanged) window.ApplyFontScale(newFontSize);
    sendLaserEvent(LE_VIEW_OPTIONS);
    sendLaserEvent(LE_UNITS_CHANGED);

    window.StopAutoSaveTimer();
    window.StartAutoSaveTimer();

    if (prefs.SimpleMode != simpleMode) {
        ui.tbArrangeLong->setVisible(!prefs.SimpleMode);
        ui.tbArrangement->setVisible(prefs.SimpleMode);
        window.ApplySimpleMode(prefs.SimpleMode);
    }
    if (prefs.UseDefaultCameraCapture != defaultCamera)
        ShowInfo(MainWindow::tr("Camera system change"),
            MainWindow::tr("The camera system change will not take effect until you restart %1")
                .arg(MainWindow::tr("Quenmark")));
    if (prefs.ShowPaletteLabels != paletteLabels || fontChanged) {
        window.RefreshCutPaletteIcons();
        sendLaserEvent(LE_LAYERS_CHANGED);
    }
    window.ApplyToolButtonSize(prefs.envHighDpiScaling ? prefs.ToolButtonSizeHDPI : prefs.ToolButtonSize);
    if (JobControlWidget* dock = window.jobControlDock())
        if (auto* start = dock->findChild<QPushButton*>(QStringLiteral("pbStart")))
            start->setFocusPolicy(prefs.NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
    window.SetUnits(prefs.units);
}

// ---- The design view's job checks: the toolpath preview, the troubleshooter
// with its dialog, and the tab wizard.

void WindowMachineHost::BuildPreviewTools()
{
    Ui::MainWindow& ui = *window.ui;
    RegisterJobCheckTools();
    // The operations list starts both tools and the wizard. The preview
    // shows the operation selected there whether or not the list has the
    // focus: View Paths hands the focus to the design view.
    selectedOperation = [&ui] { return ui.dwTop->FirstSelectedOperation(); };
    window.design->viewToolAvailable
        = [](int mode) { return mode == ToolMode_ToolpathViewer || mode == ToolMode_TroubleShooter; };
    window.design->showTabWizard = [this] { window.design->ShapeDialogs().ShowTabWizard(); };
    // Escape leaves the toolpath preview wherever the window's focus is,
    // not only in the design view: choosing another operation puts it in
    // the operations list.
    auto* leavePreview = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    window.leavePreviewShortcut = leavePreview;
    leavePreview->setObjectName(QStringLiteral("leavePreviewShortcut"));
    leavePreview->setEnabled(false);
    QObject::connect(leavePreview, &QShortcut::activated, &window, [this] {
        if (window.ToolMode() != ToolMode_ToolpathViewer) return;
        window.SetToolMode(ToolMode_Select);
        window.UpdateSelectionInfo();
    });
    window.design->makeTabWizard = [](const QList<Shape*>& shapes, QWidget* parent) -> QWidget* {
        auto* wizard = new TabWizardDialog(parent);
        wizard->SetShapes(shapes);
        return wizard;
    };
    // The troubleshooter's dialog comes after the view has made the tool;
    // the other modes keep whatever window maker was there.
    window.Modes().makeToolWindow
        = [&ui, other = std::move(window.Modes().makeToolWindow)](int mode, QWidget* parent) -> QDialog* {
        if (mode != ToolMode_TroubleShooter) return other ? other(mode, parent) : nullptr;
        auto* tool = dynamic_cast<TroubleShooterTool*>(ui.ewEdit->Tool());
        if (!tool) return nullptr;
        auto* dialog = new TroubleshooterDialog(parent);
        tool->SetDialog(dialog);
        return dialog;
    };
}

CutBuildReporter* WindowMachineHost::BuildReporter()
{
    if (!buildReporter) buildReporter = std::make_shared<CutBuildDialogs>(&window);
    return buildReporter.get();
}
