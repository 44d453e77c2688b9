#pragma once

#include "CoreGui/laser/Connection_Serial.h"

#include <QDockWidget>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Protocol;
class UserDeviceDef;
class QPoint;
struct JobSettings;

namespace Ui {
class JobControlWidget;
}

// What the job-control dock needs of the window that holds it: the job road,
// the frame helpers, the current device and the dialogs of other panels.
// Every method does nothing (or answers "no") until the window overrides it.
class JobControlHost
{
public:
    virtual ~JobControlHost() = default;

    // The control layout is showing; the toggle switches between it and the
    // design layout.
    virtual bool IsControlMode() const { return false; }
    // The display is off or dimmed.
    virtual bool MonitorOff() const { return false; }
    virtual void ToggleControlOrEditMode() { }
    // A job run in the mode (1 start, 2 send, 3 save); true when its output succeeded.
    virtual bool RequestJob(int /*mode*/) { return false; }
    virtual void RunGCodeFile(QWidget* /*parent*/) { }

    // Frame outline points of kind 0 (operations set to output), 1 (every
    // operation) or 2 (the selection's); discard leaves out shapes not
    // wholly on the bed.
    virtual QList<QPointF> CollectFramePoints(int /*kind*/, bool /*discard*/) { return {}; }
    virtual bool HasSelection() const { return false; }
    // The variable-text output flag for a rubber-band frame: on before the
    // collection (the variable shapes take their output values), off after it.
    virtual void SetVariableTextOutput(bool /*on*/) { }
    // Traces the rectangle (run type "frame"); the outline along the points
    // with the record of a frame at the origin (run type "oframe").
    virtual bool FrameRectangle(const QRectF& /*rectangle*/) { return false; }
    virtual bool FramePoints(const QList<QPointF>& /*points*/) { return false; }

    // The device, its protocol and its connection become current; connects
    // only with doConnect.
    virtual void SetCurrentDevice(UserDeviceDef* /*device*/, const QString& /*port*/, bool /*doConnect*/) { }
    virtual void CloseCurrentDevice() { }
    // The outgoing device keeps its panel layout and per-device lists; the
    // units follow the next device.
    virtual void LeavingDevice() { }
    // The project was changed by the choice of a device.
    virtual void DeviceChosen() { }
    virtual void ShowStatusMessage(const QString& /*text*/) { }
    virtual void UpdateStartButton() { }
    // Raises the machine-control dock and gives it the keyboard focus.
    virtual void RaiseControlDock() { }
    // Sets the window's home-requested flag, then homes X and Y.
    virtual void HomeXY() { }
    // Folds the console's notice panel away.
    virtual void FoldConsoleNotice() { }

    // Dialogs of other panels.
    virtual void OpenProbeSettings() { }
    virtual bool RunProbeWizard(QWidget* /*parent*/) { return false; }
    // The device manager; on acceptance, settingsDevice names the device
    // whose settings the user asked to open (empty: none).
    virtual bool OpenDeviceManager(QWidget* /*parent*/, QString& /*settingsDevice*/) { return false; }
    // The current device's settings on their custom G-code page; true when accepted.
    virtual bool OpenDeviceSettings(QWidget* /*parent*/) { return false; }
    virtual void OpenOperationsExport(QWidget* /*parent*/) { }
    virtual void OpenCompanionSendWizard(QWidget* /*parent*/) { }
};

