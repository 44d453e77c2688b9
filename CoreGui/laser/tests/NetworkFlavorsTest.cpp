/*
 * Checks the Falcon, RRF and WeCreat flavours without a network, by setting their fields directly
 * and reading back answers, queued commands and leftover state. Requests are played by
 * RequestState objects: a test keeps the shared state, gives the protocol or the call a
 * RequestHandle on it, and settles it through Finish when the request should end. The tests cover
 * the answers that depend on the laser source, the fixed capabilities, queueing and refusing of
 * commands, waiting for requests, error texts, and what Shutdown() cancels, clears or keeps.
 */
#include "FakeFirmwareBoxes.h"
#include "FakeStreamLink.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"
#include "app/UserDeviceDef.h"
#include "core/LaserEventDelivery.h"
#include "net/ApiClient.h"
#include "net/ApiError.h"
#include "net/RequestState.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using WebAPI::RequestHandle;
using WebAPI::RequestState;

namespace {

// A request that has not ended. The state is shared so that a test can settle it, or look at its
// cancelled flag, after a handle on it has been given away.
std::shared_ptr<RequestState> PendingRequest()
{
    return std::make_shared<RequestState>();
}

// Ends a request the way a test wants it. Call it once per state, since the promise takes a single
// result. The failure is a plain runtime_error and not an ApiError, which the error text test
// relies on to get "unknown error".
void Finish(RequestState& state, bool ok)
{
    state.settled.store(true);
    state.succeeded.store(ok);
    state.finished.store(true);
    if (ok)
        state.promise.set_value(WebAPI::ApiResponse());
    else
        state.promise.set_exception(std::make_exception_ptr(std::runtime_error("failed")));
}

struct FalconFixture : ::testing::Test
{
    // Replaces the whole settings object, so nothing carries over from an earlier call on the same
    // fixture, then hands the device over again to make the protocol read it. A null source leaves
    // the "DeviceClassSource" key out altogether.
    void Bind(const QString& source, bool qPulse)
    {
        device.Settings = QJsonObject { { "GCodeFlavor", "creality_falcon" }, { "EnableQPulse", qPulse } };
        if (!source.isNull()) device.Settings.insert("DeviceClassSource", source);
        protocol.SetDevice(&device);
    }
    UserDeviceDef device;
    Protocol_Flavor_Creality_Falcon protocol;
};

struct RrfFixture : ::testing::Test
{
    RrfFixture()
    {
        protocol.msgCallback = &callback;
        // Commands are accepted in the "idle" and "halted" states alone, so the fixture starts in
        // one where they pass.
        protocol.firmwareStatus = QStringLiteral("idle");
    }
    RecordingCallback callback;
    Protocol_Flavor_RRF_HTTP protocol;
};

} // namespace

TEST_F(FalconFixture, PulseAnswersFollowTheLaserSource)
{
    struct Row
    {
        const char* source; // null: no "DeviceClassSource" at all
        bool qPulse;
        int laserType;
        bool first;
        std::pair<float, float> range;
        bool second;
    };
    // EnableQPulse decides both answers just for laser type 0, which is what a missing or unknown
    // source gives. The recognised sources here ignore it: T1_UV_5W offers the first pulse with
    // the setting off, and A1_Blue_20W offers none with it on.
    const Row rows[] = {
        { nullptr, true, 0, true, { 1, 4000 }, true },
        { nullptr, false, 0, false, { 1, 4000 }, false },
        { "no-such-source", true, 0, true, { 1, 4000 }, true },
        { "T1_IR_20W", true, 4, true, { 30, 60 }, false },
        { "T1_UV_5W", false, 9, true, { 30, 120 }, false },
        { "T1_MOPA_60W", false, 10, true, { 1, 4000 }, true },
        { "A1_Blue_20W", true, 1, false, { 1, 4000 }, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source ? r.source : "(none)");
        Bind(r.source ? QString::fromLatin1(r.source) : QString(), r.qPulse);
        EXPECT_EQ(protocol.laserType, r.laserType);
        EXPECT_EQ(protocol.OffersSourcePulse(), r.first);
        EXPECT_EQ(protocol.SourcePulseRange(), r.range);
        EXPECT_EQ(protocol.OffersSecondSourcePulse(), r.second);
        // The second range is never the source's own.
        EXPECT_EQ(protocol.SecondSourcePulseRange(), (std::pair<float, float> { 1, 500 }));
    }
}

