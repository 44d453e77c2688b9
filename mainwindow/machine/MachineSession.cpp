// The current device: its protocol and connection, made, started and
// released here; the window follows through the session's host.

#include "mainwindow/machine/MachineSession.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_HTTP_Sync.h"
#include "CoreGui/laser/Connection_LibUSB.h"
#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_TCP_Relay.h"
#include "CoreGui/laser/Connection_UDP.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlWidget.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/machine/JobRoad.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QSignalBlocker>
#include <QThread>

namespace {

// Gives null for a null protocol as well as for other kinds, so the result doubles as a test for a
// custom G-code device.
Protocol_GCode_Custom* VerboseProtocol(Protocol* protocol)
{
    return dynamic_cast<Protocol_GCode_Custom*>(protocol);
}

// The value is preset, so the fallback stands unless ReadJsonBool writes over it.
bool SettingBool(const QJsonObject& settings, const char* key, bool fallback)
{
    bool value = fallback;
    ReadJsonBool(settings, QLatin1StringView(key), value);
    return value;
}

} // namespace

// Makes this session the current settings host and device owner. The shared pair is only nulled
// here, not closed or deleted, so an earlier session must have released its own.
MachineSession::MachineSession(MachineSessionHost& host, QObject* parent)
    : QObject(parent)
    , host(host)
{
    // Nothing may use a connection of an earlier session.
    theApp.connection = nullptr;
    theApp.protocol = nullptr;
    SettingsHost::setCurrent(this);
    CurrentDeviceOwner::setCurrent(this);
}

MachineSession::~MachineSession()
{
    // Whoever listened may be half gone with the owner: nothing is announced.
    const QSignalBlocker quiet(this);
    // The window's parts go first, the REST servers before the job road.
    restServers.reset();
    // Each part goes before the host it refers to: the dispatcher's hooks capture the JobRoadHost
    // by reference, and JobControlLink keeps one to its own host.
    jobRoad.reset();
    jobRoadHost.reset();
    jobControl.reset();
    jobControlHost.reset();
    gcodeList.reset();
    commandPorts.reset();
    ReleaseDevice();
    // Deregisters only if still registered, so a session that has taken over in the meantime keeps
    // its place.
    if (SettingsHost::current() == this) SettingsHost::setCurrent(nullptr);
    if (CurrentDeviceOwner::current() == this) CurrentDeviceOwner::setCurrent(nullptr);
}

UserDeviceDef* MachineSession::currentDevice() const
{
    return theApp.currentDevice;
}

Protocol* MachineSession::protocol() const
{
    return theApp.protocol;
}

Connection* MachineSession::connection() const
{
    return theApp.connection;
}

// Drops whatever pair is current, whoever made it, and returns whether there was one. It emits
// nothing and leaves currentDevice alone; callers announce the change. The protocol is shut down
// before the connection closes because it may still be using that connection.
bool MachineSession::ReleasePair()
{
    host.clearMachineStatus();
    bool released = false;
    if (Protocol* protocol = theApp.protocol) {
        protocol->Shutdown();
        protocol->deleteLater();
        theApp.protocol = nullptr;
        released = true;
    }
    protocolReady = false;
    if (Connection* connection = theApp.connection) {
        connection->Close();
        connection->deleteLater();
        theApp.connection = nullptr;
        released = true;
    }
    host.resetPrintAndCut();
    theApp.toolModel.Reset();
    // The next pair must not meet the old one: its deletions run now.
    if (released) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return released;
}

// Only the link goes: the device stays current, so deviceChanged is not sent.
void MachineSession::CloseCurrentDevice()
{
    if (ReleasePair()) emit protocolChanged(nullptr, nullptr);
}

