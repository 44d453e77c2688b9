// The job-control dock of the window: what the dock reaches of the window,
// the start-button update and the device events.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/FiberDeviceLists.h"
#include "controls/QDeviceComboBox.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "core/VariableTextSettings.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/JobControlWidget.h"
#include "machine/widgets/RunProbeWizard.h"
#include "mainwindow/DockPanels.h"
#include "project/Project.h"
#include "shapes/text/TextShape.h"
#include "ui/device/widgets/DevicesDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

class WindowJobControlHost : public JobControlHost
{
public:
    explicit WindowJobControlHost(MainWindow& window)
        : window(window)
    {
    }

    bool IsControlMode() const override { return window.IsControlMode(); }
    bool MonitorOff() const override { return window.MonitorOff(); }
    void ToggleControlOrEditMode() override
    {
        window.ToggleControlOrEditMode();
        window.UpdateStartButton();
    }
    bool RequestJob(int mode) override { return window.RequestJob(mode, nullptr); }
    void RunGCodeFile(QWidget* parent) override { window.RunGCodeFile(parent); }

    QList<QPointF> CollectFramePoints(int kind, bool discard) override
    {
        return window.Machine().JobFramePoints(kind, discard);
    }
    bool HasSelection() const override { return !window.selectedShapes().isEmpty(); }
    void SetVariableTextOutput(bool on) override
    {
        Project* project = window.project();
        if (on && project) GlobalVariableText.OpenCsvFile(false, project->fileName);
        EvaluateVariableText = on;
        if (project) project->RefreshVariableShapes();
    }
    bool FrameRectangle(const QRectF& r) override
    {
        Rect2 rectangle;
        rectangle.x = float(r.x());
        rectangle.y = float(r.y());
        rectangle.width = float(r.width());
        rectangle.height = float(r.height());
        return window.FrameRectangle(rectangle, 0.0f);
    }
    bool FramePoints(const QList<QPointF>& points) override
    {
        return window.Machine().FrameRubberBand(points);
    }

    void SetCurrentDevice(UserDeviceDef* device, const QString& port, bool doConnect) override
    {
        window.SetCurrentDevice(device, port, doConnect);
        window.UpdateStartButton();
    }
    void CloseCurrentDevice() override { window.CloseCurrentDevice(); }
    void LeavingDevice() override
    {
        window.ForgetSizeMismatchQuestion();
        ApplyFiberDeviceLists(false);
        StorePanelVisibility();
        sendLaserEvent(LE_UNITS_CHANGED);
    }
    void DeviceChosen() override
    {
        if (Project* project = window.project()) project->modified = true;
        window.UpdateWindowTitle();
    }
    void ShowStatusMessage(const QString& text) override
    {
        if (QLabel* label = window.StatusLabel()) label->setText(text);
    }
    void UpdateStartButton() override { window.UpdateStartButton(); }
    void RaiseControlDock() override { window.FocusMoveDock(); }
    void HomeXY() override
    {
        window.setJobPanelHoming(true);
        if (TheMachineControl) TheMachineControl->HomeXY_clicked();
    }
    void OpenProbeSettings() override
    {
        QMetaObject::invokeMethod(&window, "on_actionProbe_Settings_triggered", Qt::DirectConnection);
    }
    bool RunProbeWizard(QWidget* parent) override
    {
        return TheMachineControl && ::RunProbeWizard(TheMachineControl, parent);
    }
    // The device manager, the device settings, the operations export and the
    // companion app's send wizard are installed by their panels.
    bool OpenDeviceManager(QWidget* parent, QString& settingsDevice) override
    {
        if (!window.openDeviceManager) return false;
        ApplyFiberDeviceLists(true);
        return window.openDeviceManager(parent, settingsDevice);
    }
    bool OpenDeviceSettings(QWidget* parent) override
    {
        return window.openDeviceSettings && window.openDeviceSettings(parent);
    }
    void OpenOperationsExport(QWidget* parent) override
    {
        if (window.openOperationsExport) window.openOperationsExport(parent);
    }
    void OpenCompanionSendWizard(QWidget* parent) override
    {
        if (window.openCompanionSendWizard) window.openCompanionSendWizard(parent);
    }
    void FoldConsoleNotice() override
    {
        if (window.foldConsoleNotice) window.foldConsoleNotice();
    }

private:
    MainWindow& window;
};

} // namespace