TEST_F(FalconFixture, SettingTheSourceStoresItAndRetunesThePulseAnswers)
{
    Bind(QStringLiteral("A1_Blue_20W"), false);
    EXPECT_FALSE(protocol.OffersSourcePulse());
    // Called without a new SetDevice(), so this call alone has to write the setting into the bound
    // device and update laserType.
    protocol.SetDeviceClassSource(QStringLiteral("T1_MOPA_60W"), true);
    EXPECT_EQ(device.Settings.value("DeviceClassSource").toString(), "T1_MOPA_60W");
    EXPECT_EQ(protocol.laserType, 10);
    EXPECT_TRUE(protocol.OffersSecondSourcePulse());
}

TEST(NetworkFlavors, FixedAnswers)
{
    Protocol_Flavor_WeCreat_Http wecreat;
    Protocol_Flavor_RRF_HTTP rrf;
    Protocol_Flavor_Creality_Falcon falcon;
    // The custom protocol's answers for the same flavours, where a flavour
    // keeps them.
    Protocol_GCode_Custom customWeCreat(Flavor_WeCreatHttp);
    Protocol_GCode_Custom customFalcon(Flavor_CrealityFalcon);

    using Ask = std::function<bool(Protocol_GCode_Custom&)>;
    // One question put to the three flavours, with the answer expected from each.
    struct Row
    {
        const char* operation;
        Ask ask;
        bool wecreat, rrf, falcon;
    };
    // These three are named because the table also puts them to the custom protocols, to work out
    // an expected value.
    const Ask grbl = [](Protocol_GCode_Custom& p) { return p.IsGrblFamily(); };
    const Ask firmware = [](Protocol_GCode_Custom& p) { return p.HasFirmwareSettings(); };
    const Ask sim = [](Protocol_GCode_Custom& p) { return p.CanReadSimSettings(); };
    // A call such as grbl(customWeCreat) in an answer column means the flavour must agree with the
    // custom protocol, whatever that says; a literal true or false is a fixed expectation.
    const Row rows[] = {
        { "IsGrblFamily", grbl, grbl(customWeCreat), false, grbl(customFalcon) },
        { "HasFirmwareSettings", firmware, firmware(customWeCreat), false, true },
        { "CanReadSimSettings", sim, sim(customWeCreat), true, sim(customFalcon) },
        { "StreamsLineByLine", [](Protocol_GCode_Custom& p) { return p.StreamsLineByLine(); }, true, true,
            false },
        { "HasDeviceClasses", [](Protocol_GCode_Custom& p) { return p.HasDeviceClasses(); }, false, false,
            true },
        { "UploadsWholeFile", [](Protocol_GCode_Custom& p) { return p.UploadsWholeFile(); }, true, true,
            false },
        { "HasStoredFiles", [](Protocol_GCode_Custom& p) { return p.HasStoredFiles(); }, false, true, false },
        // With a stream thread the base still takes realtime bytes; the
        // RepRapFirmware flavour never does.
        { "PostRealtimeCommand",
            [](Protocol_GCode_Custom& p) {
                // Attaching a thread changes the protocol for good. As the last row, this leaves
                // the answers above it unaffected.
                p.AttachStreamThread(new FakeStreamLink);
                return p.PostRealtimeCommand(QByteArray("!"));
            },
            true, false, true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.operation);
        EXPECT_EQ(r.ask(wecreat), r.wecreat);
        EXPECT_EQ(r.ask(rrf), r.rrf);
        EXPECT_EQ(r.ask(falcon), r.falcon);
    }
    // rrf has a stream thread attached by now, and a command that waits for its answer is still
    // turned down.
    EXPECT_FALSE(rrf.SendCommandAndWait(QByteArray("G28"), 10));

    // The Falcon leaves the custom protocol's origin and travel check out.
    falcon.sizeMismatch = true;
    falcon.OnMachineIdle();
    EXPECT_TRUE(falcon.sizeMismatch);
    // The same call on the custom protocol clears the flag, which proves that the unchanged flag
    // above is the Falcon's doing.
    customFalcon.sizeMismatch = true;
    customFalcon.OnMachineIdle();
    EXPECT_FALSE(customFalcon.sizeMismatch);
}