// Deletes the pair at once, and only if this session made it; a protocol or connection that others
// put in place is left running. In the destructor the signals below are muted by the
// QSignalBlocker.
void MachineSession::ReleaseDevice()
{
    // Worked out before the deletions, because they null the pointers compared here.
    const bool owned = (madeProtocol && theApp.protocol == madeProtocol)
        || (madeConnection && theApp.connection == madeConnection);
    // The pair this session made goes with it; nothing else may still call into the queue.
    if (madeProtocol && theApp.protocol == madeProtocol) {
        theApp.protocol->Shutdown();
        delete theApp.protocol;
        theApp.protocol = nullptr;
    }
    if (madeConnection && theApp.connection == madeConnection) {
        theApp.connection->Close();
        delete theApp.connection;
        theApp.connection = nullptr;
    }
    protocolReady = false;
    // The device records belong to the owner's preferences.
    const bool hadDevice = theApp.currentDevice != nullptr;
    theApp.currentDevice = nullptr;
    if (owned) emit protocolChanged(nullptr, nullptr);
    if (hadDevice) emit deviceChanged(nullptr);
}

// For a device record that is going away while its link stays up: the protocol lets go of the
// record, but the pair is neither closed nor replaced.
void MachineSession::ForgetCurrentDevice()
{
    const bool hadDevice = theApp.currentDevice != nullptr;
    theApp.currentDevice = nullptr;
    if (theApp.protocol) theApp.protocol->SetDevice(nullptr);
    if (hadDevice) emit deviceChanged(nullptr);
}

void MachineSession::SetVerboseConsole(bool on)
{
    if (Protocol_GCode_Custom* protocol = VerboseProtocol(theApp.protocol)) protocol->verboseOutput = on;
}

void MachineSession::SetDisplayState(int state)
{
    // Only state 1 counts as the monitor being on; 0, 2 or anything else sets monitorOff.
    monitorOff = state != 1;
    qDebug() << "Monitor asleep?" << monitorOff;
}

// Expects theApp.protocol to be set and must run before Connect(), which needs the target. The
// port text wins over the device's Info. Each static_cast relies on GetType() naming the
// connection's real class.
void MachineSession::ConfigureConnection(
    Connection* connection, const UserDeviceDef* device, const QString& portText)
{
    const QString host = portText.isEmpty() ? device->Info : portText;
    Protocol* protocol = theApp.protocol;
    switch (connection->GetType()) {
    case ConnectionType_UDP: {
        quint16 local = 0;
        quint16 remote = 0;
        // On failure both ports go back to 0, so a half-filled answer is not used.
        if (!protocol->GetUdpPorts(local, remote)) local = remote = 0;
        auto* udp = static_cast<Connection_UDP*>(connection);
        udp->SetPorts(local, remote);
        udp->SetHost(host, 0);
        break;
    }
    case ConnectionType_TCP: {
        quint16 port = 0;
        // Without a port from the protocol, neither host nor ports are set, and the log line is
        // the only trace.
        if (protocol->GetNetworkPort(port)) {
            auto* tcp = static_cast<Connection_TCP*>(connection);
            tcp->SetPorts(port, port);
            tcp->SetHost(host, 0);
        } else {
            qDebug() << "Protocol::GetTCPPort() failed - TCP connection unsupported by this protocol object";
        }
        break;
    }
    case ConnectionType_TCP_Relay: {
        auto* relay = static_cast<Connection_TCP_Relay*>(connection);
        // The relay's port is fixed here; the protocol is not asked for one.
        relay->SetPorts(5005, 5005);
        relay->SetHost(host, 0);
        break;
    }
    case ConnectionType_HTTP_Sync:
        static_cast<Connection_HTTP_Sync*>(connection)->SetHost(host);
        break;
    case ConnectionType_Serial:
        // An empty port text leaves the connection's own port setting alone. The device's Info is
        // not used as a fallback here, unlike for the network types.
        if (!portText.isEmpty()) static_cast<Connection_Serial*>(connection)->SetTargetPort(portText);
        break;
    case ConnectionType_LibUSB:
        if (!portText.isEmpty()) static_cast<Connection_LibUSB*>(connection)->portText = portText;
        break;
    case ConnectionType_WebApi:
        static_cast<Connection_WebApi*>(connection)->SetHost(host);
        break;
    default:
        break;
    }
}

