// The Creality Falcon protocol against a stand-in machine on loopback: the
// device description from the resources with its base URL pointed at the
// stand-in, which answers every endpoint from a script of replies.
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "net/ApiClient.h"

#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

// The body goes out as given, so an empty one still claims to be JSON. Json("", 500) is the usual
// failing reply in these tests; the reason text follows from whether the status is 200.
Reply Json(const QByteArray& body, int status = 200)
{
    Reply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Error";
    r.headers = { { "Content-Type", "application/json" } };
    r.body = body;
    return r;
}

// Wraps the fields in the envelope the protocol reads: errorcode 0 beside a payload object. The
// errorcode stays 0 even when the payload carries a refusal.
Reply Payload(const QJsonObject& payload)
{
    return Json(QJsonDocument(QJsonObject { { "errorcode", 0 }, { "payload", payload } })
                    .toJson(QJsonDocument::Compact));
}

// A refusal made this way is still an HTTP 200. Result(7001001), for one, fails only through the
// number in its payload, unlike Json("", 500), which fails as a request.
Reply Result(qint64 result)
{
    return Payload({ { "result", result } });
}

// The tests tie these codes to names: 2 idle, 4 alarm, 32 processing, 64 previewing, 128 paused. A
// code without a name, such as 3, reads as unrecognized.
Reply State(int code)
{
    return Payload({ { "state", code } });
}

// The request stays open without an answer, so it ends only by the client's own reply time-out.
// That is why the test description cuts the query time-out to 400 ms.
Reply Held()
{
    Reply r;
    r.hold = true;
    return r;
}

// The connection closes without an answer.
Reply Dropped()
{
    Reply r;
    r.drop = true;
    return r;
}

// Cuts the query string off, so "/work/upload?action=upload" finds the script stored under
// "/work/upload" and counts as that path.
QByteArray PathOf(const Request& r)
{
    return r.target.split('?').value(0);
}

// Puts itself in the global MainWindowReceiver for as long as it lives and notes the types of the
// events sent there. Only one may exist at a time, because the destructor clears the global
// whoever set it.
class LaserEventSink : public QObject
{
public:
    LaserEventSink() { MainWindowReceiver = this; }
    ~LaserEventSink() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // Qt's user events start at 1000. Types 1000 to 1099 are recorded and go no further;
        // anything else keeps its normal QObject handling.
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        types.append(int(e->type()));
        return true;
    }
    QList<int> types;
};

// The stand-in machine. Each path answers from its script: the replies in
// turn, the last one for good. An idle T1 with a blue diode until told else.
class FakeFalcon
{
public:
    // The handler runs Answer for each request, so a reply is picked when the request comes in and
    // a script changed in mid-test applies from the next request on.
    FakeFalcon()
        : server([this](const Request& r) { return Answer(r); })
    {
        Script("/system/getDeviceModel", { Payload({ { "deviceModel", "Creality Falcon T1" } }) });
        // The laser type and lens arrive in one reply, so a test that changes one has to script
        // both.
        Script("/work/getLayerType",
            { Payload({ { "laserType", "BLUE-10W-DIODE" }, { "fieldLensStr", "FLT_Red_Blue" } }) });
        Script("/media/getFramsizes",
            { Payload({ { "framSizesList", QJsonArray { "640x480" } }, { "fps", 30 } }) });
        Script("/work/getWorkArea", { Payload({ { "area", "400*300mm" } }) });
        Script("/work/state", { State(2) });
        Script("/work/mpos", { Payload({ { "mpos", "<0,0,0>" } }) });
        Script("/work/progress", { Payload({ { "progress", "0.0" } }) });
        // The commands are accepted by default. A test that wants a refusal replaces the script of
        // that one path and leaves the others working.
        for (const char* path : { "/work/upload", "/work/start", "/work/preview", "/work/pause",
                 "/work/restart", "/work/stop", "/work/home", "/work/Jog", "/work/probe" })
            Script(path, { Result(0) });
        Script("/work/download", { Json("") });
    }

    // Replaces the path's whole script, unused replies included. It takes the same lock as Answer,
    // so a test may swap a script while the protocol is still polling.
    void Script(const QByteArray& path, const QList<Reply>& replies)
    {
        QMutexLocker lock(&mutex);
        scripts.insert(path, replies);
    }

    QList<Request> Sent() const { return server.requests(); }
    // Passing an earlier Sent().size() as from gives just the requests made since then. The list
    // is copied once, so requests that arrive during the loop don't shift the indexes.
    QByteArrayList Paths(qsizetype from = 0) const
    {
        QByteArrayList out;
        const QList<Request> all = Sent();
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(PathOf(all[i]));
        return out;
    }
    // Counts from the start of the machine's life, not from the last check, so a test that repeats
    // a command compares with a count taken beforehand.
    int Count(const QByteArray& path) const { return int(Paths().count(path)); }

    LoopbackHttpServer server;

private:
    Reply Answer(const Request& r)
    {
        QMutexLocker lock(&mutex);
        QList<Reply>& script = scripts[PathOf(r)];
        // A path nobody scripted gets a 404, so a request to an unexpected endpoint fails instead
        // of looking like a success.
        if (script.isEmpty()) return Json("{}", 404);
        // The last reply is never taken off. With { State(8), State(8), State(2) } the first two
        // requests read 8, and the third and all later ones read 2.
        return script.size() > 1 ? script.takeFirst() : script.first();
    }

    QMutex mutex;
    QHash<QByteArray, QList<Reply>> scripts;
};

// The resource description aimed at the stand-in. Tests shorten the
// queries' minimum spacing (the protocol's own timers stay) and their reply
// time-out, so a held reply fails soon.
QString WriteTestDescriptor(const QTemporaryDir& dir, const QByteArray& baseUrl)
{
    // The path comes from a freshly made protocol, so the tests start from the description it uses
    // by default and not from a copy of their own.
    QFile resource(Protocol_Flavor_Creality_Falcon().descriptorPath);
    EXPECT_TRUE(resource.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(resource.readAll()).object();
    QJsonObject connection = root.value("connection").toObject();
    connection.insert("base_url", QString::fromLatin1(baseUrl));
    root.insert("connection", connection);
    QJsonObject policies = root.value("policies").toObject();
    // With the spacing in the description gone, any gap the tests still measure between queries
    // comes from the protocol's own timers.
    for (const char* name : { "query", "motion" }) {
        QJsonObject p = policies.value(name).toObject();
        p.insert("min_interval_ms", 0);
        policies.insert(name, p);
    }
    // Read back from policies, not from the file's root, so that the min_interval_ms of 0 set in
    // the loop is kept when this copy is stored again.
    QJsonObject query = policies.value("query").toObject();
    query.insert("response_timeout_ms", 400);
    policies.insert("query", query);
    // QJsonObject hands out copies, so a change reaches the file only if each level is put back
    // into its parent: policy into policies, policies into root.
    root.insert("policies", policies);
    const QString path = dir.filePath("falcon.json");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(root).toJson());
    // The file lives in the caller's temporary directory and goes with it, so dir has to outlast
    // the protocol's use of this path.
    return path;
}

// Runs the event loop between checks, which lets timers and replies on this thread go on. It
// returns as soon as the condition holds, or with false once ms have passed, so callers have to
// check the result.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

