// The machine session alone, with a recording host: which pair a device
// gets, how the pair is configured, started and released, and what is
// announced.

#include "mainwindow/machine/MachineSession.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_TCP_Relay.h"
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/CurrentDeviceOwner.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UserDeviceDef.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/Rect2.h"
#include "geometry/ConvexHull.h"
#include "machine/LocalCommandPort.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/JobControlWidget.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/device/widgets/DevicesDialog.h"
#include "ui/device/widgets/MachineSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>
#include <QPolygonF>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

// What the fake protocol answers; one record for every fake the factory makes.
struct FakeAnswers
{
    bool communicates = false;
    quint16 networkPort = 0;
    bool initResult = true;
    bool rotary = false;
    // Set by the fake's start, to see what a new selection keeps.
    bool flagAOnInit = false;
};

FakeAnswers answersOfFakes;
int fakeInits = 0;

class FakeProtocol : public Protocol
{
public:
    void SetConnection(Connection* c) override { connection = c; }
    bool Init() override
    {
        ++fakeInits;
        if (answersOfFakes.flagAOnInit) theApp.toolModel.state().SetFlagA(true);
        return answersOfFakes.initResult;
    }
    QString GetName() override { return QStringLiteral("Fake"); }
    bool CanCommunicate() override { return answersOfFakes.communicates; }
    QString GetOutputFileTypeName() override { return QStringLiteral("G-code"); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    bool GetNetworkPort(quint16& port) override
    {
        if (!answersOfFakes.networkPort) return false;
        port = answersOfFakes.networkPort;
        return true;
    }
    bool GetRotaryMode(bool& mode) override
    {
        mode = answersOfFakes.rotary;
        return true;
    }
};

// Keeps what it was asked to trace.
class FramingProtocol : public FakeProtocol
{
public:
    bool ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings, float feed, float power,
        bool keepFiring, bool log) override
    {
        calls << Call { outline, settings, feed, power, keepFiring, log };
        return true;
    }
    struct Call
    {
        QList<QPointF> outline;
        JobSettings settings;
        float feed = 0, power = 0;
        bool keepFiring = true, log = true;
    };
    QList<Call> calls;
};

// An operation whose tool centre runs at a fixed offset from the outline.
class FakeOperation : public CutSetting
{
public:
    FakeOperation(float offset, bool drill)
        : offset(offset)
        , drill(drill)
    {
    }
    int GetType() const override { return drill ? OpType_Drill : OpType_Profile; }
    float ToolCenterOffset() const override { return offset; }
    float offset;
    bool drill;
};

Rect2 Rect(float x, float y, float w, float h)
{
    Rect2 r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

PathShape* Rectangle(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

Rect2 HullBounds(const ConvexHull& hull)
{
    Rect2 r = Rect2::FromPoint(hull.hull.value(0));
    for (const Point2& p : hull.hull)
        r.AddPoint(p);
    return r;
}

// The window's side, recorded call by call.
class RecordingHost : public MachineSessionHost
{
public:
    Preferences* machinePreferences() const override { return prefs; }
    Project* machineProject() const override { return project; }
    const CNCProjectSetup* machineStockSetup() const override { return setup; }
    float controlXYSpeed() const override { return xySpeed; }
    QList<Shape*> machineSelection() const override { return selection; }
    Matrix2 machinePrintAndCutTransform() const override { return Matrix2(); }
    void clearMachineStatus() override { calls << "clearStatus"; }
    void resetPrintAndCut() override { calls << "resetPrintAndCut"; }
    void showNoDevice() override { calls << "noDevice"; }
    void restorePanelVisibility() override { calls << "panels"; }
    void resetOverrides() override { ++overrideResets; }
    void shareProjectStock() override { calls << "stock"; }
    void syncUnitControls() override { calls << "units"; }
    void shapeForDevice(UserDeviceDef* device, Protocol* protocol, const QJsonObject& settings) override
    {
        calls << "shape";
        shapedDevice = device;
        shapedProtocol = protocol;
        shapedSettings = settings;
    }
    void updateControlPanel(UserDeviceDef*) override { calls << "controlPanel"; }
    void finishDeviceSwitch(UserDeviceDef*) override { calls << "finish"; }
    void updateWindowTitle() override { calls << "title"; }
    void restartRestForDevice() override { calls << "rest"; }
    void deviceSettingsApplied(UserDeviceDef* device) override
    {
        calls << QStringLiteral("settingsApplied %1")
                     .arg(device ? device->DisplayName : QStringLiteral("null"));
    }
    void showStatusText(const QString& text) override { statusText = text; }
    void raiseConsole() override { ++consoleRaised; }
    void showDeviceError(const QString& headline, const QString& detail, bool alarm) override
    {
        banners << Banner { headline, detail, alarm };
    }
    void appendConsoleLine(const QString& line, int) override { console << line; }
    void queuePrompt(MachinePrompt prompt, const QString& text) override
    {
        prompts << Prompt { prompt, text };
    }
    void applyFontScale(float size) override { calls << QStringLiteral("font %1").arg(size); }
    void applyToolButtonSize(int size) override { calls << QStringLiteral("buttons %1").arg(size); }
    void reloadShxFonts() override { calls << "shx"; }
    void restartRestForNetworkAccess() override { calls << "restNetwork"; }
    void requestRestart() override { calls << "restart"; }

    Preferences* prefs = nullptr;
    Project* project = nullptr;
    CNCProjectSetup* setup = nullptr;
    float xySpeed = 0;
    QList<Shape*> selection;
    QStringList calls;
    int overrideResets = 0;
    UserDeviceDef* shapedDevice = nullptr;
    Protocol* shapedProtocol = nullptr;
    QJsonObject shapedSettings;

    struct Banner
    {
        QString headline;
        QString detail;
        bool alarm;
        bool operator==(const Banner&) const = default;
    };
    struct Prompt
    {
        MachinePrompt prompt;
        QString text;
        bool operator==(const Prompt&) const = default;
    };
    QString statusText;
    int consoleRaised = 0;
    QList<Banner> banners;
    QStringList console;
    QList<Prompt> prompts;
};

class LaserEventRecorder : public QObject
{
public:
    bool event(QEvent* event) override
    {
        const int type = event->type();
        if (type == LE_REDRAW || type == LE_LAYERS_CHANGED || type == LE_TOOL_SETTINGS_CHANGED) types << type;
        return QObject::event(event);
    }
    QList<int> types;
};

QStringList* capturedLog = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedLog) *capturedLog << text;
}

class MachineSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The spies hold the announced objects.
        qRegisterMetaType<UserDeviceDef*>();
        qRegisterMetaType<Protocol*>();
        qRegisterMetaType<Connection*>();
        answersOfFakes = FakeAnswers();
        fakeInits = 0;
        savedPreferences = theApp.preferences;
        theApp.preferences = &prefs;
        host.prefs = &prefs;
        descriptorA = std::make_unique<ProtocolDescriptor>(QStringLiteral("Fake Machine"), QString(),
            QList<int> { 0, 3, 4 },
            [](const std::optional<QString>&) -> Protocol* { return new FakeProtocol; });
        descriptorB = std::make_unique<ProtocolDescriptor>(QStringLiteral("Other Fake Machine"), QString(),
            QList<int> { 0, 3, 4 },
            [](const std::optional<QString>&) -> Protocol* { return new FakeProtocol; });
        session = std::make_unique<MachineSession>(host);
        device.Name = QStringLiteral("Fake Machine");
        device.GUID = QStringLiteral("FAKE000001");
        device.ConnectionType = ConnectionType_None;
        device.Width = 300;
        device.Height = 200;
    }

    void TearDown() override
    {
        session.reset();
        theApp.currentDevice = nullptr;
        theApp.currentDeviceGuid.clear();
        theApp.toolModel.state().Clear();
        descriptorA.reset();
        descriptorB.reset();
        theApp.preferences = savedPreferences;
    }

    // A switch as the device list makes it: the device first, then connected.
    void Select(UserDeviceDef& d, bool connect = false)
    {
        session->SetCurrentDevice(&d, QString(), false);
        session->SetCurrentDevice(&d, d.Info, connect);
    }

    Preferences prefs;
    Preferences* savedPreferences = nullptr;
    RecordingHost host;
    std::unique_ptr<ProtocolDescriptor> descriptorA;
    std::unique_ptr<ProtocolDescriptor> descriptorB;
    std::unique_ptr<MachineSession> session;
    UserDeviceDef device;
};

} // namespace

// ---- What is announced.

TEST_F(MachineSessionTest, ASwitchAnnouncesTheNewDeviceAndPairOnce)
{
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    QSignalSpy pairs(session.get(), &MachineSession::protocolChanged);
    session->SetCurrentDevice(&device, QString(), true);
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), &device);
    ASSERT_EQ(pairs.count(), 1);
    EXPECT_EQ(pairs.at(0).at(0).value<Protocol*>(), theApp.protocol);
    EXPECT_EQ(pairs.at(0).at(1).value<Connection*>(), theApp.connection);
    ASSERT_NE(theApp.protocol, nullptr);
    EXPECT_EQ(session->protocol(), theApp.protocol);
    EXPECT_EQ(session->connection(), theApp.connection);
    EXPECT_EQ(session->currentDevice(), &device);

    // Another device: both again, once, with the new objects.
    UserDeviceDef other = device;
    other.GUID = QStringLiteral("OTHER00001");
    session->SetCurrentDevice(&other, QString(), true);
    ASSERT_EQ(devices.count(), 2);
    EXPECT_EQ(devices.at(1).at(0).value<UserDeviceDef*>(), &other);
    ASSERT_EQ(pairs.count(), 2);
    EXPECT_EQ(pairs.at(1).at(0).value<Protocol*>(), theApp.protocol);

    // Connecting the same device again makes a new pair, not a new device.
    session->SetCurrentDevice(&other, QString(), true);
    EXPECT_EQ(devices.count(), 2);
    EXPECT_EQ(pairs.count(), 3);

    session->SetCurrentDevice(nullptr, QString(), true);
    ASSERT_EQ(devices.count(), 3);
    EXPECT_EQ(devices.at(2).at(0).value<UserDeviceDef*>(), nullptr);
    ASSERT_EQ(pairs.count(), 4);
    EXPECT_EQ(pairs.at(3).at(0).value<Protocol*>(), nullptr);
    EXPECT_EQ(pairs.at(3).at(1).value<Connection*>(), nullptr);
}

TEST_F(MachineSessionTest, DisconnectAndReconnect)
{
    Select(device, true);
    ASSERT_TRUE(session->ProtocolReady());
    const QPointer<Protocol> first = theApp.protocol;
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    QSignalSpy pairs(session.get(), &MachineSession::protocolChanged);

    session->CloseCurrentDevice();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(theApp.protocol, nullptr);
    EXPECT_EQ(theApp.connection, nullptr);
    EXPECT_FALSE(session->ProtocolReady());
    // The device stays current; only the pair went.
    EXPECT_EQ(theApp.currentDevice, &device);
    EXPECT_EQ(devices.count(), 0);
    ASSERT_EQ(pairs.count(), 1);
    EXPECT_EQ(pairs.at(0).at(0).value<Protocol*>(), nullptr);
    // Nothing left to close: nothing announced.
    session->CloseCurrentDevice();
    EXPECT_EQ(pairs.count(), 1);

    session->SetCurrentDevice(&device, QString(), true);
    EXPECT_TRUE(session->ProtocolReady());
    EXPECT_NE(theApp.protocol, nullptr);
    EXPECT_EQ(fakeInits, 2);
    EXPECT_EQ(devices.count(), 0);
    EXPECT_EQ(pairs.count(), 2);
}

TEST_F(MachineSessionTest, TheHostIsAskedInOrder)
{
    session->SetCurrentDevice(&device, QString(), true);
    EXPECT_EQ(host.calls,
        (QStringList { "clearStatus", "resetPrintAndCut", "panels", "stock", "units", "shape", "controlPanel",
            "finish", "title", "rest" }));
    EXPECT_EQ(host.shapedDevice, &device);
    EXPECT_EQ(host.shapedProtocol, theApp.protocol);

    host.calls.clear();
    session->SetCurrentDevice(nullptr, QString(), true);
    EXPECT_EQ(host.calls, (QStringList { "clearStatus", "resetPrintAndCut", "noDevice", "rest" }));
    EXPECT_EQ(theApp.currentDevice, nullptr);
}