TEST_F(RrfFixture, StartFileQuotesThePathAndIgnoresTheFirmwareState)
{
    // This state and the unfinished upload below would each make an ordinary command be refused;
    // StartFile has to queue its line all the same.
    protocol.firmwareStatus = QStringLiteral("processing");
    protocol.uploadRequest = RequestHandle(PendingRequest());
    EXPECT_TRUE(protocol.StartFile(QByteArray("my \"best\" part.gcode")));
    ASSERT_EQ(protocol.gcodeQueue.size(), 1);
    // The name gets the 0:/gcodes/ prefix and is put in quotes, and each quote inside it is
    // doubled: "best" turns into ""best"".
    EXPECT_EQ(protocol.gcodeQueue[0], QByteArray("M32 \"0:/gcodes/my \"\"best\"\" part.gcode\""));
    // Non-ASCII names pass through as UTF-8.
    EXPECT_TRUE(protocol.StartFile(QStringLiteral("Zürich.gcode").toUtf8()));
    EXPECT_EQ(protocol.gcodeQueue[1], QStringLiteral("M32 \"0:/gcodes/Zürich.gcode\"").toUtf8());
}

TEST_F(RrfFixture, StartFileRefusesNamesThatWouldAddCommands)
{
    // A line break would end the M32 line and let the rest of the name run as a command of its
    // own. The last entry gives its length, 7 + 1 + 4 = 12, because a QByteArray built from a
    // plain C string stops at the first NUL and would hold just the harmless a.gcode.
    const QByteArray names[] = {
        QByteArray("a.gcode\nM999"),
        QByteArray("a.gcode\rM999"),
        QByteArray("a.gcode\0M999", 12),
    };
    for (const QByteArray& name : names) {
        EXPECT_FALSE(protocol.StartFile(name)) << name.toHex().constData();
        EXPECT_TRUE(protocol.gcodeQueue.isEmpty());
    }
}

// The console shows a typed line itself; the protocol echoes nothing at
// the call (with every command shown, the state machine echoes each line
// once the board took it).
TEST_F(RrfFixture, RawCommandsQueueByLineAndAreNotEchoedTwice)
{
    for (const bool verbose : { false, true }) {
        SCOPED_TRACE(verbose);
        protocol.showAllCommands = verbose;
        protocol.gcodeQueue.clear();
        // The blank line in the middle and the end of the text after the last line feed add no
        // empty commands, so this text gives two entries.
        EXPECT_TRUE(protocol.SendRawCommand(QByteArray("G1 X1\n\nG1 Y2\n"), true));
        EXPECT_TRUE(callback.Bytes().isEmpty());
        EXPECT_EQ(protocol.gcodeQueue, (QList<QByteArray> { "G1 X1", "G1 Y2" }));
    }
    // Lines are split at the line feed alone, so the carriage return stays part of the queued
    // command.
    EXPECT_TRUE(protocol.SendRawCommand(QByteArray("M115\r\n"), false));
    EXPECT_EQ(protocol.gcodeQueue.last(), QByteArray("M115\r"));

    // No realtime bytes are taken out and no line ending is added.
    EXPECT_TRUE(protocol.SendCommandWithTimeout(QByteArray("!"), true));
    EXPECT_EQ(protocol.gcodeQueue.last(), QByteArray("!"));
    EXPECT_TRUE(protocol.SendCommandSequence(QByteArray("G90\nG0 X0\n")));
    // Four entries are queued before this call: two from the last round of the loop, then M115 and
    // "!". The new ones start at index 4.
    EXPECT_EQ(protocol.gcodeQueue.mid(4), (QList<QByteArray> { "G90", "G0 X0" }));
    EXPECT_TRUE(callback.Bytes().isEmpty());
}