// One machine, link and protocol for a test. The constructor only wires them together; nothing is
// sent until a test calls Start or StartIdle and the link comes up. Tests that need a fresh
// machine for each table row build their own set beside it.
struct Falcon : ::testing::Test
{
    Falcon()
    {
        device.Width = 400;
        device.Height = 300;
        // The flavor key marks the profile as one for this protocol, as a stored device would.
        device.Settings = QJsonObject { { "GCodeFlavor", "creality_falcon" } };
        connection.SetHost(QStringLiteral("127.0.0.1"));
        protocol.msgCallback = &messages;
        // Has to be set before Init, which would otherwise run on the description with the real
        // base URL.
        protocol.descriptorPath = WriteTestDescriptor(dir, fake.server.baseUrl());
    }
    ~Falcon() override
    {
        // Shut down first, so that the counts below are final. This runs for each test of the
        // fixture, including those that never called Init.
        protocol.Shutdown();
        // Never called, whatever happened.
        EXPECT_EQ(fake.Count("/work/reset"), 0);
        // Both endpoints are in the description, so calling them would work; the checks make sure
        // that no test drives the protocol into doing so.
        EXPECT_EQ(fake.Count("/system/getSN"), 0);
    }

    // Binds and starts; with connect the link comes up at once.
    void Start(bool connect = true)
    {
        // Device and connection are bound before Init. A failed ASSERT leaves only this helper,
        // not the test that called it, and then the link is not brought up.
        protocol.SetDevice(&device);
        protocol.SetConnection(&connection);
        ASSERT_TRUE(protocol.Init()) << messages.Dump().toStdString();
        // Set after Init, so the test's choice is the value in force from then on, whatever Init
        // does with it.
        protocol.verboseOutput = verbose;
        if (connect) connection.Connect();
    }
    // Started and through identification, polling.
    void StartIdle()
    {
        Start();
        // The status request is the first one after identification, so one of them together with
        // state 7, the idle state, shows that identification is over and polling has begun. On
        // failure the paths show how far it got.
        ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/state") >= 1 && protocol.currentState == 7; }))
            << fake.Paths().join(' ').toStdString();
    }
    // The code has to match exactly, the text only in part. Messages pile up over a test, so clear
    // them first if an earlier step could have said the same.
    bool Said(int code, const QString& part) const
    {
        for (const auto& m : messages.Messages())
            if (m.first == code && m.second.contains(part)) return true;
        return false;
    }
    // Waits until the protocol is back in its idle state with nothing in flight.
    bool Settled()
    {
        // State 7 alone is not enough: a poll may still be waiting for its reply, and its request
        // would mix with those a test is about to count.
        return WaitFor([this] { return protocol.currentState == 7 && !protocol.currentRequest; });
    }

    bool verbose = false;
    // The order of these members matters. They are destroyed from the bottom up, so the protocol
    // goes first, while the callback, connection, profile, description file and server it was
    // given still exist.
    FakeFalcon fake;
    QTemporaryDir dir;
    UserDeviceDef device;
    Connection_WebApi connection;
    RecordingCallback messages;
    Protocol_Flavor_Creality_Falcon protocol;
};

} // namespace

// Checks the description from the resources as it stands, without a server. The tables below
// repeat its values on purpose, so a change to a queue, time-out or URL has to be made in both
// places.
TEST(FalconDescription, QueuesPoliciesAndEndpointsAreTheDevicesOwn)
{
    Protocol_Flavor_Creality_Falcon protocol;
    QFile file(protocol.descriptorPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    WebAPI::ApiClient client;
    EXPECT_TRUE(client.loadDescriptor(protocol.descriptorPath));

    const QJsonObject queues = root.value("queues").toObject();
    EXPECT_EQ(queues.value("emergency").toObject().value("max_concurrency").toInt(), 4);
    EXPECT_EQ(queues.value("command").toObject().value("max_concurrency").toInt(), 1);
    // The command queue runs one request at a time and holds back for the emergency queue, so a
    // pause or stop goes ahead of commands that are still waiting.
    EXPECT_EQ(queues.value("command").toObject().value("waits_for").toArray(), QJsonArray { "emergency" });

    struct PolicyRow
    {
        const char* name;
        const char* queue;
        int request, response;
    };
    // Columns are name, queue, request time-out and response time-out in ms. Upload has its long
    // limit on sending the file, 120000, while homing has it on waiting for the answer, 30000.
    const PolicyRow policies[]
        = { { "emergency", "emergency", 5000, 5000 }, { "control", "command", 5000, 10000 },
              { "homing", "command", 5000, 30000 }, { "motion", "command", 15000, 15000 },
              { "query", "command", 5000, 5000 }, { "upload", "command", 120000, 10000 } };
    const QJsonObject p = root.value("policies").toObject();
    // The loop looks up known names only; the size check is what catches a policy added without a
    // row here.
    EXPECT_EQ(p.size(), 6);
    for (const PolicyRow& r : policies) {
        SCOPED_TRACE(r.name);
        const QJsonObject policy = p.value(r.name).toObject();
        EXPECT_EQ(policy.value("queue").toString(), r.queue);
        EXPECT_EQ(policy.value("request_timeout_ms").toInt(), r.request);
        EXPECT_EQ(policy.value("response_timeout_ms").toInt(), r.response);
    }
    EXPECT_EQ(p.value("query").toObject().value("min_interval_ms").toInt(), 500);
    // The key is expected with its leading underscore, and the next line makes sure the plain
    // spelling is absent, so renaming it either way fails the test.
    EXPECT_EQ(p.value("query").toObject().value("_merge_with").toString(), "inflight");
    EXPECT_FALSE(p.value("query").toObject().contains("merge_with"));

    struct EndpointRow
    {
        const char* name;
        const char* method;
        const char* url;
        const char* policy;
    };
    // Paths are compared letter for letter, so the capital in "/work/Jog" and the spelling of
    // "/media/getFramsizes" have to stay. Pause and stop use the emergency policy, while resume
    // goes through the command queue as control.
    const EndpointRow endpoints[] = {
        { "upload_file", "POST", "/work/upload", "upload" },
        { "frame_preview", "GET", "/work/preview", "homing" },
        { "get_state", "GET", "/work/state", "query" },
        { "start_engrave", "GET", "/work/start", "homing" },
        { "pause_engrave", "GET", "/work/pause", "emergency" },
        { "resume_engrave", "GET", "/work/restart", "control" },
        { "stop_engrave", "GET", "/work/stop", "emergency" },
        { "get_progress", "GET", "/work/progress", "query" },
        { "home", "POST", "/work/home", "homing" },
        { "reset", "GET", "/work/reset", "emergency" },
        { "jog", "POST", "/work/Jog", "motion" },
        { "get_coordinates", "GET", "/work/mpos", "query" },
        { "get_workarea", "GET", "/work/getWorkArea", "query" },
        { "get_model", "GET", "/system/getDeviceModel", "query" },
        { "get_lasertype", "GET", "/work/getLayerType", "query" },
        { "get_framesizes", "GET", "/media/getFramsizes", "query" },
        { "get_serialnum", "GET", "/system/getSN", "query" },
        { "get_download_text", "GET", "/work/download", "query" },
        { "autofocus", "GET", "/work/probe", "homing" },
    };
    const QJsonObject e = root.value("endpoints").toObject();
    // As with the policies, the count catches an endpoint that has no row above.
    EXPECT_EQ(e.size(), 19);
    for (const EndpointRow& r : endpoints) {
        SCOPED_TRACE(r.name);
        const QJsonObject endpoint = e.value(r.name).toObject();
        EXPECT_EQ(endpoint.value("method").toString(), r.method);
        EXPECT_EQ(endpoint.value("url").toString(), r.url);
        EXPECT_EQ(endpoint.value("policy").toString(), r.policy);
    }
}

TEST_F(Falcon, ValueMapsTurnTheDevicesCodesIntoNames)
{
    Start();
    // The endpoints are called straight on the client here, so the link has to be up, but there is
    // no need to wait for identification to finish.
    ASSERT_TRUE(WaitFor([this] { return protocol.apiClient->isConnected(); }));
    struct Row
    {
        const char* endpoint;
        const char* path;
        Reply reply;
        const char* name;
        const char* expected;
    };
    // The same number may be known to several endpoints, as 7001001 is to start and autofocus.
    // Numbers without an entry fall back to "error" for a result and "unrecognized" for a state.
    const Row rows[] = {
        { "get_state", "/work/state", State(32), "stateName", "processing" },
        { "get_state", "/work/state", State(128), "stateName", "paused" },
        { "get_state", "/work/state", State(3), "stateName", "unrecognized" },
        { "start_engrave", "/work/start", Result(7001001), "resultStatus", "flame_alarm" },
        { "resume_engrave", "/work/restart", Result(4011004), "resultStatus", "z_core_overheat" },
        { "frame_preview", "/work/preview", Result(12), "resultStatus", "error" },
        { "autofocus", "/work/probe", Result(7022003), "resultStatus", "af_config_error" },
        { "autofocus", "/work/probe", Result(7001001), "resultStatus", "flame_alarm" },
        { "upload_file", "/work/upload", Result(0), "resultStatus", "ok" },
        { "upload_file", "/work/upload", Result(3), "resultStatus", "error" },
    };
    // The state machine keeps polling meanwhile; it reads the same replies.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.endpoint) + " " + r.expected);
        fake.Script(r.path, { r.reply });
        // Goes past the protocol's state machine, so the check covers only how the client turns a
        // reply's number into the extra named value.
        const WebAPI::RequestHandle h = protocol.apiClient->call(r.endpoint);
        ASSERT_TRUE(h.waitFor(3000));
        EXPECT_EQ(h.value(r.name).toString(), r.expected);
    }
}