// Compares the state before the call with the present one, so that each way out of
// SetCurrentDevice sends at most one signal of each kind, the pair before the device.
void MachineSession::Announce(
    UserDeviceDef* deviceBefore, Protocol* protocolBefore, Connection* connectionBefore, bool released)
{
    // A new pair may sit where the old one was freed: a release counts too.
    if (released || theApp.protocol != protocolBefore || theApp.connection != connectionBefore)
        emit protocolChanged(theApp.protocol, theApp.connection);
    if (theApp.currentDevice != deviceBefore) emit deviceChanged(theApp.currentDevice);
}

// Replaces the pair: the old one is released, then the protocol is made, then the connection,
// which depends on the protocol's wishes; units, panels and target follow, and the link opens
// last. A null device just clears the current one. If the protocol or connection cannot be made,
// the call ends without a pair and currentDevice stays as it was.
void MachineSession::SetCurrentDevice(UserDeviceDef* device, const QString& portText, bool doConnect)
{
    qDebug() << "Set current device:";
    qDebug() << "pDev" << static_cast<const void*>(device);
    qDebug() << "strPort" << portText;
    qDebug() << "doConnect" << doConnect;

    UserDeviceDef* const deviceBefore = theApp.currentDevice;
    Protocol* const protocolBefore = theApp.protocol;
    // Once ReleasePair() has run, the saved protocol and connection pointers may refer to deleted
    // objects. They may be compared, but not dereferenced.
    Connection* const connectionBefore = theApp.connection;
    const bool released = ReleasePair();
    if (!device) {
        host.showNoDevice();
        // Nothing may keep pointing at a device that the caller may now delete.
        theApp.currentDevice = nullptr;
        host.restartRestForDevice();
        Announce(deviceBefore, protocolBefore, connectionBefore, released);
        return;
    }

    // The settings of the device current when the call began: a switch is
    // made by a first call with the new device and a second one connecting it.
    const QJsonObject settings = theApp.currentDevice ? theApp.currentDevice->Settings : QJsonObject();
    host.restorePanelVisibility();

    Protocol* protocol = CreateProtocol(device);
    if (!protocol) {
        Announce(deviceBefore, protocolBefore, connectionBefore, released);
        return;
    }
    theApp.protocol = protocol;
    madeProtocol = protocol;
    // Set before the link opens, so that messages sent during the connection are queued too; Tick
    // drains them later.
    protocol->msgCallback = &messageQueue;
    // The stream thread resets the overrides at the end of a job; the reset is thread-safe.
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(protocol))
        connect(
            gcode, &Protocol_GCode_Base::overridesReset, this, [this] { host.resetOverrides(); },
            Qt::DirectConnection);
    protocol->SetDevice(device);
    host.shareProjectStock();
    device->ProtocolFlag = VerboseProtocol(protocol) != nullptr;
    device->ProtocolFlag2 = false;
    protocolReady = false;

    Connection* connection = CreateConnection(device->ConnectionType, protocol->WantsAsyncConnection());
    if (!connection) {
        // Undoes the half-made pair. The protocol has not been given a connection yet, so there is
        // none to close, and its deletion runs at once as in ReleasePair().
        protocol->Shutdown();
        protocol->deleteLater();
        theApp.protocol = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Announce(deviceBefore, protocolBefore, connectionBefore, released);
        return;
    }
    theApp.connection = connection;
    madeConnection = connection;

    Preferences* prefs = host.machinePreferences();
    theApp.workArea.SetDeviceSize({ device->Width, device->Height });
    if (prefs) {
        prefs->mirrorX = device->MirrorX;
        prefs->mirrorY = device->MirrorY;
        const auto setType = [](UnitInfo& record, int type) {
            if (record.type != type) record.SetType(type);
        };
        setType(theApp.deviceUnits, prefs->GetUnits());
        setType(theApp.controlUnits, prefs->GetControlUnits());
        setType(theApp.designUnits, prefs->units);
        // A missing setting counts as linked. The design units then follow the control units,
        // overriding the type just taken from prefs->units, and become the default as well.
        if (SettingBool(settings, "LinkDesignAndControlUnits", true)) {
            setType(theApp.designUnits, theApp.controlUnits.type);
            prefs->SetDefaultUnits(theApp.controlUnits.type);
        }
    }
    host.syncUnitControls();

    host.shapeForDevice(device, protocol, settings);
    if (protocol->CanCommunicate()) {
        // consoleVerbose and refreshMacroButtons are optional hooks, so each is tested before it
        // is called.
        if (VerboseProtocol(protocol) && consoleVerbose) SetVerboseConsole(consoleVerbose());
        if (refreshMacroButtons) refreshMacroButtons();
    }
    theApp.toolModel.settings().LoadFromDevice(device->ToolSettingsValues());
    host.updateControlPanel(device);

    ConfigureConnection(connection, device, portText);

    // Without doConnect the pair exists but stays unopened: the protocol is not given the
    // connection, and protocolReady remains false.
    if (doConnect) {
        protocol->SetConnection(connection);
        // The link opens on its own thread; the protocol's start waits for it.
        connection->Connect();
        // This blocks the calling thread for 50 ms.
        QThread::msleep(50);
        // A failed Init() keeps the pair in place; only protocolReady tells the difference.
        if (protocol->Init()) protocolReady = true;
    }

    if (cncToolLibrary* library = theApp.toolLibrary) {
        // The device's last library is tried first, then the one in the preferences. If neither
        // loads, the library is emptied so that the previous device's tools do not linger.
        if (!library->Load(device->LastDevLibraryPath) && !(prefs && library->Load(prefs->LastLibraryPath)))
            library->Clear();
    }
    host.finishDeviceSwitch(device);

    // Another machine: what the last one reported no longer applies.
    if (device->GUID != theApp.currentDeviceGuid) theApp.toolModel.state().Reset(nullptr);
    // Set this late, so the host calls above still find the previous device in
    // theApp.currentDevice; that is why they are passed the new one. The GUID test must also come
    // before the next line overwrites the old GUID.
    theApp.currentDevice = device;
    theApp.currentDeviceGuid = device->GUID;

    // Sent once the new device is current, so that listeners reading theApp see the new one.
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_LAYERS_CHANGED);
    sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
    host.updateWindowTitle();
    host.restartRestForDevice();
    Announce(deviceBefore, protocolBefore, connectionBefore, released);
}