TEST_F(RrfFixture, CommandsAreRefusedUnlessIdleOrHaltedAndNoUploadRuns)
{
    struct Row
    {
        const char* status;
        bool uploading;
        bool accepted;
    };
    // The state is compared exactly, so "Idle" with a capital is refused. A running upload refuses
    // commands even in the two states that otherwise accept them.
    const Row rows[] = {
        { "idle", false, true },
        { "halted", false, true },
        { "processing", false, false },
        { "paused", false, false },
        { "unknown", false, false },
        { "disconnected", false, false },
        { "Idle", false, false },
        { "idle", true, false },
        { "halted", true, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.status) + (r.uploading ? " uploading" : ""));
        protocol.firmwareStatus = QString::fromLatin1(r.status);
        // Clears the upload of the row before, so that the uploading column alone decides whether
        // one is running.
        protocol.uploadRequest.reset();
        if (r.uploading) protocol.uploadRequest = RequestHandle(PendingRequest());
        protocol.gcodeQueue.clear();
        callback.Clear();
        EXPECT_EQ(protocol.SendRawCommand(QByteArray("M114"), false), r.accepted);
        EXPECT_EQ(protocol.SendCommandWithTimeout(QByteArray("M114"), true), r.accepted);
        EXPECT_EQ(protocol.SendCommandSequence(QByteArray("M114\nM115")), r.accepted);
        // An accepted row leaves four entries: one from each of the first two calls and two from
        // the sequence, which is split at its line feed. A refused row must leave none, not even
        // part of the sequence.
        EXPECT_EQ(protocol.gcodeQueue.size(), r.accepted ? 4 : 0);
        EXPECT_TRUE(callback.Bytes().isEmpty());
    }
}

TEST(NetworkFlavors, SecondsSinceStart)
{
    Protocol_Flavor_RRF_HTTP rrf;
    // RRF answers -1 as long as it has no upload request; a start time by itself, as set next,
    // does not change that.
    EXPECT_EQ(rrf.SecondsSinceStart(), -1.0);
    rrf.uploadStartTime = QDateTime::currentDateTime().addMSecs(-2500);
    EXPECT_EQ(rrf.SecondsSinceStart(), -1.0);
    rrf.uploadRequest = RequestHandle(PendingRequest());
    // The start was moved back 2500 ms, hence 2.5 s; the tolerance covers the time the test itself
    // takes.
    EXPECT_NEAR(rrf.SecondsSinceStart(), 2.5, 0.5);

    Protocol_Flavor_Creality_Falcon falcon;
    EXPECT_TRUE(falcon.uploadStartTime.isNull());
    // The Falcon needs no request. Its first call stores the current time as the start and answers
    // 0, and later calls count from there.
    EXPECT_EQ(falcon.SecondsSinceStart(), 0.0);
    EXPECT_FALSE(falcon.uploadStartTime.isNull());
    falcon.uploadStartTime = falcon.uploadStartTime.addMSecs(-1500);
    EXPECT_NEAR(falcon.SecondsSinceStart(), 1.5, 0.5);
}

TEST(NetworkFlavors, WaitForRequestOfAFinishedOrEmptyRequestAnswersAtOnce)
{
    Protocol_Flavor_WeCreat_Http protocol;
    int progressCalls = 0;
    bool eventRan = false;
    QObject context;
    // Works as a marker: the queued call runs when events are processed, so eventRan stays false
    // as long as no wait below enters the event loop.
    QMetaObject::invokeMethod(
        &context, [&] { eventRan = true; }, Qt::QueuedConnection);

    // A handle without a request counts as a failed one and must not be waited for.
    RequestHandle empty;
    EXPECT_FALSE(protocol.WaitForRequest(empty, [&] { ++progressCalls; }));

    const auto done = PendingRequest();
    Finish(*done, true);
    RequestHandle succeeded(done);
    EXPECT_TRUE(protocol.WaitForRequest(succeeded, [&] { ++progressCalls; }));

    const auto broken = PendingRequest();
    Finish(*broken, false);
    RequestHandle failed(broken);
    EXPECT_FALSE(protocol.WaitForRequest(failed, [&] { ++progressCalls; }));

    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(eventRan);
    // Delivers the marker at last, which shows that it was pending all along and that the check
    // above meant something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(eventRan);
}