// The job-control dock: start, send, save and run a cut file, pause, resume
// and stop, trace the job outline, home, choose the device and its port, and
// the machine status line. The window refreshes it on every tick.
class JobControlWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit JobControlWidget(QWidget* parent = nullptr);
    ~JobControlWidget() override;

    // Not owned; null answers as the defaults of JobControlHost do.
    void SetHost(JobControlHost* host);
    JobControlHost* Host() const;

    // Set by the window's display-state notifications (the host's own
    // state counts too).
    void SetMonitorOff(bool off) { monitorOff = off; }
    bool MonitorOff() const { return monitorOff; }

    void RefreshStatus();
    // While a device is connected the dock, with its Stop, Pause and Resume,
    // cannot be closed or toggled away, and comes back when it was hidden.
    void KeepAtHand(bool connected);
    bool KeptAtHand() const { return keptAtHand; }
    void SetControlsEnabled(bool enabled);
    // False while a job runs: what could start a second one is switched off.
    bool ControlsEnabled() const { return controlsEnabled; }
    // The icon size of the dock's buttons (all but the mode switch); only a
    // new size touches them.
    void SetButtonIconSize(const QSize& size);
    // Asks the start questions, then starts the job (mode 1).
    void RunStartChecklist();
    // The controller reports an alarm or its lock: a job or a frame would
    // only earn errors, so Start and the frames stay off until the user
    // unlocks or homes.
    bool ControllerLocked() const { return startLocked; }
    static bool IsControllerLocked(Protocol* protocol);
    // What the user can do about the controller's lock; empty when it is not locked.
    static QString LockAdvice(Protocol* protocol);
    // The "Machine Locked" box a move refused while the controller is locked
    // shows (Start, the frames, a click on a jog or go-to button the lock
    // turned off), over parent.
    static void ShowLockRefusal(Protocol* protocol, QWidget* parent);

    // The device and port row.
    void EnumeratePorts();
    void SelectDevice(UserDeviceDef* device);
    void ReloadDeviceList();
    // The port chosen in the port list (its item data).
    QString SelectedPort() const;

    // The serial ports of the system, less the excluded ones unless they
    // are shown; tests give their own.
    std::function<QList<SerialPortCandidate>()> listSerialPorts;
    // The stable names of the serial ports ("/dev/serial/by-id/..."), each
    // with the device it leads to; tests give their own.
    std::function<QList<QPair<QString, QString>>()> listSerialLinks;
    // Whether a port path leads to a device; tests give their own.
    std::function<bool(const QString& port)> portExists;
    // The attached USB devices matching one of the id filters, as
    // "<position|address>" entries; unset lists none.
    std::function<QStringList(const QList<int>& filters)> listUsbDevices;
    // Runs a context menu modally at the global position; tests answer it.
    std::function<QAction*(QMenu& menu, const QPoint& global)> execMenu;

    // Number of tool runs of operations using the tools of these hashes in
    // order: one more whenever a tool differs from the one before it.
    static int CountToolRuns(const QList<QByteArray>& toolHashes);
    // The text of the "Z Axis Probing Incomplete" question; empty when
    // nothing is missing.
    static QString ProbingIncompleteText(bool zOffsetSet, bool toolOk);

public slots:
    void onPbStartClicked();
    void onPbStopClicked();
    void onPbPauseClicked();
    void onPbResumeClicked();
    void onPbFrameClicked();
    void onPbOFrameClicked();
    void onPbHomeClicked();
    void onPbSaveToUFileClicked();
    void onPbRunFileClicked();
    void onPbSendFileClicked();
    void onCbChangeViewSpaceClicked(bool checked);
    void on_cbRequireControlMode_toggled(bool checked);

    void onPbUnlockClicked();

    void onPbDevicesClicked();
    void onPbDevicesCustomContextMenuRequested(const QPoint& point);
    void onCbSerialPortPopupShown();
    void onCbSerialPortCurrentIndexChanged(int index);
    void onCbSerialPortCustomContextMenuRequested(const QPoint& point);
    void onCbDeviceListCurrentIndexChanged(int index);
    void onCbDeviceListCustomContextMenuRequested(const QPoint& point);
    void onSerialExcludePort();
    void onSerialIncludePort();
    void onSerialShowExcluded();
    void onSerialHideExcluded();
    // A port typed into the port field (a path, a link, a bridge's terminal).
    void onCbSerialPortTextEntered();

public:
    // The form, for the window's start-button update and for tests.
    Ui::JobControlWidget* Form() const { return ui.get(); }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Ready() const;
    void NoDeviceFound();
    bool MonitorGuard(const char* line) const;
    bool PortChoiceMissing() const;
    bool DeviceBool(const char* key, bool fallback) const;
    void FrameOutputShapes(bool rubberBand);
    void EnumerateSerialPorts(const QString& remembered);
    void EnumerateUsbPorts(const QString& remembered);
    void RunMenu(QMenu& menu, const QPoint& global);
    void ReselectCurrentDevice();
    void ConnectThroughPort(const QString& port);
    void RefreshControllerState(Protocol* protocol, bool connected, bool busy);
    void ApplyStartLock();
    // The controller is locked: the "Machine Locked" box, and true.
    bool RefuseWhileLocked();

public:
    // The port or address the protocol's link uses, as the user knows it.
    static QString LinkDescription(Protocol* protocol);

private:
    std::unique_ptr<Ui::JobControlWidget> ui;
    JobControlHost* host = nullptr;
    bool populating = false;
    // The current device is chosen again by the program (the list was
    // refilled, the connection is made anew): the project stays as it was.
    bool reselecting = false;
    bool monitorOff = false;
    // The job controls are on (off while a job runs); Home also follows the
    // controller's homing setting.
    bool controlsEnabled = true;
    bool startLocked = false;
    bool keptAtHand = false;
    // The frames' own tool tips, back once the lock is gone.
    QString frameToolTip, outlineFrameToolTip;
    QSize buttonIconSize;
};