TEST_F(Falcon, NothingIsSentBeforeTheLinkIsUpThenIdentificationStartsAfterAPause)
{
    Start(false);
    // Long enough for a request that did not wait for the link to show up; Init alone must not
    // send any.
    QTest::qWait(300);
    EXPECT_TRUE(fake.Sent().isEmpty());
    QElapsedTimer clock;
    clock.start();
    connection.Connect();
    ASSERT_TRUE(WaitFor([this] { return !fake.Sent().isEmpty(); }));
    // The clock starts before Connect, so the time includes the pause ahead of the first request.
    // Only a request that comes too early fails here; one that never comes fails the wait above.
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(fake.Paths().first(), "/system/getDeviceModel");
}

TEST_F(Falcon, IdentificationFollowsTheModelAndKeepsTheProfileInStep)
{
    struct Row
    {
        const char* name;
        const char* model;
        const char* laser;
        const char* lens;
        const char* area;
        float width, height;
        // The expected start of the conversation, in order. Polls that follow are cut off before
        // comparing, so the list ends with the first status request.
        QByteArrayList requests;
        QStringList said; // code 0 or -10 lines, in part
        QStringList notSaid;
        bool unknownWarning;
        bool mismatch;
        const char* classModel;
        const char* classSource;
    };
    const QByteArray model = "/system/getDeviceModel", laser = "/work/getLayerType",
                     frames = "/media/getFramsizes", area = "/work/getWorkArea", state = "/work/state";
    // The rows show what each answer decides. An unknown model skips the laser and camera
    // questions and leaves both classes empty. The F130 ultraviolet lens sets 75 by 75 without
    // asking for the work area. An area without "mm", or with one number, gives no workspace line.
    // A profile of 400 by 400 on a 400 by 300 machine draws the mismatch message.
    const Row rows[] = {
        { "T1 with MOPA", "Creality Falcon T1", "MOPA-60W-MOPA", "FLT_Red_Blue", "400*300mm", 400, 300,
            { model, laser, frames, area, state },
            { "Connected: Creality Falcon T1", "Laser: MOPA-60W-MOPA", "Lens: FLT_Red_Blue",
                "Camera Size X:1920 Y:1080", "Workspace Size X:400 Y:300" },
            {}, false, false, "T1", "T1_MOPA_60W" },
        { "A1C", "Creality Falcon A1C", "BLUE-20W-UNKONW", "", "300*200mm", 300, 200,
            { model, laser, frames, area, state },
            { "Connected: Creality Falcon A1C", "Workspace Size X:300 Y:200" }, { "Lens:" }, false, false,
            "A1_C", "A1_Blue_20W" },
        { "unknown model", "Laser 9000", "MOPA-60W-MOPA", "", "400*300mm", 400, 300, { model, area, state },
            { "Connected: Laser 9000" }, { "Laser:", "Camera Size" }, true, false, "", "" },
        { "UV lens, no work area asked", "Creality Falcon T1", "PURPLE-5W-SOLID", "FLT_Ultraviolet_F130", "",
            75, 75, { model, laser, frames, state }, { "Workspace Size X:75 Y:75" }, {}, false, false, "T1",
            "T1_UV_5W" },
        { "area without mm", "Creality Falcon T1", "BLUE-5W-DIODE", "", "400*300", 400, 300,
            { model, laser, frames, area, state }, {}, { "Workspace Size" }, false, false, "T1",
            "T1_Blue_5W" },
        { "area of one number", "Creality Falcon T1", "BLUE-5W-DIODE", "", "400mm", 400, 300,
            { model, laser, frames, area, state }, {}, { "Workspace Size" }, false, false, "T1",
            "T1_Blue_5W" },
        { "profile larger than the machine", "Creality Falcon T1", "BLUE-5W-DIODE", "", "400*300mm", 400, 400,
            { model, laser, frames, area, state }, { "Workspace Size X:400 Y:300" }, {}, false, true, "T1",
            "T1_Blue_5W" },
        { "unknown laser type", "Creality Falcon T1", "GREEN-1W-ODD", "", "400*300mm", 400, 300,
            { model, laser, frames, area, state }, { "Laser: GREEN-1W-ODD" }, {}, false, false, "T1", "" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakeFalcon machine;
        machine.Script("/system/getDeviceModel", { Payload({ { "deviceModel", r.model } }) });
        machine.Script(
            "/work/getLayerType", { Payload({ { "laserType", r.laser }, { "fieldLensStr", r.lens } }) });
        // Of these sizes 1920x1080 is to be reported, although 1080x1920 comes later with just as
        // many pixels. The entries that are not two numbers must neither win nor break the
        // reading.
        machine.Script("/media/getFramsizes",
            { Payload({ { "framSizesList",
                QJsonArray { "640x480", "1920x1080", "bad", "1080x1920", "1x2x3" } } }) });
        machine.Script("/work/getWorkArea", { Payload({ { "area", r.area } }) });
        QTemporaryDir tmp;
        UserDeviceDef profile;
        profile.Width = r.width;
        profile.Height = r.height;
        // The profile starts with a source class that no row expects, so a result that matches was
        // written by identification. For the unknown laser the old value has to be cleared, not
        // kept.
        profile.Settings
            = QJsonObject { { "GCodeFlavor", "creality_falcon" }, { "DeviceClassSource", "T1_IR_1W" } };
        Connection_WebApi link;
        RecordingCallback said;
        // Made new for each row, so the event list starts empty, and declared outside the inner
        // block, so it is still registered when the protocol is destroyed.
        LaserEventSink events;
        {
            Protocol_Flavor_Creality_Falcon falcon;
            falcon.descriptorPath = WriteTestDescriptor(tmp, machine.server.baseUrl());
            falcon.msgCallback = &said;
            falcon.SetDevice(&profile);
            falcon.SetConnection(&link);
            ASSERT_TRUE(falcon.Init());
            falcon.verboseOutput = false;
            link.Connect();
            ASSERT_TRUE(
                WaitFor([&] { return machine.Count("/work/state") >= 1 && falcon.currentState == 7; }));
            EXPECT_EQ(machine.Paths().mid(0, r.requests.size()), r.requests);
            // Takes code 0 as well as -10, so a row need not say which of the two a line is shown
            // with.
            const auto has = [&said](const QString& part) {
                for (const auto& m : said.Messages())
                    if ((m.first == 0 || m.first == -10) && m.second.contains(part)) return true;
                return false;
            };
            for (const QString& s : r.said)
                EXPECT_TRUE(has(s)) << s.toStdString() << "\n" << said.Dump().toStdString();
            for (const QString& s : r.notSaid)
                EXPECT_FALSE(has(s)) << s.toStdString();
            EXPECT_EQ(said.Has(1, "Warning: Unknown Model"), r.unknownWarning);
            EXPECT_EQ(said.Has(-3, "Machine size mismatch"), r.mismatch);
            EXPECT_EQ(profile.Settings.value("DeviceClassModel").toString(), r.classModel);
            EXPECT_EQ(profile.Settings.value("DeviceClassSource").toString(), r.classSource);
            // Exactly one event for the whole identification, also when model, laser and work area
            // each changed something.
            EXPECT_EQ(events.types, QList<int> { 1042 });
            falcon.Shutdown();
        }
    }
}

TEST_F(Falcon, AFailedModelRequestStartsOverUntilTheDeviceAnswers)
{
    // The three replies are an error status, no answer until the 400 ms time-out, and a good one.
    // Either kind of failure has to lead back to the model question and not on to the next one.
    fake.Script("/system/getDeviceModel",
        { Json("", 500), Held(), Payload({ { "deviceModel", "Creality Falcon T1" } }) });
    StartIdle();
    const QByteArrayList paths = fake.Paths();
    ASSERT_GE(paths.size(), 4);
    EXPECT_EQ(paths.mid(0, 4),
        (QByteArrayList { "/system/getDeviceModel", "/system/getDeviceModel", "/system/getDeviceModel",
            "/work/getLayerType" }));
    // Said once, although the model was asked for three times: failed tries don't announce a
    // device.
    EXPECT_EQ(messages.Count(-10, "Connected: "), 1);
}

TEST_F(Falcon, AnIdleDeviceIsPolledInTurnEveryHalfSecond)
{
    // Fractions and a negative number, so that sign and decimals are checked on the way into the
    // tool model.
    fake.Script("/work/mpos", { Payload({ { "mpos", "<1.5,-2.5,3.25>" } }) });
    StartIdle();
    QList<QPair<QString, qint64>> finished;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(protocol.apiClient, &WebAPI::ApiClient::requestFinished, &protocol,
        [&](const WebAPI::RequestHandle& h) {
            finished.append({ h.endpointName(), clock.elapsed() });
        });
    ASSERT_TRUE(WaitFor([&] { return finished.size() >= 5; }, 6000));
    QStringList names;
    for (const auto& f : finished)
        names.append(f.first);
    // Status, position, progress, position, over and over, from wherever
    // the cycle stood when the watch began.
    const QStringList cycle { "get_state", "get_coordinates", "get_progress", "get_coordinates" };
    bool inTurn = false;
    // Tries the four possible starting points. If the first reply seen is the position after a
    // status, phase 1 fits: get_coordinates, get_progress, get_coordinates, then (1 + 3) % 4 = 0,
    // get_state.
    for (int phase = 0; phase < 4 && !inTurn; ++phase) {
        inTurn = true;
        for (qsizetype i = 0; i < names.size(); ++i)
            inTurn = inTurn && names[i] == cycle[(phase + i) % 4];
    }
    EXPECT_TRUE(inTurn) << names.join(' ').toStdString();
    // The gap aimed at is 500 ms; 450 leaves room for timer slack. The test description has no
    // minimum spacing, so the protocol's own timer has to make this gap.
    for (qsizetype i = 1; i < finished.size(); ++i)
        EXPECT_GE(finished[i].second - finished[i - 1].second, 450) << i;

    // The device reports one position, and it is stored for both the machine and the workpiece.
    // The reply has three numbers; the fourth axis still counts as known, at 0.
    for (const int kind : { OT_MACHINE, OT_WORKPIECE }) {
        const AxisPosition p = theApp.toolModel.state().GetPosition(kind);
        EXPECT_TRUE(p.x.hasValue && p.y.hasValue && p.z.hasValue && p.u.hasValue);
        EXPECT_FLOAT_EQ(p.x.value, 1.5f);
        EXPECT_FLOAT_EQ(p.y.value, -2.5f);
        EXPECT_FLOAT_EQ(p.z.value, 3.25f);
        EXPECT_FLOAT_EQ(p.u.value, 0.0f);
    }
    float x = 0, y = 0, z = 0, a = 0;
    bool zValid = false, aValid = false;
    ASSERT_TRUE(protocol.GetPosition(x, y, z, zValid, a, aValid));
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_TRUE(zValid);
    EXPECT_TRUE(aValid);
}

TEST_F(Falcon, FiveFailedRepliesInARowMakeTheDeviceCountAsGoneUntilOneSucceeds)
{
    struct Row
    {
        const char* name;
        bool verbose;
        Reply failure;
        const char* consoleLine; // the failure's code-1 line when verbose
    };
    // Rows differ in how a request fails and in what the console shows for it. The row with an
    // error body expects that body in the console, so it names no text line.
    const Row rows[] = {
        { "quiet", false, Json("", 500), nullptr },
        { "verbose, error status", true, Json("", 503), "HTTP Error: 503" },
        { "verbose, error body", true, Json("{\"oops\":1}", 500), nullptr },
        { "verbose, no answer", true, Held(), "HTTP Timeout: " },
        // Not a time-out: the line says what became of the request.
        { "verbose, closed unanswered", true, Dropped(), "The connection closed before the device answered" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakeFalcon machine;
        QTemporaryDir tmp;
        UserDeviceDef profile;
        Connection_WebApi link;
        RecordingCallback said;
        Protocol_Flavor_Creality_Falcon falcon;
        falcon.descriptorPath = WriteTestDescriptor(tmp, machine.server.baseUrl());
        falcon.msgCallback = &said;
        falcon.SetDevice(&profile);
        falcon.SetConnection(&link);
        ASSERT_TRUE(falcon.Init());
        falcon.verboseOutput = r.verbose;
        link.Connect();
        ASSERT_TRUE(WaitFor([&] { return machine.Count("/work/state") >= 1 && falcon.currentState == 7; }));
        ASSERT_TRUE(falcon.IsConnected());

        QList<bool> connectedAfter;
        QObject::connect(falcon.apiClient, &WebAPI::ApiClient::requestFinished, &falcon,
            [&](const WebAPI::RequestHandle&) { connectedAfter.append(falcon.IsConnected()); });
        // All three polled paths fail together, because a single success among them would break
        // the run of failures.
        for (const char* path : { "/work/state", "/work/mpos", "/work/progress" })
            machine.Script(path, { r.failure });
        // In the slowest row a failure takes the 400 ms time-out plus the half-second gap, so six
        // of them need about 5.4 s, more than the default wait.
        ASSERT_TRUE(WaitFor([&] { return connectedAfter.size() >= 6; }, 12000));
        EXPECT_EQ(connectedAfter.mid(0, 6), (QList<bool> { true, true, true, true, false, false }));
        // Counts instead of stopping at the first match, since the checks below tell one line from
        // five. Adding the bool raises n by one for each match.
        const auto saidPart = [&said](int code, const QString& part) {
            int n = 0;
            for (const auto& m : said.Messages())
                n += m.first == code && m.second.contains(part);
            return n;
        };
        EXPECT_EQ(saidPart(0, "Disconnected") == 1, r.verbose);
        if (!r.verbose) {
            // An empty part is contained in any text, so this counts all code-1 lines, whatever
            // they say.
            EXPECT_EQ(saidPart(1, QString()), 0) << said.Dump().toStdString();
            EXPECT_TRUE(said.Bytes().isEmpty());
        } else if (r.consoleLine) {
            EXPECT_GE(saidPart(1, r.consoleLine), 5) << said.Dump().toStdString();
        } else {
            EXPECT_TRUE(said.Bytes().contains(QPair<int, QByteArray> { 1, "{\"oops\":1}" }));
        }

        // The state reply also goes to the position and progress paths. It has nothing useful for
        // them, but an answered request is all that is needed to count as connected again.
        for (const char* path : { "/work/state", "/work/mpos", "/work/progress" })
            machine.Script(path, { State(2) });
        const qsizetype before = connectedAfter.size();
        ASSERT_TRUE(WaitFor([&] { return connectedAfter.size() > before && connectedAfter.last(); }, 6000));
        // The match is case-sensitive, so "Disconnected" does not count as "Connected". The
        // "Connected: " line from identification has code -10 and is left out too.
        EXPECT_EQ(saidPart(0, "Connected") >= 1, r.verbose);
        // Shut down inside the row, because the handler writes to connectedAfter, which is
        // destroyed before falcon is.
        falcon.Shutdown();
    }
}

TEST_F(Falcon, AJogAddedWhileOneIsInFlightTravelsTheWholeDistanceInTwoRequests)
{
    // The lambda is called on the spot, just to build a reply with a delay. The 300 ms keep the
    // first jog unanswered while the second is asked for.
    fake.Script("/work/Jog", { [] {
        Reply r = Result(0);
        r.delayMs = 300;
        return r;
    }() });
    StartIdle();
    ASSERT_TRUE(protocol.JogXY(10, 0, 20, 0, OT_RELATIVE));
    // Waits for the request to reach the machine, not for its answer; a second jog made before
    // that could still be joined to the first.
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/Jog") == 1; }));
    ASSERT_TRUE(protocol.JogXY(10, 0, 20, 0, OT_RELATIVE));
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/Jog") == 2; }));
    ASSERT_TRUE(WaitFor([this] { return !protocol.jogPending && protocol.currentState == 7; }));
    QList<QJsonObject> jogs;
    for (const Request& r : fake.Sent())
        if (PathOf(r) == "/work/Jog") jogs.append(QJsonDocument::fromJson(r.body).object());
    // Speed 20 per second is sent as 20 * 60 = 1200 per minute. Each request carries its own 10,
    // so the two add up to the 20 asked for.
    const QJsonObject expected { { "axis", 0 }, { "distance", 10 }, { "speed", 1200 } };
    EXPECT_EQ(jogs, (QList<QJsonObject> { expected, expected }));
    // Counted again now that the protocol is idle: no third request may follow to make up a rest.
    EXPECT_EQ(fake.Count("/work/Jog"), 2);
    for (const double remaining : protocol.jogRemaining)
        EXPECT_EQ(remaining, 0.0);
}

TEST_F(Falcon, JogsTowardsATargetAreTheDistanceFromWhereTheHeadStands)
{
    fake.Script("/work/mpos", { Payload({ { "mpos", "<5,7,1>" } }) });
    StartIdle();
    // The head stands at 5, 7, 1. X needs 20 - 5 = 15 at 30 * 60 = 1800, Y needs 0 and sends
    // nothing, and Z needs 3 - 1 = 2 at 5 * 60 = 300.
    ASSERT_TRUE(protocol.JogTo(20, 7, 3, 30, 5, 0, OT_MACHINE));
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/Jog") == 2 && Settled(); }));
    QList<QJsonObject> jogs;
    for (const Request& r : fake.Sent())
        if (PathOf(r) == "/work/Jog") jogs.append(QJsonDocument::fromJson(r.body).object());
    // Y is already there; Z goes at its own speed.
    EXPECT_EQ(jogs,
        (QList<QJsonObject> { { { "axis", 0 }, { "distance", 15 }, { "speed", 1800 } },
            { { "axis", 2 }, { "distance", 2 }, { "speed", 300 } } }));
}

TEST_F(Falcon, HomingSendsItsAxisAndWaitsForTheDeviceToBeIdleAgain)
{
    struct Row
    {
        const char* name;
        std::function<bool(Protocol&)> call;
        QByteArray body;
    };
    // Homing all axes sends an empty body, while a single axis is named by its number in JSON.
    const Row rows[] = {
        { "all axes", [](Protocol& p) { return p.Home(10); }, "" },
        { "Y only", [](Protocol& p) { return p.HomeAxis(1, 10); }, "{\"axis\":1}" },
    };
    StartIdle();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // With nothing in flight, the first request after from is the homing itself and not a poll
        // left over from before.
        ASSERT_TRUE(Settled());
        // Busy for two status replies, then idle for good, so the protocol has to ask three times
        // before it may call the homing done.
        fake.Script("/work/state", { State(8), State(8), State(2) });
        const qsizetype from = fake.Sent().size();
        ASSERT_TRUE(r.call(protocol));
        ASSERT_TRUE(WaitFor([&] { return fake.Paths(from).count("/work/state") >= 3 && Settled(); }));
        const QByteArrayList after = fake.Paths(from);
        // Status requests only until the device is idle: no position or progress poll may come
        // between them.
        EXPECT_EQ(
            after.mid(0, 4), (QByteArrayList { "/work/home", "/work/state", "/work/state", "/work/state" }));
        EXPECT_EQ(fake.Sent()[from].body, r.body);
        EXPECT_FALSE(protocol.homePending);
    }
    EXPECT_EQ(messages.Count(0, "Homing."), 2);
}

TEST_F(Falcon, ANewerRequestReplacesTheCurrentOneAndTheOlderReplyIsIgnored)
{
    StartIdle();
    ASSERT_TRUE(Settled());
    // With the timer stopped and the state set by hand, the two calls below are the only source of
    // requests, so no poll can replace either of them.
    protocol.pollTimer.stop();
    protocol.currentState = 0; // the machine at rest
    int older = 0, newer = 0;
    fake.Script("/work/state", { [] {
        Reply r = State(2);
        // The delay leaves the status request unanswered when the progress request is made right
        // after it.
        r.delayMs = 200;
        return r;
    }() });
    protocol.request_status([&older] { ++older; });
    protocol.request_progress([&newer] { ++newer; });
    // The one reply answers both asks: the older one is dropped, not late.
    QTRY_COMPARE_WITH_TIMEOUT(newer, 1, 10000);
    EXPECT_EQ(older, 0);
}

TEST_F(Falcon, SendJobUploadsThenStartsAndSaysHowItWent)
{
    // A result of 0 means the job was started, 1 that the device was not free and nothing was
    // sent, and 2 that the upload or the start failed.
    struct Row
    {
        const char* name;
        int deviceState;
        Reply upload;
        Reply start;
        int result;
        QByteArrayList requests;
        int code;
        const char* message;
    };
    // A refusal in the payload, Result(5), and a plain HTTP 500 have to end alike: result 2, and
    // no start request after the upload.
    const Row rows[] = {
        { "device busy", 32, Result(0), Result(0), 1, {}, 0, nullptr },
        { "good upload", 2, Result(0), Result(0), 0, { "/work/upload", "/work/start" }, -10,
            "Starting job." },
        { "refused upload", 2, Result(5), Result(0), 2, { "/work/upload" }, 1, "Upload failed after " },
        { "upload error status", 2, Json("", 500), Result(0), 2, { "/work/upload" }, 1,
            "Upload failed after " },
        { "start refused by an alarm", 2, Result(0), Result(7001001), 2, { "/work/upload", "/work/start" }, 1,
            "The machine refused the request: flame_alarm" },
    };
    StartIdle();
    const QByteArray job = "G90\nG1 X10 Y10 S500\nM5\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fake.Script("/work/state", { State(r.deviceState) });
        fake.Script("/work/upload", { r.upload });
        fake.Script("/work/start", { r.start });
        // The new state reaches the protocol only with its next status poll. Without this wait
        // SendJob would judge by the state of the row before.
        ASSERT_TRUE(WaitFor([this, &r] {
            return protocol.statusText == (r.deviceState == 2 ? "idle" : "processing")
                && !protocol.IsPaused();
        }));
        ASSERT_TRUE(WaitFor([this] { return !protocol.syncRequest; }));
        // Cleared for each row, as several rows expect the same text and an old line would satisfy
        // a later row.
        messages.Clear();
        const qsizetype from = fake.Sent().size();
        EXPECT_EQ(protocol.SendJob(job, 0, 0), r.result);
        QByteArrayList jobRequests;
        // Polling goes on around the job, so its requests are taken out before the order of upload
        // and start is compared.
        for (const QByteArray& p : fake.Paths(from))
            if (p != "/work/state" && p != "/work/mpos" && p != "/work/progress") jobRequests.append(p);
        EXPECT_EQ(jobRequests, r.requests);
        if (r.message) {
            EXPECT_TRUE(Said(r.code, r.message)) << messages.Dump().toStdString();
        }
        if (r.requests.isEmpty()) continue;
        for (const Request& q : fake.Sent().mid(from))
            if (PathOf(q) == "/work/upload") {
                // The job travels as the bare body, byte for byte, with the action in the query
                // string instead of a form.
                EXPECT_EQ(q.body, job);
                EXPECT_EQ(q.target, "/work/upload?action=upload");
            }
        if (r.result == 0) {
            EXPECT_TRUE(Said(-10, "Upload complete in ")) << messages.Dump().toStdString();
        }
    }
}