// The settings the window is shaped after are those of the device current
// when the switch began: the first call of a switch reads the old device's.
TEST_F(MachineSessionTest, TheWindowIsShapedAfterTheSettingsOfTheDeviceCurrentAtTheStart)
{
    device.Settings.insert(QStringLiteral("EnableFerryloft"), true);
    UserDeviceDef other = device;
    other.GUID = QStringLiteral("OTHER00001");
    other.Settings = QJsonObject { { "EnableFerryloft", false } };
    Select(device);
    session->SetCurrentDevice(&other, QString(), false);
    EXPECT_TRUE(host.shapedSettings.value("EnableFerryloft").toBool());
    session->SetCurrentDevice(&other, QString(), false);
    EXPECT_FALSE(host.shapedSettings.value("EnableFerryloft").toBool());
}

// ---- Forgetting the device from the lower libraries.

// They forget the device through the session: the record goes and is
// announced once, while the pair stays and runs without a device.
TEST_F(MachineSessionTest, ForgettingTheDeviceAnnouncesItOnceAndKeepsThePair)
{
    Select(device, true);
    Protocol* const protocol = theApp.protocol;
    ASSERT_NE(protocol, nullptr);
    ASSERT_EQ(CurrentDeviceOwner::current(), session.get());
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    QSignalSpy pairs(session.get(), &MachineSession::protocolChanged);
    ForgetCurrentDevice();
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), nullptr);
    EXPECT_EQ(theApp.currentDevice, nullptr);
    EXPECT_EQ(protocol->Device(), nullptr);
    EXPECT_EQ(theApp.protocol, protocol);
    EXPECT_EQ(pairs.count(), 0);

    // Nothing left to forget: nothing announced.
    ForgetCurrentDevice();
    EXPECT_EQ(devices.count(), 1);

    // Without a session only the record is cleared.
    session.reset();
    EXPECT_EQ(CurrentDeviceOwner::current(), nullptr);
    theApp.currentDevice = &device;
    ForgetCurrentDevice();
    EXPECT_EQ(theApp.currentDevice, nullptr);
}

TEST_F(MachineSessionTest, ANewDeviceListForgetsTheDeviceThroughTheSession)
{
    Select(device, true);
    Protocol* const protocol = theApp.protocol;
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    {
        DevicesDialog dialog;
        dialog.on_DevicesDialog_accepted();
    }
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), nullptr);
    EXPECT_EQ(theApp.currentDevice, nullptr);
    EXPECT_EQ(protocol->Device(), nullptr);
}

TEST_F(MachineSessionTest, ReloadedPreferencesForgetTheDeviceThroughTheSession)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(prefs.Save(folder.filePath(QStringLiteral("prefs.ini"))));
    Select(device, true);
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    ASSERT_TRUE(LoadPreferences(folder.path()));
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), nullptr);
    EXPECT_EQ(theApp.currentDevice, nullptr);
}

// ---- The protocol's messages.

// A G-code protocol without a port; the tests choose whether it may talk.
class TalkingProtocol : public Protocol_GCode_Custom
{
public:
    TalkingProtocol()
        : Protocol_GCode_Custom(0)
    {
    }
    bool AllowComms() override { return communicates; }
    bool communicates = true;
};

class MachineMessagesTest : public MachineSessionTest
{
protected:
    using Banner = RecordingHost::Banner;
    using Prompt = RecordingHost::Prompt;
    void SetUp() override
    {
        MachineSessionTest::SetUp();
        theApp.protocol = &protocol;
        LastDeviceAlarm.clear();
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        LastDeviceAlarm.clear();
        MachineSessionTest::TearDown();
    }
    // Posts as the stream thread does, from a thread of its own, then drains as the tick does.
    void Deliver(const QList<QPair<int, QString>>& messages)
    {
        std::thread stream([this, messages] {
            for (const auto& m : messages)
                session->MessageCallback()->PostMessage(m.first, m.second);
        });
        stream.join();
        session->DrainMessages();
    }

    TalkingProtocol protocol;
};

TEST_F(MachineMessagesTest, TheTickUpdatesTheControlPanelThenDrainsTheMessages)
{
    CNCControlWidget panel;
    panel.setJobRunning(true);
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Idle"));
    session->Tick(&panel);
    EXPECT_FALSE(panel.jobRunning()) << "no job streams";
    EXPECT_EQ(host.statusText, "Idle");

    // Without a panel the messages are still shown; without a protocol they wait.
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Run"));
    session->Tick(nullptr);
    EXPECT_EQ(host.statusText, "Run");
    theApp.protocol = nullptr;
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Hold"));
    session->Tick(&panel);
    EXPECT_EQ(host.statusText, "Run");
    theApp.protocol = &protocol;
    session->DrainMessages();
    EXPECT_EQ(host.statusText, "Hold");
}

// The window's tick: the job panel and the console's lock follow on every
// tick, and the command port is polled, also without a protocol (a second
// start's files open on a fresh install); only the messages wait for one.
TEST_F(MachineMessagesTest, TheWindowTickRefreshesThePanelsAndPollsThePortWithOrWithoutAProtocol)
{
    // Without the window's parts (no command port, no hooks) only the messages are shown.
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Ready"));
    session->WindowTick(nullptr);
    EXPECT_EQ(host.statusText, "Ready");

    QStringList order;
    session->refreshJobControl = [&order] { order << "panel"; };
    session->followConsoleAlarm = [&order] { order << "alarm"; };
    session->commandPortPoll = [&order] { order << "port"; };
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Idle"));
    session->WindowTick(nullptr);
    EXPECT_EQ(order, (QStringList { "panel", "alarm", "port" }));
    EXPECT_EQ(host.statusText, "Idle");

    order.clear();
    theApp.protocol = nullptr;
    session->MessageCallback()->PostMessage(-1, QStringLiteral("Run"));
    session->WindowTick(nullptr);
    EXPECT_EQ(order, (QStringList { "panel", "alarm", "port" }));
    EXPECT_EQ(host.statusText, "Idle") << "the message waits for a protocol";
    theApp.protocol = &protocol;
    session->WindowTick(nullptr);
    EXPECT_EQ(host.statusText, "Run");
}