JobRoad& MachineSession::MakeJobRoad(std::unique_ptr<JobRoadHost> roadHost, QWidget* dialogParent)
{
    jobRoadHost = std::move(roadHost);
    // The road's hooks refer to the host, so the host is stored in the session first and must
    // outlive the road.
    jobRoad = std::make_unique<JobRoad>(*jobRoadHost, dialogParent);
    return *jobRoad;
}

GCodeListPanel& MachineSession::MakeGCodeList(QListView& list, QWidget& controlView, QWidget* dialogParent)
{
    gcodeList = std::make_unique<GCodeListPanel>(list, controlView, dialogParent);
    return *gcodeList;
}

JobControlLink& MachineSession::MakeJobControl(
    std::unique_ptr<JobControlLinkHost> linkHost, JobControlWidget& dock, QAction& saveCutFile)
{
    jobControlHost = std::move(linkHost);
    // The link keeps references to the host, this session, the dock and the action, and owns none
    // of them.
    jobControl = std::make_unique<JobControlLink>(*jobControlHost, *this, dock, saveCutFile);
    return *jobControl;
}

void MachineSession::MakeWindowServers(
    WindowRestServers::Actions rest, WindowCommandPort::Actions commands, QWidget* window)
{
    commandPorts = std::make_unique<WindowCommandPort>(std::move(commands), window);
    // Made after the command ports; the destructor takes them down in the reverse order.
    restServers = std::make_unique<WindowRestServers>(std::move(rest), window);
}

// Tick drains the queued messages before followConsoleAlarm runs, so an alarm that arrived since
// the last tick is already recorded by then. The three hooks are optional and run even without a
// protocol, while the queue is left undrained until there is one.
void MachineSession::WindowTick(CNCControlWidget* controlPanel)
{
    if (refreshJobControl) refreshJobControl();
    if (theApp.protocol) Tick(controlPanel);
    if (followConsoleAlarm) followConsoleAlarm();
    if (commandPortPoll) commandPortPoll();
}
