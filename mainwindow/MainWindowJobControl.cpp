// The job-control dock of the window: what its link to the machine session
// reaches of the window, and the dock's hooks.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "cnc/FiberDeviceLists.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/machine/JobControlLink.h"
#include "ui/device/widgets/DevicesDialog.h"

#include <QLabel>

namespace {

// Joins the job-control dock, the machine session and the window. SetupJobControl creates this
// host, then the link that works through it, and fills in the hooks by which other parts reach the
// dock: status refresh, port choice, stop, pause and the shortcut commands. In the other direction
// the link calls the host, which passes requests on to the window or to one of its optional dialog
// hooks. The small forwarding methods at the end need the link, so SetupJobControl has to run
// before them.
class WindowJobControlLinkHost : public JobControlLinkHost
{
public:
    explicit WindowJobControlLinkHost(MainWindow& window)
        : window(window)
    {
    }

    bool isControlMode() const override { return window.IsControlMode(); }
    bool monitorOff() const override { return window.MonitorOff(); }
    void toggleControlOrEditMode() override { window.ToggleControlOrEditMode(); }
    bool requestJob(int mode) override { return window.RequestJob(mode, nullptr); }
    void runGCodeFile(QWidget* parent) override { window.RunGCodeFile(parent); }
    bool hasSelection() const override { return !window.selectedShapes().isEmpty(); }
    Project* jobProject() const override { return window.project(); }
    void forgetSizeMismatchQuestion() override { window.ForgetSizeMismatchQuestion(); }
    void updateWindowTitle() override { window.UpdateWindowTitle(); }
    void showStatusMessage(const QString& text) override
    {
        // Without a status label the message is dropped.
        if (QLabel* label = window.StatusLabel()) label->setText(text);
    }
    void raiseControlDock() override { window.FocusMoveDock(); }
    void setJobPanelHoming(bool homing) override { window.setJobPanelHoming(homing); }
    void openProbeSettings() override
    {
        // The slot is looked up by its name at run time, so renaming it compiles without complaint
        // and the call then fails with only a Qt warning. The direct connection runs the slot
        // before this method returns.
        QMetaObject::invokeMethod(&window, "on_actionProbe_Settings_triggered", Qt::DirectConnection);
    }
    bool openDeviceManager(QWidget* parent, QString& settingsDevice) override
    {
        // An unset hook answers false and leaves settingsDevice untouched. The fiber device lists
        // are applied only when a manager is going to open, and before it does.
        if (!window.openDeviceManager) return false;
        ApplyFiberDeviceLists(true);
        return window.openDeviceManager(parent, settingsDevice);
    }
    bool openDeviceSettings(QWidget* parent) override
    {
        // The hook is tested before it is called, so an unset one simply reports false.
        return window.openDeviceSettings && window.openDeviceSettings(parent);
    }
    void openOperationsExport(QWidget* parent) override
    {
        if (window.openOperationsExport) window.openOperationsExport(parent);
    }
    void openCompanionSendWizard(QWidget* parent) override
    {
        if (window.openCompanionSendWizard) window.openCompanionSendWizard(parent);
    }
    void foldConsoleNotice() override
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
    // The host comes first because the link's constructor takes it by reference. The machine
    // object must already exist too, as it is dereferenced in the next statement.
    jobControlHost = std::make_unique<WindowJobControlLinkHost>(*this);
    jobControl = std::make_unique<JobControlLink>(*jobControlHost, *machine, *dock, *ui->actionSave_cut_file);

    // The lambdas here keep the plain dock pointer, so they may be called only while the form's
    // dock exists.
    refreshJobControl = [dock] { dock->RefreshStatus(); };
    // A caller without a parent widget gets the main window as the dialog's parent.
    openDeviceSettings
        = [this](QWidget* parent) { return machine->RunDeviceSettings(parent ? parent : this, true); };
    selectedPort = [dock] { return dock->SelectedPort(); };
    JobCommands& commands = machine->Commands();
    commands.SetPanel(dock);
    // Stop and pause call the dock's own click handlers, so a request from elsewhere takes the
    // same path as the button.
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
    openDeviceManager = [this](QWidget* parent, QString& settingsDevice) {
        // settingsDevice is passed by reference through to the dialog, which lets the caller read
        // back what the dialog stores there. The inner lambda ignores the widget it is offered.
        return RunDevicesDialog(parent, settingsDevice, [this](QWidget*) { ImportPreferences(1); });
    };
    // Runs last, when the panel, the commands and the hooks above are all in place.
    jobControl->Setup();
}

void MainWindow::UpdateStartButton()
{
    jobControl->UpdateStartButton();
}
void MainWindow::SelectStartupDevice()
{
    jobControl->SelectStartupDevice();
}
bool MainWindow::RouteJobControlEvent(QEvent* event)
{
    return jobControl->RouteEvent(event);
}