// The session's own command port is what the tick polls by default: a
// second start's "START" runs the current job while the machine is free.
TEST_F(MachineSessionTest, TheTickPollsTheSessionsCommandPort)
{
    Select(device);
    ASSERT_NE(theApp.protocol, nullptr);
    QWidget window;
    int starts = 0;
    WindowCommandPort::Actions commands;
    commands.blocked = [] { return false; };
    commands.startCurrentJob = [&starts] {
        ++starts;
        return true;
    };
    // The user says the datagram's "START" is theirs.
    commands.allow = [](PortCommand, const QString&) { return true; };
    session->MakeWindowServers({}, commands, &window);
    ASSERT_TRUE(session->CommandPort().Open(0));
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    LocalCommandPort* port = session->CommandPort().Port();
    port->SetReplyPort(client.localPort());
    client.writeDatagram("START", QHostAddress(QHostAddress::LocalHost), port->LocalPort());
    for (int i = 0; i < 200 && !port->Socket()->hasPendingDatagrams(); ++i)
        QThread::msleep(5);
    session->WindowTick(nullptr);
    // Read once the tick's own event is over, so a box a command opens
    // leaves the window's timers running.
    EXPECT_EQ(starts, 0);
    for (int i = 0; i < 100 && starts == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(starts, 1);
    // The window outlives its session, which owns the port.
    session.reset();
}

TEST_F(MachineMessagesTest, StatusTextsGoToTheStatusLineAndTheConsole)
{
    Deliver({ { -1, "Idle  \r\n" } });
    EXPECT_EQ(host.statusText, "Idle");
    EXPECT_EQ(host.console, QStringList { "Idle" });
    EXPECT_EQ(host.consoleRaised, 0);
}

TEST_F(MachineMessagesTest, AnErrorAndItsLineNumberRaiseTheBannerTwice)
{
    Deliver({ { 2, "error:22" }, { 1, "On or near line 14:" }, { 1, "On or near line 15:" } });
    EXPECT_EQ(host.banners,
        (QList<Banner> { { "error:22", "Device reported an error.", false },
            { "error:22", "On or near line 14:", false } }));
    // The pending error went with the first line message.
    EXPECT_EQ(LastDeviceAlarm, "On or near line 14:");
    EXPECT_EQ(host.consoleRaised, 3);
    EXPECT_EQ(host.console.size(), 3);
}

TEST_F(MachineMessagesTest, AlarmsIgnoreCaseButOnlyExactAlarmTwoQueuesItsHelp)
{
    const struct
    {
        const char* text;
        bool alarm;
        bool alarm2Help;
    } rows[] = {
        { "ALARM:2", true, true },
        { "alarm:2", true, false },
        { "ALARM:21", true, false },
        { "Error:9", false, false },
    };
    for (const auto& row : rows) {
        host.banners.clear();
        host.prompts.clear();
        Deliver({ { 2, row.text } });
        ASSERT_EQ(host.banners.size(), 1) << row.text;
        EXPECT_EQ(host.banners[0].alarm, row.alarm) << row.text;
        EXPECT_EQ(host.prompts.contains(Prompt { MachinePrompt::Alarm2Help, row.text }), row.alarm2Help)
            << row.text;
        EXPECT_EQ(LastDeviceAlarm, row.text);
    }
    // Turned off, the help is not queued.
    prefs.ShowAlarm2Helper = false;
    host.prompts.clear();
    Deliver({ { 2, "ALARM:2" } });
    EXPECT_TRUE(host.prompts.isEmpty());
}

TEST_F(MachineMessagesTest, ConnectionLostQueuesItsHelpUnlessTurnedOff)
{
    const QString lost = QCoreApplication::translate("gcode_thread", "Connection lost");
    Deliver({ { 2, lost } });
    ASSERT_EQ(host.prompts.size(), 1);
    EXPECT_EQ(host.prompts[0].prompt, MachinePrompt::ConnectionLostHelp);
    EXPECT_EQ(host.prompts[0].text, JobControlWidget::LinkDescription(&protocol));
    EXPECT_TRUE(host.banners.isEmpty());

    prefs.ShowConnectionLostHelper = false;
    Deliver({ { 2, lost } });
    EXPECT_EQ(host.prompts.size(), 1);
}

TEST_F(MachineMessagesTest, PausesAndSizeMismatchesQueueTheirPromptsInOrder)
{
    Deliver({ { -2, "first" }, { -3, "size" }, { -2, "second" } });
    EXPECT_EQ(host.prompts,
        (QList<Prompt> { { MachinePrompt::PauseRequest, "first" }, { MachinePrompt::SizeMismatch, "size" },
            { MachinePrompt::PauseRequest, "second" } }));
}

TEST_F(MachineMessagesTest, JogLimitErrorsLeaveTheConsoleDown)
{
    Deliver({ { 2, "error:15" } });
    EXPECT_EQ(host.consoleRaised, 0);
    EXPECT_EQ(host.console, QStringList { "error:15" });

    // Nor does the meaning that follows it, which the banner shows; a
    // message after that raises the console as any does.
    const QString meaning = "Jog target exceeds machine travel. Command ignored.";
    host.banners.clear();
    Deliver({ { 2, "error:15" }, { 1, meaning }, { 0, "On or near line 1: $J=G91G21 X10 Y0 F800" } });
    EXPECT_EQ(host.consoleRaised, 0);
    EXPECT_EQ(host.banners,
        (QList<Banner> {
            { "error:15", "Device reported an error.", false }, { "error:15", meaning, false } }));
    EXPECT_EQ(host.console.size(), 4);
    Deliver({ { 1, meaning } });
    EXPECT_EQ(host.consoleRaised, 1);
}

TEST_F(MachineMessagesTest, WithoutCommunicationOnlyTheStatusTextChanges)
{
    protocol.communicates = false;
    Deliver({ { 2, "error:22" }, { -2, "Change tool" }, { 0, "last" } });
    EXPECT_EQ(host.statusText, "last");
    EXPECT_TRUE(host.console.isEmpty());
    EXPECT_TRUE(host.banners.isEmpty());
    EXPECT_TRUE(host.prompts.isEmpty());
    EXPECT_TRUE(LastDeviceAlarm.isEmpty());
}

// ---- The device and machine settings.

namespace {

// Closes the next modal dialog once it runs, accepted or not, after looking at it.
void CloseNextModal(const std::function<void(QWidget*)>& look, bool accept)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, look, accept] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        look(modal);
        if (accept)
            modal->accept();
        else
            modal->reject();
    });
    timer->start(10);
}