TEST_F(Falcon, AFailedUploadDoesNotTurnTheNextJobIntoAFrame)
{
    StartIdle();
    const QList<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    JobSettings absolute;
    absolute.originType = 2;
    // The first upload fails and the later ones succeed, so the same script serves the failed
    // framing, the job after it and the second framing.
    fake.Script("/work/upload", { Json("", 500), Result(0) });
    // The framing sets a mark that turns the start after an upload into a preview. A failed upload
    // has to take the mark back, or the job below would be traced and not engraved.
    EXPECT_FALSE(protocol.ShowTightFrame(square, absolute, 20, 1, false, false));
    EXPECT_EQ(fake.Count("/work/preview"), 0);
    ASSERT_TRUE(WaitFor([this] { return !protocol.IsBusy(); }));
    EXPECT_EQ(protocol.SendJob("G1 X1\n", 0, 0), 0);
    EXPECT_EQ(fake.Count("/work/start"), 1);
    EXPECT_EQ(fake.Count("/work/preview"), 0);

    // A framing that does go up is traced, not started.
    ASSERT_TRUE(WaitFor([this] { return !protocol.IsBusy(); }));
    // Same outline and settings as the failed call, so only the upload's answer makes the
    // difference. The start count stays at the 1 from the job.
    EXPECT_TRUE(protocol.ShowTightFrame(square, absolute, 20, 1, false, false));
    EXPECT_EQ(fake.Count("/work/preview"), 1);
    EXPECT_EQ(fake.Count("/work/start"), 1);
    EXPECT_TRUE(Said(-10, "Framing."));
    EXPECT_FALSE(protocol.frameAfterUpload);
}

