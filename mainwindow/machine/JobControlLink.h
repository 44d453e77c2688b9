#pragma once

#include "machine/widgets/JobControlWidget.h"

#include <QPointer>

class MachineSession;
class Project;
class QAction;
class QEvent;

// What the job-control link needs of the window: its layout and display
// state, the job road, the design view's selection and the dialogs other
// panels install.
class JobControlLinkHost
{
public:
    virtual ~JobControlLinkHost() = default;

    virtual bool isControlMode() const = 0;
    virtual bool monitorOff() const = 0;
    virtual void toggleControlOrEditMode() = 0;
    virtual bool requestJob(int mode) = 0;
    virtual void runGCodeFile(QWidget* parent) = 0;
    virtual bool hasSelection() const = 0;
    // The open project; null while there is none.
    virtual Project* jobProject() const = 0;
    // The size-mismatch question is asked again for the next device.
    virtual void forgetSizeMismatchQuestion() = 0;
    virtual void updateWindowTitle() = 0;
    virtual void showStatusMessage(const QString& text) = 0;
    virtual void raiseControlDock() = 0;
    // The next enabling pass follows the homing the dock started.
    virtual void setJobPanelHoming(bool homing) = 0;
    virtual void openProbeSettings() = 0;
    // The dialogs of other panels; false (or nothing) while none is
    // installed. The device manager names the device whose settings the
    // user asked for.
    virtual bool openDeviceManager(QWidget* parent, QString& settingsDevice) = 0;
    virtual bool openDeviceSettings(QWidget* parent) = 0;
    virtual void openOperationsExport(QWidget* parent) = 0;
    virtual void openCompanionSendWizard(QWidget* parent) = 0;
    virtual void foldConsoleNotice() = 0;
};

// The job-control dock's link to the machine session and the window: the
// dock's host, its start, send, save and frame buttons following the page's
// shapes, the operations and the control mode, and the device events it
// follows.
class JobControlLink : public JobControlHost
{
public:
    // saveCutFile is the window's "Save cut file" action, enabled with the
    // dock's save button.
    JobControlLink(
        JobControlLinkHost& host, MachineSession& machine, JobControlWidget& dock, QAction& saveCutFile);
    ~JobControlLink() override;

    JobControlWidget& Dock() const { return dock; }

    // The dock takes this link as its host; its mode button, device list and
    // buttons are set up.
    void Setup();
    // The dock selects and connects the default device of the preferences.
    void SelectStartupDevice();
    void UpdateStartButton() override;
    // Device events and the changes the start button follows; false lets
    // the window's own routing handle the event too.
    bool RouteEvent(QEvent* event);

    // JobControlHost.
    bool IsControlMode() const override { return host.isControlMode(); }
    bool MonitorOff() const override { return host.monitorOff(); }
    void ToggleControlOrEditMode() override;
    bool RequestJob(int mode) override { return host.requestJob(mode); }
    void RunGCodeFile(QWidget* parent) override { host.runGCodeFile(parent); }
    QList<QPointF> CollectFramePoints(int kind, bool discard) override;
    bool HasSelection() const override { return host.hasSelection(); }
    void SetVariableTextOutput(bool on) override;
    bool FrameRectangle(const QRectF& r) override;
    bool FramePoints(const QList<QPointF>& points) override;
    void SetCurrentDevice(UserDeviceDef* device, const QString& port, bool doConnect) override;
    void CloseCurrentDevice() override;
    void LeavingDevice() override;
    void DeviceChosen() override;
    void ShowStatusMessage(const QString& text) override { host.showStatusMessage(text); }
    void RaiseControlDock() override { host.raiseControlDock(); }
    void HomeXY() override;
    void OpenProbeSettings() override { host.openProbeSettings(); }
    bool RunProbeWizard(QWidget* parent) override;
    bool OpenDeviceManager(QWidget* parent, QString& settingsDevice) override
    {
        return host.openDeviceManager(parent, settingsDevice);
    }
    bool OpenDeviceSettings(QWidget* parent) override { return host.openDeviceSettings(parent); }
    void OpenOperationsExport(QWidget* parent) override { host.openOperationsExport(parent); }
    void OpenCompanionSendWizard(QWidget* parent) override { host.openCompanionSendWizard(parent); }
    void FoldConsoleNotice() override { host.foldConsoleNotice(); }

private:
    JobControlLinkHost& host;
    MachineSession& machine;
    JobControlWidget& dock;
    QAction& saveCutFile;
    QPointer<JobControlWidget> dockAlive;
};