class DeviceSettingsTest : public MachineSessionTest
{
protected:
    void SetUp() override
    {
        MachineSessionTest::SetUp();
        SetMessageBoxResponder(&answers);
        device.DisplayName = QStringLiteral("Bench");
        device.Width = 321;
        device.Height = 123;
        device.MirrorX = true;
    }
    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        MachineSessionTest::TearDown();
    }

    RecordingMessageBoxResponder answers;
    Protocol_Dummy dummy;
};

} // namespace

TEST_F(DeviceSettingsTest, DeviceSettingsNeedADevice)
{
    session->EditDeviceSettings(nullptr);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "No device selected");
    EXPECT_EQ(answers.requests[0].text, "You cannot change device settings without a device selected");
    EXPECT_FALSE(session->RunDeviceSettings(nullptr, false));
    EXPECT_TRUE(host.calls.filter("settingsApplied").isEmpty());
}

TEST_F(DeviceSettingsTest, OnlyAnAcceptedDialogAppliesTheDevicesSettings)
{
    theApp.currentDevice = &device;
    theApp.protocol = &dummy;
    theApp.workArea.SetDeviceSize({ 10, 10 });
    prefs.mirrorX = false;
    QString title;
    CloseNextModal([&title](QWidget* modal) { title = modal->windowTitle(); }, false);
    session->EditDeviceSettings(nullptr);
    EXPECT_EQ(title, "Device settings for Bench");
    EXPECT_TRUE(host.calls.filter("settingsApplied").isEmpty());
    EXPECT_FLOAT_EQ(theApp.workArea.deviceSize.width, 10.0f);
    EXPECT_FALSE(prefs.mirrorX);

    CloseNextModal([](QWidget*) {}, true);
    session->EditDeviceSettings(nullptr);
    EXPECT_EQ(host.calls.filter("settingsApplied"), QStringList { "settingsApplied Bench" });
    EXPECT_FLOAT_EQ(theApp.workArea.deviceSize.width, float(device.Width));
    EXPECT_FLOAT_EQ(theApp.workArea.deviceSize.height, float(device.Height));
    EXPECT_EQ(prefs.mirrorX, device.MirrorX);
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(DeviceSettingsTest, TheCustomPageAndTheMachineSettingsOpenOnTheCurrentDevice)
{
    theApp.currentDevice = &device;
    theApp.protocol = &dummy;
    QString title;
    CloseNextModal([&title](QWidget* modal) { title = modal->windowTitle(); }, false);
    EXPECT_FALSE(session->RunDeviceSettings(nullptr, true));
    EXPECT_EQ(title, "Device settings for Bench");

    bool machine = false;
    CloseNextModal(
        [&machine](QWidget* modal) { machine = qobject_cast<MachineSettings*>(modal) != nullptr; }, false);
    session->EditMachineSettings(nullptr);
    EXPECT_TRUE(machine);
}

// ---- The pair.

TEST_F(MachineSessionTest, NetworkTransportsGetTheirPortsAndHost)
{
    device.ConnectionType = ConnectionType_TCP_Relay;
    device.Info = QStringLiteral("10.0.0.5");
    answersOfFakes.networkPort = 23; // the relay ignores the protocol's port
    Select(device);
    auto* relay = dynamic_cast<Connection_TCP_Relay*>(theApp.connection);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->RemotePort(), 5005);
    EXPECT_EQ(relay->HostName(), "10.0.0.5");

    device.ConnectionType = ConnectionType_TCP;
    Select(device);
    auto* tcp = dynamic_cast<Connection_TCP*>(theApp.connection);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->RemotePort(), 23);
    EXPECT_EQ(tcp->HostName(), "10.0.0.5");
}

TEST_F(MachineSessionTest, ATcpDeviceWhoseProtocolHasNoPortIsLoggedAndLeftUnconfigured)
{
    device.ConnectionType = ConnectionType_TCP;
    device.Info = QStringLiteral("10.0.0.5");
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
    Select(device);
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    EXPECT_TRUE(
        log.contains("Protocol::GetTCPPort() failed - TCP connection unsupported by this protocol object"));
    auto* tcp = dynamic_cast<Connection_TCP*>(theApp.connection);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->RemotePort(), 0);
    EXPECT_TRUE(tcp->HostName().isEmpty());
}

TEST_F(MachineSessionTest, DesignUnitsFollowTheControlUnitsUnlessTheDeviceUnlinksThem)
{
    prefs.units = 1;
    device.Settings.insert(QStringLiteral("Units"), 1);
    device.Settings.insert(QStringLiteral("ControlUnits"), 2);
    const struct
    {
        const char* link; // null: not in the settings
        int designType;
    } cases[] = { { nullptr, 2 }, { "true", 2 }, { "false", 1 } };
    for (const auto& c : cases) {
        device.Settings.remove(QStringLiteral("LinkDesignAndControlUnits"));
        if (c.link)
            device.Settings.insert(QStringLiteral("LinkDesignAndControlUnits"), QString(c.link) == "true");
        theApp.designUnits.SetType(1);
        prefs.units = 1;
        Select(device);
        EXPECT_EQ(theApp.controlUnits.type, 2);
        EXPECT_EQ(theApp.designUnits.type, c.designType) << (c.link ? c.link : "absent");
    }
}

TEST_F(MachineSessionTest, TheSameDeviceKeepsTheToolStateAndAnotherClearsIt)
{
    answersOfFakes.flagAOnInit = true;
    Select(device, true);
    ASSERT_TRUE(theApp.toolModel.state().flagA());
    // Connecting again the same device: what its start reported stays.
    session->SetCurrentDevice(&device, QString(), true);
    EXPECT_TRUE(theApp.toolModel.state().flagA());

    // A copy of the same machine under another protocol name is still the same device.
    UserDeviceDef renamed = device;
    renamed.Name = QStringLiteral("Other Fake Machine");
    session->SetCurrentDevice(&renamed, QString(), true);
    EXPECT_TRUE(theApp.toolModel.state().flagA());

    UserDeviceDef other = device;
    other.GUID = QStringLiteral("OTHER00001");
    session->SetCurrentDevice(&other, QString(), true);
    EXPECT_FALSE(theApp.toolModel.state().flagA());
    EXPECT_EQ(theApp.currentDeviceGuid, "OTHER00001");
    EXPECT_EQ(theApp.currentDevice, &other);
    session->SetCurrentDevice(nullptr, QString(), true);
}