TEST_F(Falcon, FramingIsRefusedWhileBusyOrGone)
{
    const QList<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    JobSettings settings;
    // Bound and initialised but without a link, which is the "gone" case; the same outline is
    // tried again later while the device is previewing.
    Start(false);
    EXPECT_FALSE(protocol.IsConnected());
    EXPECT_FALSE(protocol.ShowTightFrame(square, settings, 20, 1, false, false));
    connection.Connect();
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/state") >= 1 && protocol.currentState == 7; }));
    fake.Script("/work/state", { State(64) });
    // The refusal rests on the last status read, so the poll has to bring in the new state before
    // the framing is tried.
    ASSERT_TRUE(WaitFor([this] { return protocol.statusText == "previewing"; }));
    EXPECT_FALSE(protocol.ShowTightFrame(square, settings, 20, 1, false, false));
    EXPECT_FALSE(protocol.ShowTightFrame({ { 1, 1 } }, settings, 20, 1, false, false));
    // Covers all the refused calls at once: not one of them got as far as sending a file.
    EXPECT_EQ(fake.Count("/work/upload"), 0);
}

namespace {

// Lines of a job that are cut moves (an X or Y word after G1).
int CutMoves(const QByteArray& job)
{
    int n = 0;
    for (const QByteArray& line : job.split('\n'))
        n += line.startsWith("G1") && (line.contains('X') || line.contains('Y'));
    return n;
}

} // namespace

