#pragma once

#include "app/CurrentDeviceOwner.h"
#include "core/Matrix2.h"
#include "mainwindow/JobHelpers.h"
#include "mainwindow/machine/JobCommands.h"
#include "mainwindow/machine/WindowCommandPort.h"
#include "mainwindow/machine/WindowRestServers.h"
#include "ui/widgets/settings/SettingsHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CNCControlWidget;
class GCodeListPanel;
class JobControlLink;
class JobControlLinkHost;
class JobControlWidget;
class JobRoad;
class JobRoadHost;
class PreviewDialog;
class QAction;
class QListView;
class CNCProjectSetup;
class Connection;
class ConvexHull;
class CutSetting;
class Preferences;
class Project;
class Protocol;
class QPointF;
class Shape;
struct JobSettings;
struct Point2;
struct Rect2;
class QJsonObject;
class QWidget;
class UserDeviceDef;

// The prompts the protocol's messages queue; the window asks them a moment
// later, off the tick.
enum class MachinePrompt
{
    PauseRequest,
    SizeMismatch,
    Alarm2Help,
    ConnectionLostHelp,
};

// What the machine session needs of the window that owns it: the parts of
// the window that follow the current device and what its protocol can do.
// The session decides when a device's protocol and connection are made,
// started and released; the host only shows the outcome.
class MachineSessionHost
{
public:
    virtual ~MachineSessionHost() = default;

    virtual Preferences* machinePreferences() const = 0;
    // The open project and its stock set-up; null while there is none.
    virtual Project* machineProject() const = 0;
    virtual const CNCProjectSetup* machineStockSetup() const = 0;
    // The control panel's XY jog speed in control units; 0 without a panel.
    virtual float controlXYSpeed() const = 0;
    // The design view's selection, and the print-and-cut alignment.
    virtual QList<Shape*> machineSelection() const = 0;
    virtual Matrix2 machinePrintAndCutTransform() const = 0;
    // The status line of the last device is emptied before the pair goes.
    virtual void clearMachineStatus() = 0;
    // Print-and-cut targets were measured on the machine that goes.
    virtual void resetPrintAndCut() = 0;
    // No device: the machine's menus, docks and control panel are hidden.
    virtual void showNoDevice() = 0;
    // Every registered dock shown or hidden by the current device's settings.
    virtual void restorePanelVisibility() = 0;
    // The protocol's stream thread reset the overrides; any thread.
    virtual void resetOverrides() = 0;
    // The open project's stock, shared with the protocol (null: none).
    virtual void shareProjectStock() = 0;
    // The unit switches show the units just set.
    virtual void syncUnitControls() = 0;
    // Before the link opens: the window shaped after what the protocol can
    // do; settings are those of the device current when the switch began.
    virtual void shapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings) = 0;
    // The control panel follows the device and the tool settings just read.
    virtual void updateControlPanel(UserDeviceDef* device) = 0;
    // After the link opened (or was left closed): the device's libraries,
    // columns, job anchors and interface mode.
    virtual void finishDeviceSwitch(UserDeviceDef* device) = 0;
    virtual void updateWindowTitle() = 0;
    // The current device's REST server follows the device.
    virtual void restartRestForDevice() = 0;

    // An accepted device settings dialog: the control panel, the operation
    // columns and the interface mode follow the device's new settings.
    virtual void deviceSettingsApplied(UserDeviceDef* device) = 0;

    // What the protocol's messages show, on the GUI thread: the status line,
    // the console (raised, and each line), the error banner (alarm style
    // when alarm) and the prompts asked a moment later with the message's
    // text (the lost link's name for the connection-lost help).
    virtual void showStatusText(const QString& text) = 0;
    virtual void raiseConsole() = 0;
    virtual void showDeviceError(const QString& headline, const QString& detail, bool alarm) = 0;
    virtual void appendConsoleLine(const QString& line, int code) = 0;
    virtual void queuePrompt(MachinePrompt prompt, const QString& text) = 0;

    // What the settings window previews and asks (SettingsHost says what).
    virtual void applyFontScale(float fontSize) = 0;
    virtual void applyToolButtonSize(int size) = 0;
    virtual void reloadShxFonts() = 0;
    virtual void restartRestForNetworkAccess() = 0;
    virtual void requestRestart() = 0;
};

// The current device with its protocol and connection, which the session
// makes, starts and releases; the application context shows them to the
// code below (theApp.currentDevice, .protocol, .connection), and only the
// session writes them there. Every change of the device or the pair is
// announced once, after the application context shows it. The protocol's
// messages are queued here until the window's tick takes them. While it
// exists the session is the settings window's host and hands its requests
// to its own host, and the owner the lower libraries forget the current
// device through.
class MachineSession : public QObject, public SettingsHost, public CurrentDeviceOwner
{
    Q_OBJECT

public:
    explicit MachineSession(MachineSessionHost& host, QObject* parent = nullptr);
    ~MachineSession() override;