TEST_F(MachineSessionTest, AMissingProtocolOrTransportLeavesTheClosedStateSilently)
{
    Select(device, true);
    ASSERT_NE(theApp.protocol, nullptr);
    ASSERT_TRUE(session->ProtocolReady());
    QSignalSpy pairs(session.get(), &MachineSession::protocolChanged);
    host.calls.clear();

    UserDeviceDef unknown = device;
    unknown.Name = QStringLiteral("No Such Machine");
    session->SetCurrentDevice(&unknown, QString(), true);
    EXPECT_EQ(theApp.protocol, nullptr);
    EXPECT_EQ(theApp.connection, nullptr);
    EXPECT_FALSE(session->ProtocolReady());
    // The old pair went: that is announced, once.
    ASSERT_EQ(pairs.count(), 1);
    EXPECT_EQ(pairs.at(0).at(0).value<Protocol*>(), nullptr);

    UserDeviceDef badLink = device;
    badLink.ConnectionType = 77;
    session->SetCurrentDevice(&badLink, QString(), true);
    EXPECT_EQ(theApp.protocol, nullptr);
    EXPECT_EQ(theApp.connection, nullptr);
    // Nothing was there before, nothing is there after; neither device
    // shaped the window.
    EXPECT_EQ(pairs.count(), 1);
    EXPECT_FALSE(host.calls.contains("shape"));
    EXPECT_EQ(theApp.currentDevice, &device);
}

TEST_F(MachineSessionTest, OnlyAConnectingSelectionStartsTheProtocol)
{
    Select(device, false);
    EXPECT_EQ(fakeInits, 0);
    EXPECT_FALSE(session->ProtocolReady());

    answersOfFakes.initResult = false;
    LaserEventRecorder events;
    QObject* const savedReceiver = MainWindowReceiver;
    MainWindowReceiver = &events;
    session->SetCurrentDevice(&device, QString(), true);
    MainWindowReceiver = savedReceiver;
    EXPECT_EQ(fakeInits, 1);
    EXPECT_FALSE(session->ProtocolReady());
    // A failed start still finishes the selection, with its events in order.
    EXPECT_EQ(events.types, (QList<int> { LE_REDRAW, LE_LAYERS_CHANGED, LE_TOOL_SETTINGS_CHANGED }));
    EXPECT_EQ(theApp.currentDevice, &device);

    answersOfFakes.initResult = true;
    session->SetCurrentDevice(&device, QString(), true);
    EXPECT_TRUE(session->ProtocolReady());
}

TEST_F(MachineSessionTest, ASelectionFirstReleasesTheEarlierPair)
{
    Select(device);
    const QPointer<Protocol> oldProtocol = theApp.protocol;
    const QPointer<Connection> oldConnection = theApp.connection;
    ASSERT_FALSE(oldProtocol.isNull());
    session->SetCurrentDevice(&device, QString(), false);
    EXPECT_TRUE(oldProtocol.isNull());
    EXPECT_TRUE(oldConnection.isNull());
    EXPECT_NE(theApp.protocol, nullptr);
}

TEST_F(MachineSessionTest, ACustomGCodeDeviceHasTheVerboseSwitchAndResetsOverridesThroughTheHost)
{
    UserDeviceDef gcode;
    gcode.Name = QStringLiteral("Custom GCode");
    gcode.GUID = QStringLiteral("GCODE00001");
    gcode.ConnectionType = ConnectionType_None;
    Select(gcode);
    auto* protocol = dynamic_cast<Protocol_GCode_Custom*>(theApp.protocol);
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE(gcode.ProtocolFlag);
    session->SetVerboseConsole(false);
    EXPECT_FALSE(protocol->verboseOutput);
    session->SetVerboseConsole(true);
    EXPECT_TRUE(protocol->verboseOutput);
    emit protocol->overridesReset();
    EXPECT_EQ(host.overrideResets, 1);
    session->SetCurrentDevice(nullptr, QString(), true);
}

// The owner goes: the pair the session made is deleted at once and the
// device forgotten; a pair someone else made stays theirs.
TEST_F(MachineSessionTest, ReleasingTheDeviceDeletesOnlyThePairTheSessionMade)
{
    Select(device);
    const QPointer<Protocol> made = theApp.protocol;
    QSignalSpy devices(session.get(), &MachineSession::deviceChanged);
    QSignalSpy pairs(session.get(), &MachineSession::protocolChanged);
    session->ReleaseDevice();
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(theApp.protocol, nullptr);
    EXPECT_EQ(theApp.currentDevice, nullptr);
    EXPECT_EQ(devices.count(), 1);
    EXPECT_EQ(pairs.count(), 1);

    FakeProtocol foreign;
    theApp.protocol = &foreign;
    session->ReleaseDevice();
    EXPECT_EQ(theApp.protocol, &foreign);
    theApp.protocol = nullptr;
}

// The protocol's messages wait in the session's queue for the tick, from any thread.
TEST_F(MachineSessionTest, MessagesWaitForTheTick)
{
    Select(device);
    ASSERT_EQ(theApp.protocol->msgCallback, session->MessageCallback());
    session->MessageCallback()->PostMessage(MsgCode_Status, QStringLiteral("Idle"));
    ProtocolMessageQueue::Entry entry;
    ASSERT_TRUE(session->Messages().TakeFirst(entry));
    EXPECT_EQ(entry.code, MsgCode_Status);
    EXPECT_EQ(entry.text, "Idle");
    EXPECT_FALSE(session->Messages().TakeFirst(entry));
}

// While it lives the session is the settings window's host, and hands each
// request to its own host.
TEST_F(MachineSessionTest, TheSettingsWindowReachesTheHostThroughTheSession)
{
    ASSERT_EQ(SettingsHost::current(), static_cast<SettingsHost*>(session.get()));
    SettingsHost* settingsHost = SettingsHost::current();
    settingsHost->ApplyFontScale(1.5f);
    settingsHost->ApplyToolButtonSize(32);
    settingsHost->ReloadShxFonts();
    settingsHost->RestartRestServers();
    settingsHost->RequestRestart();
    EXPECT_EQ(host.calls, (QStringList { "font 1.5", "buttons 32", "shx", "restNetwork", "restart" }));
    session.reset();
    EXPECT_EQ(SettingsHost::current(), nullptr);
}

// ---- Framing.