TEST_F(Falcon, TheFramingJobTracesTheOutlineWithItsHeader)
{
    struct Row
    {
        const char* name;
        int model;
        int originType;
        int cutMoves; // the move to the start, then four edges per pass
        const char* mode;
        bool returnsHome;
        const char* originText;
    };
    // With model index 3 the outline is run eight times, giving 1 + 8 * 4 = 33 cut moves; the
    // other two run it once and give 5. Absolute jobs use G90 and end where they are, the others
    // use G91 and travel back.
    const Row rows[] = {
        { "T1, absolute", 3, 2, 1 + 8 * 4, "G90", false, "absolute coords" },
        { "A1 Pro, absolute", 1, 2, 1 + 4, "G90", false, "absolute coords" },
        { "unknown model, current position", 0, 0, 1 + 4, "G91", true, "current position" },
        { "T1, user origin", 3, 1, 1 + 8 * 4, "G91", true, "user origin" },
    };
    // The job is built without Init or a link; only the profile is needed, so this test sends no
    // requests.
    protocol.SetDevice(&device);
    const QList<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        protocol.modelIndex = r.model;
        JobSettings settings;
        settings.originType = r.originType;
        // The head stands off the outline, so it has a way back to make.
        settings.originX = settings.originY = -5;
        // Speed 20 becomes F1200 in the header, 20 * 60, and the length of 40 is the four sides of
        // 10.
        const QByteArray job = protocol.BuildFrameJob(square, settings, 20, 1);
        const QByteArrayList lines = job.split('\n');
        // Stops the test before the header lines are read by index, which would run past the end
        // of a shorter job.
        ASSERT_GE(lines.size(), 8);
        EXPECT_TRUE(lines[0].startsWith("; ")) << job.toStdString();
        EXPECT_EQ(lines[1], "; Custom GCode device profile, " + QByteArray(r.originText));
        EXPECT_EQ(lines[2], "; Bounds: X0 Y0 to X10 Y10");
        EXPECT_EQ(lines[3], "; Feed speed: F1200");
        EXPECT_EQ(lines[4], "; Contour: live");
        EXPECT_EQ(lines[5], "; Contour Length:40");
        EXPECT_EQ(lines[6], "; Frequency: cycle");
        EXPECT_TRUE(lines[7].startsWith("G00 G17 G40 ")) << job.toStdString();
        EXPECT_TRUE(job.contains(r.mode)) << job.toStdString();
        EXPECT_TRUE(job.contains("\nM3\n"));
        EXPECT_EQ(CutMoves(job), r.cutMoves) << job.toStdString();
        // The 6 is the length of "G1 S0" with its line end, so the tail is whatever follows once
        // the power is at zero. Only the relative jobs have a move there, and it has to be a G0.
        const QByteArray tail = job.mid(job.indexOf("G1 S0\n") + 6);
        EXPECT_EQ(!tail.trimmed().isEmpty(), r.returnsHome) << job.toStdString();
        if (r.returnsHome) {
            EXPECT_TRUE(tail.startsWith("G0")) << tail.toStdString();
        }
    }
}