    UserDeviceDef* currentDevice() const;
    Protocol* protocol() const;
    Connection* connection() const;

    // Tears the current protocol and connection down, then makes the pair
    // for device (null: no device) and shapes the window after what the
    // protocol can do. The settings read are those of the device current
    // when the call begins; device becomes current at the end. Connects
    // only with doConnect.
    void SetCurrentDevice(UserDeviceDef* device, const QString& portText, bool doConnect);
    // The pair is shut down and released; the device stays current.
    void CloseCurrentDevice();
    // The pair this session made is deleted at once and the device record
    // forgotten: the window that owns both goes.
    void ReleaseDevice();
    // CurrentDeviceOwner: the device record goes, the pair stays and runs
    // without one.
    void ForgetCurrentDevice() override;

    // True once the protocol of the current pair started; false after any teardown.
    bool ProtocolReady() const { return protocolReady; }
    // Only the custom G-code protocol has a verbose console switch.
    void SetVerboseConsole(bool on);
    // The console's "Verbose" box; read when a talking protocol starts.
    std::function<bool()> consoleVerbose;
    // The macro buttons, rebuilt when a talking protocol starts.
    std::function<void()> refreshMacroButtons;

    // The display's power state: 1 on, 0 off, 2 dimmed. Anything but on
    // counts as the monitor being off, which the job panel's start heeds.
    void SetDisplayState(int state);
    bool MonitorOff() const { return monitorOff; }

    // The job shortcuts and what the job panel's buttons do (JobCommands.h).
    JobCommands& Commands() { return jobCommands; }

    // The machine docks' parts, set when the window builds the docks; tests
    // put recorders in, and unset, nothing is shown. The console shows each
    // line, shows and raises its dock, shows its error banner (alarm style
    // when alarm), folds it at the user's word (the job panel's Stop) and
    // follows the controller's lock on every tick; the job panel refreshes
    // its buttons from the protocol on every tick.
    std::function<void(const QString& line, int code)> consoleLine;
    std::function<void()> showConsole;
    std::function<void(const QString& headline, const QString& detail, bool alarm)> showDeviceError;
    std::function<void()> foldConsoleNotice;
    std::function<void()> followConsoleAlarm;
    std::function<void()> refreshJobControl;
    // The job panel's Devices dialog (naming the device whose settings the
    // user asked for) and its device settings; unset, nothing opens.
    std::function<bool(QWidget* parent, QString& settingsDevice)> openDeviceManager;
    std::function<bool(QWidget* parent)> openDeviceSettings;
    // The job panel's operations-list dialogs; unset, nothing opens.
    std::function<void(QWidget* parent)> openOperationsExport;
    std::function<void(QWidget* parent)> openCompanionSendWizard;
    // The port chosen in the job panel's port list, for a reconnection; a
    // help page for alarm 2 (a soft limit). Unset: no port, no help shown.
    std::function<QString()> selectedPort;
    std::function<void()> alarm2Help;
    // The window's end shuts the current protocol down and deletes protocol
    // and connection through this; unset, the window leaves the device alone.
    std::function<void()> closeCurrentDevice;
    // The job preview dialog, run modally; tests replace it.
    std::function<void(PreviewDialog& dialog)> runPreviewDialog;
    // Polls the command port; by default it reads what is waiting there,
    // just after the timer event that asks (see WindowCommandPort).
    std::function<void()> commandPortPoll = [this] {
        if (commandPorts) commandPorts->ReadPendingSoon();
    };

    // The window's tick: the job panel refreshed, the machine half (Tick)
    // with a protocol, the console following the controller, and the
    // command port polled, also without a device so that a second start's
    // files open on a fresh install.
    void WindowTick(CNCControlWidget* controlPanel);

    // The window's machine parts, made with the window's own hosts when the
    // window builds them and released first when the session goes: the job
    // road with its dialogs, the control layout's G-code list, the job
    // panel's link, the local REST servers and the command port. The REST
    // servers and the command port are made with the session's window.
    JobRoad& MakeJobRoad(std::unique_ptr<JobRoadHost> roadHost, QWidget* dialogParent);
    GCodeListPanel& MakeGCodeList(QListView& list, QWidget& controlView, QWidget* dialogParent);
    JobControlLink& MakeJobControl(
        std::unique_ptr<JobControlLinkHost> linkHost, JobControlWidget& dock, QAction& saveCutFile);
    void MakeWindowServers(
        WindowRestServers::Actions rest, WindowCommandPort::Actions commands, QWidget* window);
    JobRoad& Road() const { return *jobRoad; }
    GCodeListPanel& GCodeList() const { return *gcodeList; }
    JobControlLink& JobControl() const { return *jobControl; }
    bool HasJobControl() const { return jobControl != nullptr; }
    WindowRestServers& Rest() const { return *restServers; }
    WindowCommandPort& CommandPort() const { return *commandPorts; }