JobControlWidget* MainWindow::jobControlDock() const
{
    return ui->dwBottom;
}

void MainWindow::SetupJobControl()
{
    JobControlWidget* dock = ui->dwBottom;
    m_jobControlHost = std::make_unique<WindowJobControlHost>(*this);
    dock->SetHost(m_jobControlHost.get());
    auto* mode = dock->findChild<QPushButton*>(QStringLiteral("pbOperationsVsEditMode"));
    connect(mode, &QPushButton::clicked, this, [this] { m_jobControlHost->ToggleControlOrEditMode(); });

    refreshJobControl = [dock] { dock->RefreshStatus(); };
    openDeviceSettings = [this](QWidget* parent) { return RunDeviceSettings(parent, true); };
    selectedPort = [dock] { return dock->SelectedPort(); };
    stopJob = [dock] { dock->onPbStopClicked(); };
    pauseJob = [dock] { dock->onPbPauseClicked(); };
    // The shortcuts of the job commands press what the dock's buttons press.
    runJobCommand = [dock](JobCommand command) {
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
    startCurrentJob = [dock] { dock->RunStartChecklist(); };
    // The dock's Devices button opens the device list; its preferences
    // import is the window's own command.
    openDeviceManager = [this](QWidget* parent, QString& settingsDevice) {
        return RunDevicesDialog(parent, settingsDevice, [this](QWidget*) { ImportPreferences(1); });
    };
    {
        const QSignalBlocker blocker(dock->findChild<QComboBox*>(QStringLiteral("cbDeviceList")));
        FillDeviceComboBox(dock->findChild<QComboBox*>(QStringLiteral("cbDeviceList")));
    }
    UpdateStartButton();
}

void MainWindow::SelectStartupDevice()
{
    if (theApp.preferences && !theApp.preferences->DeviceList.isEmpty()) ui->dwBottom->ReloadDeviceList();
}

void MainWindow::UpdateStartButton()
{
    JobControlWidget* dock = ui->dwBottom;
    const auto button
        = [dock](const char* name) { return dock->findChild<QAbstractButton*>(QLatin1String(name)); };
    const bool enabled = m_project && m_project->FirstShapeOfCurrentPage() && theApp.cutRegistry
        && !theApp.cutRegistry->Cuts().isEmpty();

    bool requireControlMode = true;
    if (UserDeviceDef* device = theApp.currentDevice) {
        ReadJsonBool(device->Settings, QLatin1StringView("RequireControlModeForSend"), requireControlMode);
        QAbstractButton* require = button("cbRequireControlMode");
        const QSignalBlocker blocker(require);
        require->setChecked(requireControlMode);
    }
    const bool inControlMode = IsControlMode();
    if (QAbstractButton* mode = button("pbOperationsVsEditMode")) {
        const QSignalBlocker blocker(mode);
        mode->setChecked(inControlMode);
    }
    QAbstractButton* start = button("pbStart");
    start->setEnabled(enabled && !dock->ControllerLocked());
    if (enabled) start->setText(inControlMode || !requireControlMode ? tr("Start") : tr("Process"));
    button("pbSendFile")->setEnabled(enabled);
    button("pbSaveToUFile")->setEnabled(enabled);
    if (enabled && m_project) button("cbAskForSentName")->setChecked(m_project->askForSendName);
    ui->actionSave_cut_file->setEnabled(enabled);
    button("pbFrame")->setEnabled(enabled);
    button("pbOFrame")->setEnabled(enabled);
}

bool MainWindow::RouteJobControlEvent(QEvent* event)
{
    JobControlWidget* dock = ui->dwBottom;
    switch (unsigned(event->type())) {
    case LE_PORT_CHANGED:
        if (const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(event))
            dock->SelectDevice(static_cast<UserDeviceDef*>(withArg->arg));
        return true;
    case LE_DEVICES_CHANGED:
        dock->ReloadDeviceList();
        return true;
    case LE_PROJECT_REPLACED:
    case LE_PROJECT_MODIFIED:
    case LE_PROJECT_MODIFIED_NOREDRAW:
    case LE_SHAPES_CHANGED:
    case LE_SHAPES_EDITED:
    case LE_UNDO_APPLIED:
    case LE_OPERATION_ADDED:
    case LE_OPERATION_REMOVED:
    case LE_OPERATIONS_RELOAD:
        UpdateStartButton();
        return false;
    default:
        return false;
    }
}