TEST_F(Falcon, JobControlsAnswerWithTheDevicesResult)
{
    struct Row
    {
        const char* name;
        const char* path;
        Reply reply;
        std::function<bool(Protocol&)> call;
        bool result;
        int code;
        const char* message;
    };
    // A refused pause still says "Pause Job.", so that line tells of the attempt and only the
    // return value of the outcome. A refused resume or autofocus adds a code-1 line with the name
    // of the result.
    const Row rows[] = {
        { "pause", "/work/pause", Result(0), [](Protocol& p) { return p.Pause(); }, true, 0, "Pause Job." },
        { "pause refused", "/work/pause", Result(1), [](Protocol& p) { return p.Pause(); }, false, 0,
            "Pause Job." },
        { "resume", "/work/restart", Result(0), [](Protocol& p) { return p.Resume(); }, true, 0,
            "Resume Job." },
        { "resume in flame alarm", "/work/restart", Result(7001001), [](Protocol& p) { return p.Resume(); },
            false, 1, "flame_alarm" },
        { "stop", "/work/stop", Result(0), [](Protocol& p) { return p.Stop(0); }, true, 1, "Stopping Job." },
        { "autofocus", "/work/probe", Result(0), [](Protocol& p) { return p.AutoFocus(0); }, true, 0,
            nullptr },
        { "autofocus without a spot", "/work/probe", Result(7002001),
            [](Protocol& p) { return p.AutoFocus(0); }, false, 1, "Autofocus Failed: af_no_spot" },
        { "autofocus unanswered", "/work/probe", Json("", 500), [](Protocol& p) { return p.AutoFocus(0); },
            false, 1, "Autofocus Failed: " },
    };
    StartIdle();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A row may start only when the call before it is over, since a busy protocol turns
        // commands down.
        ASSERT_TRUE(WaitFor([this] { return !protocol.IsBusy(); }));
        fake.Script(r.path, { r.reply });
        messages.Clear();
        // Set again for each row, as the stop among them resets it.
        theApp.runType = 1;
        const int before = fake.Count(r.path);
        EXPECT_EQ(r.call(protocol), r.result);
        // Exactly one request per call: a refusal or an error status is reported, not tried again.
        EXPECT_EQ(fake.Count(r.path), before + 1);
        if (r.message) {
            EXPECT_TRUE(Said(r.code, r.message)) << messages.Dump().toStdString();
        }
    }
    // Reads what the last row left behind, an autofocus that failed. The stop that follows brings
    // the value down to 0.
    EXPECT_EQ(theApp.runType, 1) << "only a stop resets it";
    protocol.Stop(0);
    EXPECT_EQ(theApp.runType, 0);
}

TEST_F(Falcon, AnAlarmIsShownAsTheControllersStateAndBlocksJobs)
{
    // Before the link is up there is no state to show: the text is empty rather than "idle", and
    // the controller counts as not having answered.
    Start(false);
    EXPECT_FALSE(protocol.ControllerAnswered());
    EXPECT_TRUE(protocol.MachineState().isEmpty());
    connection.Connect();
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/state") >= 1 && protocol.currentState == 7; }));
    EXPECT_TRUE(protocol.ControllerAnswered());
    EXPECT_EQ(protocol.MachineState(), "idle");
    fake.Script("/work/state", { State(4) });
    ASSERT_TRUE(WaitFor([this] { return protocol.statusText == "alarm"; }));
    EXPECT_EQ(protocol.MachineState(), "alarm");
    // An alarm counts as not free, so the result is 1, as for a device at work, and no file is
    // sent.
    EXPECT_EQ(protocol.SendJob("G1 X1\n", 0, 0), 1);
    EXPECT_EQ(fake.Count("/work/upload"), 0);
    // Still in alarm a while later: nothing asked the device to clear it.
    QTest::qWait(1200);
    EXPECT_EQ(protocol.MachineState(), "alarm");
}

TEST_F(Falcon, AutofocusIsRefusedWhileTheDeviceIsBusy)
{
    StartIdle();
    fake.Script("/work/state", { State(32) });
    ASSERT_TRUE(WaitFor([this] { return protocol.statusText == "processing"; }));
    // Turned down from the last known state without asking the device, which the count of 0 below
    // shows.
    EXPECT_FALSE(protocol.AutoFocus(0));
    EXPECT_EQ(fake.Count("/work/probe"), 0);
    EXPECT_TRUE(protocol.IsBusy());
    EXPECT_FALSE(protocol.IsIdle());
}