    // The record a frame is traced with: the job position, the stock origin,
    // the project's job anchors, the mirror flags and the Z start.
    void MakeFrameSettings(JobSettings& settings, const Point2& position, float startZ) const;
    // Traces the rectangle's corners (run type "frame") or an outline with
    // the machine head; false without a protocol or when it refused. The
    // protocol lifts the head to the job's safe height first where its tool
    // may stand on the stock.
    bool FrameRectangle(const Rect2& rectangle, float value);
    bool FrameOutline(const QList<QPointF>& points, const JobSettings& settings, float value);
    // The job panel's frames: the points of the job's hull (ComputeFrameHull
    // says which; none when nothing is framed), and a rubber-band outline
    // traced with the frame settings at position 0 (run type 3).
    QList<QPointF> JobFramePoints(int mode, bool boundsOnly);
    bool FrameRubberBand(const QList<QPointF>& points);
    // The control panel's XY jog speed in millimetres; 50 when it is not above 0.
    float FrameSpeed() const;

    // The convex hull of everything the job cuts, as the tool centre runs:
    // mode 0 operations with output on, 1 every operation, 2 those of the
    // selection; boundsOnly leaves out shapes not wholly on the bed.
    bool ComputeFrameHull(ConvexHull& hull, int mode, bool boundsOnly);
    static bool AddShapeToFrameHull(ConvexHull& hull, Shape* shape, float offset, bool isDrill);
    static void FlattenGroups(QList<Shape*>& out, Shape* shape);
    static void AdjustBoundsForToolOffset(Rect2& bounds, const CutSetting* operation);

    // The device settings dialog on the current device and protocol, the
    // custom G-code tab first when asked; true when accepted, false at once
    // without both.
    bool RunDeviceSettings(QWidget* parent, bool customPage);
    // The Device Settings command: a warning without a device; an accepted
    // dialog gives the work area, the mirroring, the tool settings and the
    // protocol the device's new settings. The views follow the units and
    // tools whatever the answer.
    void EditDeviceSettings(QWidget* parent);
    // The controller's own settings, on the current protocol.
    void EditMachineSettings(QWidget* parent);

    // What the protocol posts its messages to; any thread.
    ProtocolMsgCallback* MessageCallback() { return &messageQueue; }
    ProtocolMessageQueue& Messages() { return messageQueue; }
    // GUI thread: every queued message in turn. Without a talking protocol
    // a message is only the status text. A status (-1) goes to the status
    // line, an error raises the console (not a jog-limit error), a pause
    // request or size mismatch queues its prompt; an "ALARM:" or "error:"
    // ending the job shows the banner, and the next error line shows it
    // again with that line as its detail; both stay in LastDeviceAlarm
    // until the user dismisses them. Every message goes to the console.
    void DrainMessages();
    // The tick's machine half, with a current protocol: the control panel
    // (null: none) follows the protocol's job, jog rates and homing, then
    // the messages are drained.
    void Tick(CNCControlWidget* controlPanel);

    // SettingsHost.
    void ApplyFontScale(float fontSize) override { host.applyFontScale(fontSize); }
    void ApplyToolButtonSize(int size) override { host.applyToolButtonSize(size); }
    void ReloadShxFonts() override { host.reloadShxFonts(); }
    void RestartRestServers() override { host.restartRestForNetworkAccess(); }
    void RequestRestart() override { host.requestRestart(); }

signals:
    // The current device changed (null: none).
    void deviceChanged(UserDeviceDef* device);
    // The protocol and connection were released or replaced (null: none).
    void protocolChanged(Protocol* protocol, Connection* connection);

private:
    // The pair shut down and scheduled for deletion; true when one existed.
    bool ReleasePair();
    void ConfigureConnection(Connection* connection, const UserDeviceDef* device, const QString& portText);
    // The announcements of one call, from what it started with.
    void Announce(
        UserDeviceDef* deviceBefore, Protocol* protocolBefore, Connection* connectionBefore, bool released);

    void HandleMessage(qint32 code, const QString& text);

    MachineSessionHost& host;
    ProtocolMessageQueue messageQueue;
    JobCommands jobCommands;
    std::unique_ptr<JobRoadHost> jobRoadHost;
    std::unique_ptr<JobRoad> jobRoad;
    std::unique_ptr<GCodeListPanel> gcodeList;
    std::unique_ptr<JobControlLinkHost> jobControlHost;
    std::unique_ptr<JobControlLink> jobControl;
    std::unique_ptr<WindowRestServers> restServers;
    std::unique_ptr<WindowCommandPort> commandPorts;
    // The device error whose line number is still to come.
    QString pendingDeviceError;
    bool protocolReady = false;
    bool monitorOff = false;
    // The pair this session made, released with it.
    QPointer<Protocol> madeProtocol;
    QPointer<Connection> madeConnection;
};