TEST(NetworkFlavors, WaitForRequestKeepsTheEventLoopGoingUntilTheRequestEnds)
{
    Protocol_Flavor_WeCreat_Http protocol;
    const auto state = PendingRequest();
    RequestHandle handle(state);
    int progressCalls = 0;
    // The engine's answer arrives through the event loop the wait keeps running.
    QTimer::singleShot(150, [state] { Finish(*state, true); });
    // Tracks the life of the callable: the lambda holds one reference and the test another, while
    // the weak pointer sees when both are gone.
    auto counter = std::make_shared<int>(0);
    std::weak_ptr<int> released = counter;
    EXPECT_TRUE(protocol.WaitForRequest(handle, [&progressCalls, counter] { ++progressCalls; }));
    // Drops the test's own reference. Had the protocol kept the callable after returning, its copy
    // would still hold the counter and released would not expire.
    counter.reset();
    EXPECT_GE(progressCalls, 1);
    // The callable went with the call.
    EXPECT_TRUE(released.expired());

    const auto cancelled = PendingRequest();
    RequestHandle cancelledHandle(cancelled);
    // This request ends with an exception, so the wait answers false. It is also given an empty
    // progress function, which it must cope with.
    QTimer::singleShot(50, [cancelled] { Finish(*cancelled, false); });
    EXPECT_FALSE(protocol.WaitForRequest(cancelledHandle, {}));
}

TEST(NetworkFlavors, WeCreatShutdownReleasesItsClientOnce)
{
    Protocol_Flavor_WeCreat_Http protocol;
    auto* client = new WebAPI::ApiClient(&protocol);
    protocol.apiClient = client;
    protocol.AttachStreamThread(new FakeStreamLink);
    protocol.Shutdown();
    // WeCreat forgets its client on shutdown, while Falcon and RRF keep the pointer to a client
    // that has been shut down.
    EXPECT_EQ(protocol.apiClient, nullptr);
    EXPECT_TRUE(client->isShutDown());
    EXPECT_EQ(protocol.StreamThread(), nullptr);
    // The client stays a child of the protocol and goes with it.
    EXPECT_EQ(client->parent(), &protocol);

    // A second call finds no client and runs only the base shutdown.
    protocol.AttachStreamThread(new FakeStreamLink);
    protocol.Shutdown();
    EXPECT_EQ(protocol.StreamThread(), nullptr);
}

TEST(NetworkFlavors, FalconShutdownCancelsItsRequestAndKeepsItsClient)
{
    Protocol_Flavor_Creality_Falcon protocol;
    auto* client = new WebAPI::ApiClient(&protocol);
    protocol.apiClient = client;
    // The interval is far longer than the test runs, so the timer can be inactive afterwards just
    // because Shutdown() stopped it.
    protocol.pollTimer.start(10000);
    const auto state = PendingRequest();
    protocol.currentRequest = RequestHandle(state);
    protocol.currentCallback = [](const RequestHandle&) {};
    protocol.Shutdown();
    EXPECT_FALSE(protocol.pollTimer.isActive());
    EXPECT_TRUE(state->cancelled.load());
    // The cancelled request stays in place, but its callback is dropped so that nothing is called
    // back after the shutdown.
    ASSERT_TRUE(protocol.currentRequest.has_value());
    EXPECT_FALSE(protocol.currentCallback);
    EXPECT_EQ(protocol.apiClient, client);
    EXPECT_TRUE(client->isShutDown());
    // A client that was shut down fails a new call at once, with no waiting needed to see it.
    EXPECT_TRUE(client->call(QStringLiteral("status")).failed());
}