TEST_F(Falcon, TheSettingsTextGivesTheGrblTableAndTheMachineLimits)
{
    // Holds good lines and four special cases: $130 without quotes, $131 without the equals sign
    // and $132 without its closing quote are left out, and the second $111 replaces the first.
    fake.Script("/work/download",
        { Json("\"$110\" = \"3000.000\"\n\"$111\" = \"2400.000\"\n\"$112\" = \"600\"\n"
               "\"$120\" = \"1500.5\"\n\"$121\" = \"1200\"\n\"$122\" = \"100\"\n"
               "\"$32\" = \"1\"\n$130 = 400\n\"$131\" 300\n\"$132\" = \"50\n\"$111\" = \"2500\"\n") });
    StartIdle();
    FirmwareSettingsTable table;
    protocol.ShowFirmwareSettings(table);
    EXPECT_FALSE(table.isEmpty());
    FirmwareSettingValues values;
    ASSERT_TRUE(protocol.ReadFirmwareSettings(values));
    EXPECT_DOUBLE_EQ(values.value(110).toDouble(), 3000.0);
    EXPECT_DOUBLE_EQ(values.value(111).toDouble(), 2500.0) << "a later line replaces an earlier one";
    EXPECT_DOUBLE_EQ(values.value(120).toDouble(), 1500.5);
    EXPECT_TRUE(values.value(32).toBool());
    EXPECT_FALSE(values.contains(130));
    EXPECT_FALSE(values.contains(131));
    EXPECT_FALSE(values.contains(132));
    // Read right after the settings call, so the newest request is the download. Its query and
    // header are part of what the protocol has to send.
    const Request asked = fake.Sent().last();
    EXPECT_EQ(PathOf(asked), "/work/download");
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(asked.target.mid(asked.target.indexOf('?') + 1)))
                  .queryItemValue("from"),
        "kestrix");
    EXPECT_EQ(asked.headers.value("content-disposition"), "runCtrl");
    // The settings can be read but not written over this protocol, so even values that came from
    // the device are refused.
    EXPECT_FALSE(protocol.WriteFirmwareSettings(values));

    SimMotionLimits limits;
    ASSERT_TRUE(protocol.ReadSimSettings(limits));
    // Speeds are given per minute in the table and per second in the limits: 3000 / 60 = 50 and
    // 600 / 60 = 10. Accelerations are taken over unchanged, 1500.5 for X.
    EXPECT_FLOAT_EQ(limits.MaxSpeedX, 50.0f);
    EXPECT_FLOAT_EQ(limits.MaxSpeedY, 2500.0f / 60.0f);
    EXPECT_FLOAT_EQ(limits.MaxSpeedZ, 10.0f);
    EXPECT_FLOAT_EQ(limits.MaxAccelX, 1500.5f);
    EXPECT_FLOAT_EQ(limits.MaxAccelY, 1200.0f);
    EXPECT_FLOAT_EQ(limits.MaxAccelZ, 100.0f);
}

TEST_F(Falcon, WhileAnUploadIsHeldNothingPollsButAJogWaitsItsTurn)
{
    // The upload takes 1500 ms, so the timer at 400 ms falls well inside it.
    fake.Script("/work/upload", { [] {
        Reply r = Result(0);
        r.delayMs = 1500;
        return r;
    }() });
    StartIdle();
    ASSERT_TRUE(Settled());
    // SendJob does not return until the job is under way, so the jog comes from a timer. It can
    // fire only because SendJob keeps the event loop running while it waits.
    QTimer::singleShot(400, &protocol, [this] {
        EXPECT_TRUE(protocol.IsBusy());
        EXPECT_TRUE(protocol.JogXY(5, 0, 10, 0, OT_RELATIVE));
    });
    const qsizetype from = fake.Sent().size();
    EXPECT_EQ(protocol.SendJob("G1 X5\n", 0, 0), 0);
    ASSERT_TRUE(WaitFor([this] { return fake.Count("/work/Jog") == 1; }));
    // The jog queues behind the upload; no idle poll comes in between.
    const QByteArrayList after = fake.Paths(from);
    const qsizetype upload = after.indexOf("/work/upload");
    const qsizetype start = after.indexOf("/work/start");
    ASSERT_GE(upload, 0);
    // Both positions have to be valid and in this order, or the cut between them further down
    // would make no sense.
    ASSERT_GT(start, upload);
    // The command queue takes one request at a time. The jog was queued during the upload and the
    // start only after it, so the jog goes first.
    EXPECT_EQ(after.value(upload + 1), "/work/Jog") << after.join(' ').toStdString();
    // With upload, Jog, start in a row the length is start - upload - 1 = 1, and the list holds
    // just the jog.
    const QByteArrayList between = after.mid(upload + 1, start - upload - 1);
    EXPECT_FALSE(between.contains("/work/mpos") || between.contains("/work/progress"))
        << after.join(' ').toStdString();
}

TEST(FalconClasses, ModelsAndSourcesOfferedToTheUser)
{
    Protocol_Flavor_Creality_Falcon protocol;
    using Pairs = QList<QPair<QString, QString>>;
    // A1_C is not offered for choice, though identification can set it, and its sources below are
    // those of A1_Pro.
    EXPECT_EQ(protocol.GetDeviceClassModels(),
        (Pairs { { "", "unknown" }, { "A1_Pro", "Falcon A1 Pro" }, { "T1", "Falcon T1" } }));
    const Pairs a1 { { "A1_Blue_20W", "Blue 20W" } };
    EXPECT_EQ(protocol.GetDeviceClassSources("A1_Pro"), a1);
    EXPECT_EQ(protocol.GetDeviceClassSources("A1_C"), a1);
    const Pairs t1 = protocol.GetDeviceClassSources("T1");
    // Ten entries, counting the "unknown" one that comes first with an empty key. The keys are
    // what is stored in the profile, so renaming one would orphan saved devices.
    ASSERT_EQ(t1.size(), 10);
    EXPECT_EQ(t1.first(), (QPair<QString, QString> { "", "unknown" }));
    QStringList keys;
    for (const auto& p : t1)
        keys.append(p.first);
    EXPECT_EQ(keys,
        (QStringList { "", "T1_IR_1W", "T1_IR_2W", "T1_IR_20W", "T1_Blue_5W", "T1_Blue_10W", "T1_Blue_20W",
            "T1_Blue_40W", "T1_UV_5W", "T1_MOPA_60W" }));
    // An empty model has no sources, and the keys are case-sensitive, so "t1" finds nothing
    // either.
    EXPECT_TRUE(protocol.GetDeviceClassSources("").isEmpty());
    EXPECT_TRUE(protocol.GetDeviceClassSources("t1").isEmpty());
    EXPECT_TRUE(Protocol_GCode_Custom(1).GetDeviceClassModels().isEmpty());

    UserDeviceDef device;
    // The class is written into the bound profile's settings, so a device has to be set first.
    protocol.SetDevice(&device);
    protocol.SetDeviceClassModel("A1_Pro", false);
    EXPECT_EQ(device.Settings.value("DeviceClassModel").toString(), "A1_Pro");
    EXPECT_EQ(Protocol_Flavor_Creality_Falcon::LookupLaserType("RED-20W-FIBER"), 4);
    // The same text in lower case gives 0, so the laser type has to match in case as well.
    EXPECT_EQ(Protocol_Flavor_Creality_Falcon::LookupLaserType("red-20w-fiber"), 0);
}