TEST_F(MachineSessionTest, ARectangleIsFramedAtItsCornersWithTheProjectsJobSettings)
{
    FramingProtocol protocol;
    EXPECT_FALSE(session->FrameRectangle(Rect2::FromCoords(10, 20, 40, 60), 0.5f));
    theApp.protocol = &protocol;

    CNCProjectSetup setup;
    setup.StockWidth = 200;
    setup.StockHeight = 100;
    setup.ProjectOrigin = 2;
    Project project;
    project.uiPrefs.alignH = 2;
    project.uiPrefs.alignV = 1;
    host.setup = &setup;
    host.project = &project;
    prefs.mirrorX = true;
    prefs.mirrorY = false;
    const float savedScale = theApp.controlUnits.speedScale;
    theApp.controlUnits.speedScale = 60.0f;
    host.xySpeed = 1200.0f;

    ASSERT_TRUE(session->FrameRectangle(Rect2::FromCoords(10, 20, 40, 60), 0.5f));
    EXPECT_EQ(theApp.runType, 2);
    ASSERT_EQ(protocol.calls.size(), 1);
    const FramingProtocol::Call& call = protocol.calls.first();
    EXPECT_EQ(call.outline,
        (QList<QPointF> { QPointF(10, 20), QPointF(40, 20), QPointF(40, 60), QPointF(10, 60) }));
    EXPECT_FLOAT_EQ(call.feed, 20.0f);
    EXPECT_FLOAT_EQ(call.power, 0.5f);
    EXPECT_FALSE(call.keepFiring);
    EXPECT_FALSE(call.log);
    const JobSettings& s = call.settings;
    EXPECT_FLOAT_EQ(s.originX, 0.0f);
    EXPECT_FLOAT_EQ(s.originY, 0.0f);
    EXPECT_FLOAT_EQ(s.originOffsetX, 100.0f);
    EXPECT_FLOAT_EQ(s.originOffsetY, 50.0f);
    EXPECT_EQ(s.originType, 2);
    EXPECT_EQ(s.optimisation1, 2);
    EXPECT_EQ(s.optimisation2, 1);
    EXPECT_EQ(s.mirrorX, 1);
    EXPECT_EQ(s.mirrorY, 0);
    EXPECT_FLOAT_EQ(s.startZ, 0.0f);
    EXPECT_EQ(s.rotaryOn, 0);
    EXPECT_EQ(s.rotaryAxisIndex, 1);
    EXPECT_FLOAT_EQ(s.rotaryUnitsPerTurn, 360.0f);
    EXPECT_FLOAT_EQ(s.rotaryTurnDiameter, 100.0f);

    // A jog speed of 0 still frames, at 50; so does a window without a panel.
    host.xySpeed = 0.0f;
    ASSERT_TRUE(session->FrameRectangle(Rect2::FromCoords(0, 0, 1, 1), 0.0f));
    EXPECT_FLOAT_EQ(protocol.calls.last().feed, 50.0f);
    theApp.controlUnits.speedScale = savedScale;
    theApp.protocol = nullptr;
    theApp.runType = 0;
}

TEST_F(MachineSessionTest, AnOutlineIsFramedWithTheSettingsItIsGiven)
{
    FramingProtocol protocol;
    JobSettings settings;
    const QList<QPointF> outline { QPointF(0, 0), QPointF(5, 0), QPointF(0, 5) };
    EXPECT_FALSE(session->FrameOutline(outline, settings, 0.25f));
    theApp.protocol = &protocol;
    // The frame lifts to the job's safe height: above the stock top, or
    // above its bottom when Z is zeroed on the bed.
    CNCProjectSetup setup;
    host.setup = &setup;
    setup.SafeZ = 6;
    setup.MaxDepth = 18;
    setup.Z_Zero = 1;
    session->MakeFrameSettings(settings, Point2(3, 4), 1.5f);
    EXPECT_FLOAT_EQ(settings.safeZ, 24.0f);
    setup.Z_Zero = 0;
    session->MakeFrameSettings(settings, Point2(3, 4), 1.5f);
    EXPECT_FLOAT_EQ(settings.safeZ, 6.0f);
    EXPECT_FLOAT_EQ(settings.originX, 3.0f);
    EXPECT_FLOAT_EQ(settings.originY, 4.0f);
    EXPECT_FLOAT_EQ(settings.startZ, 1.5f);
    settings.startFrom = 1;
    theApp.runType = 0;
    ASSERT_TRUE(session->FrameOutline(outline, settings, 0.25f));
    ASSERT_EQ(protocol.calls.size(), 1);
    EXPECT_EQ(protocol.calls.first().outline, outline);
    EXPECT_FLOAT_EQ(protocol.calls.first().settings.originX, 3.0f);
    EXPECT_EQ(protocol.calls.first().settings.startFrom, 1);
    EXPECT_FLOAT_EQ(protocol.calls.first().power, 0.25f);
    // An outline frame leaves the run type to its caller.
    EXPECT_EQ(theApp.runType, 0);
    theApp.protocol = nullptr;
}

// ---- The frame's hull.

class SessionFramingTest : public MachineSessionTest
{
protected:
    void SetUp() override
    {
        MachineSessionTest::SetUp();
        theApp.cutRegistry = &registry;
        host.project = &project;
        Select(device);
    }
    void TearDown() override
    {
        host.selection.clear();
        theApp.cutRegistry = nullptr;
        MachineSessionTest::TearDown();
    }
    CutSetting* Operation(float offset, bool drill = false, bool output = true)
    {
        auto* op = new FakeOperation(offset, drill);
        op->doOutput = output;
        registry.AddCut(op);
        return op;
    }
    PathShape* Add(PathShape* shape, CutSetting* op)
    {
        project.AddShape(shape, true);
        if (op) registry.AssignShape(shape, op);
        return shape;
    }

    // The registry owns the operations; the project, going first, its shapes.
    CutRegistry registry;
    Project project;
};

TEST_F(SessionFramingTest, DrilledHolesFrameTheTriangleOfTheirCentres)
{
    CutSetting* drill = Operation(0.0f, true);
    Add(Rectangle(9, 9, 2, 2), drill);
    Add(Rectangle(49, 9, 2, 2), drill);
    Add(Rectangle(29, 39, 2, 2), drill);
    ConvexHull hull;
    ASSERT_TRUE(session->ComputeFrameHull(hull, 0, false));
    ASSERT_EQ(hull.hull.size(), 4); // closed: the first point again
    for (const Point2& p : { Point2(10, 10), Point2(50, 10), Point2(30, 40) }) {
        bool found = false;
        for (const Point2& q : hull.hull)
            found |= (q - p).Length() < 1e-3f;
        EXPECT_TRUE(found) << p.x << ", " << p.y;
    }
}