TEST(NetworkFlavors, RrfShutdownClosesTheMessageBoxLogsOutAndDropsTheClientsConnections)
{
    Protocol_Flavor_RRF_HTTP protocol;
    auto* client = new WebAPI::ApiClient(&protocol);
    protocol.apiClient = client;
    protocol.loggedIn = true;
    int pushes = 0;
    // protocol is the receiver, so this connection stands for those the flavour makes to its
    // client; the signal sent by hand after the shutdown must no longer reach it.
    QObject::connect(client, &WebAPI::ApiClient::serverPush, &protocol, [&pushes] { ++pushes; });
    QPointer<FakeBox> box = new FakeBox;
    protocol.messageBox = box.data();
    protocol.pollTimer.start(10000);
    const auto state = PendingRequest();
    protocol.currentRequest = RequestHandle(state);
    protocol.currentCallback = [](const RequestHandle&) {};

    protocol.Shutdown();
    EXPECT_FALSE(protocol.loggedIn);
    EXPECT_TRUE(protocol.messageBox.isNull());
    // The box is hidden at once but deleted later, so it still exists here although the protocol
    // has already let go of it.
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->hidden);
    EXPECT_FALSE(protocol.pollTimer.isActive());
    EXPECT_TRUE(state->cancelled.load());
    EXPECT_FALSE(protocol.currentCallback);
    EXPECT_EQ(protocol.apiClient, client);
    EXPECT_TRUE(client->isShutDown());
    emit client->serverPush(QByteArray("{}"));
    EXPECT_EQ(pushes, 0);
    // No event loop runs in this test, so the deferred deletion has to be delivered by hand before
    // the box can go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(NetworkFlavors, RequestErrorTextSaysWhyARequestFailed)
{
    Protocol_Flavor_WeCreat_Http protocol;
    EXPECT_EQ(protocol.RequestErrorText(RequestHandle()), QStringLiteral("unknown error"));

    const auto done = PendingRequest();
    Finish(*done, true);
    EXPECT_EQ(protocol.RequestErrorText(RequestHandle(done)), QStringLiteral("no error reported"));

    // Settled by hand because Finish can fail a request with a runtime_error alone, and this case
    // needs an ApiError whose message is passed on.
    const auto timedOut = PendingRequest();
    timedOut->settled.store(true);
    timedOut->finished.store(true);
    timedOut->promise.set_exception(std::make_exception_ptr(
        WebAPI::ApiError(WebAPI::ApiError::Timeout, QStringLiteral("Request timed out"))));
    EXPECT_EQ(protocol.RequestErrorText(RequestHandle(timedOut)), QStringLiteral("Request timed out"));

    // Any other failure has no message of the engine's.
    const auto broken = PendingRequest();
    Finish(*broken, false);
    EXPECT_EQ(protocol.RequestErrorText(RequestHandle(broken)), QStringLiteral("unknown error"));
}

namespace {

// Puts itself in place of the main window as the receiver of laser events for as long as it lives.
// One instance at a time, since the destructor resets the shared pointer to null.
class LaserEventSink : public QObject
{
public:
    LaserEventSink() { MainWindowReceiver = this; }
    ~LaserEventSink() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // Types 1000 to 1099 are recorded and reported as handled, for example 1042; the rest go
        // the normal QObject way.
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        types.append(int(e->type()));
        return true;
    }
    QList<int> types;
};

} // namespace

TEST_F(FalconFixture, ANewSourceIsAnnouncedOnlyWhenAsked)
{
    Bind(QStringLiteral("A1_Blue_20W"), false);
    // Created after Bind(), so whatever binding the device may announce is not recorded.
    LaserEventSink sink;
    protocol.SetDeviceClassSource(QStringLiteral("T1_IR_20W"), false);
    EXPECT_EQ(protocol.laserType, 4);
    EXPECT_TRUE(sink.types.isEmpty());
    // An unknown source is still stored and announced, but falls back to laser type 0.
    protocol.SetDeviceClassSource(QStringLiteral("no-such-source"), true);
    EXPECT_EQ(protocol.laserType, 0);
    EXPECT_EQ(device.Settings.value("DeviceClassSource").toString(), "no-such-source");
    EXPECT_EQ(sink.types, QList<int> { 1042 });
}