TEST_F(SessionFramingTest, ProfilesFrameWhereTheToolCentreRuns)
{
    const struct
    {
        float offset;
        Rect2 expected;
    } cases[] = {
        { 2.0f, Rect(8, 8, 24, 14) },
        { -2.0f, Rect(12, 12, 16, 6) },
        { 0.0f, Rect(10, 10, 20, 10) },
    };
    for (const auto& c : cases) {
        // Each case frames only its own shape, through the selection.
        host.selection = { Add(Rectangle(10, 10, 20, 10), Operation(c.offset)) };
        ConvexHull hull;
        ASSERT_TRUE(session->ComputeFrameHull(hull, 2, false)) << c.offset;
        const Rect2 b = HullBounds(hull);
        EXPECT_NEAR(b.x, c.expected.x, 0.05f) << c.offset;
        EXPECT_NEAR(b.y, c.expected.y, 0.05f) << c.offset;
        EXPECT_NEAR(b.width, c.expected.width, 0.05f) << c.offset;
        EXPECT_NEAR(b.height, c.expected.height, 0.05f) << c.offset;
    }
}

TEST_F(SessionFramingTest, OutputOffCountsOnlyOutsideModeZero)
{
    Add(Rectangle(10, 10, 20, 10), Operation(0.0f, false, false));
    ConvexHull hull;
    hull.hull = { Point2(1, 2) };
    EXPECT_FALSE(session->ComputeFrameHull(hull, 0, false));
    EXPECT_EQ(hull.hull, (QList<Point2> { Point2(1, 2) })); // left as given
    EXPECT_TRUE(session->ComputeFrameHull(hull, 1, false));
}

TEST_F(SessionFramingTest, TheSelectionModeTakesTheMembersOfSelectedGroupsOnly)
{
    CutSetting* op = Operation(0.0f);
    PathShape* chosen = Add(Rectangle(10, 10, 5, 5), op);
    Add(Rectangle(100, 100, 5, 5), op);
    host.selection = { chosen };
    ConvexHull hull;
    ASSERT_TRUE(session->ComputeFrameHull(hull, 2, false));
    const Rect2 b = HullBounds(hull);
    EXPECT_NEAR(b.Right(), 15.0f, 1e-3f);
    host.selection.clear();
    EXPECT_FALSE(session->ComputeFrameHull(hull, 2, false));
}

TEST_F(SessionFramingTest, BoundsOnlyLeavesOutShapesOffTheBedUnlessRotaryFreesY)
{
    CutSetting* op = Operation(0.0f);
    Add(Rectangle(10, 10, 20, 10), op);
    Add(Rectangle(50, 195, 20, 10), op); // 5 mm past the bed in Y
    ConvexHull hull;
    ASSERT_TRUE(session->ComputeFrameHull(hull, 0, true));
    EXPECT_NEAR(HullBounds(hull).Bottom(), 20.0f, 1e-3f);

    answersOfFakes.rotary = true;
    ASSERT_TRUE(session->ComputeFrameHull(hull, 0, true));
    EXPECT_NEAR(HullBounds(hull).Bottom(), 205.0f, 1e-3f);

    ASSERT_TRUE(session->ComputeFrameHull(hull, 0, false));
    EXPECT_NEAR(HullBounds(hull).Bottom(), 205.0f, 1e-3f);
}

TEST_F(SessionFramingTest, TheCopiesOfAVirtualArrayAreFramedToo)
{
    PathShape* source = Add(Rectangle(10, 10, 10, 10), Operation(0.0f));
    auto* array = new ArrayShape;
    array->Params.Columns = 3;
    array->Params.Rows = 1;
    array->AddSourceShapes({ source });
    project.AddShape(array, true);
    ConvexHull hull;
    ASSERT_TRUE(session->ComputeFrameHull(hull, 0, false));
    const Rect2 b = HullBounds(hull);
    EXPECT_NEAR(b.x, 10.0f, 1e-3f);
    // Two more cells, each 15 mm on.
    EXPECT_NEAR(b.Right(), 50.0f, 1e-3f);
    EXPECT_NEAR(b.height, 10.0f, 1e-3f);
}

TEST_F(SessionFramingTest, ToolOffsetBoundsUseTheOperation)
{
    Rect2 r = Rect(0, 0, 10, 4);
    MachineSession::AdjustBoundsForToolOffset(r, nullptr);
    EXPECT_FLOAT_EQ(r.width, 10.0f);
    FakeOperation inside(-3.0f, false);
    MachineSession::AdjustBoundsForToolOffset(r, &inside);
    EXPECT_FLOAT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.width, 4.0f);
    EXPECT_FLOAT_EQ(r.height, 0.0f);
}

TEST_F(SessionFramingTest, TheJobPanelsFramesTraceTheHullAndTheRubberBand)
{
    Add(Rectangle(10, 10, 20, 10), Operation(0.0f));
    const QList<QPointF> points = session->JobFramePoints(0, false);
    ASSERT_FALSE(points.isEmpty());
    const QRectF bounds = QPolygonF(points).boundingRect();
    EXPECT_NEAR(bounds.x(), 10.0, 1e-3);
    EXPECT_NEAR(bounds.y(), 10.0, 1e-3);
    EXPECT_NEAR(bounds.width(), 20.0, 1e-3);
    EXPECT_NEAR(bounds.height(), 10.0, 1e-3);
    // Nothing selected: nothing to frame.
    EXPECT_TRUE(session->JobFramePoints(2, false).isEmpty());

    FramingProtocol framing;
    Protocol* const selected = theApp.protocol;
    theApp.protocol = &framing;
    ASSERT_TRUE(session->FrameRubberBand(points));
    EXPECT_EQ(theApp.runType, 3);
    ASSERT_EQ(framing.calls.size(), 1);
    EXPECT_EQ(framing.calls[0].outline, points);
    EXPECT_FLOAT_EQ(framing.calls[0].power, 0.0f);
    EXPECT_FLOAT_EQ(framing.calls[0].settings.originX, 0.0f);
    EXPECT_FLOAT_EQ(framing.calls[0].settings.originY, 0.0f);
    theApp.protocol = selected;
    theApp.runType = 0;
}
