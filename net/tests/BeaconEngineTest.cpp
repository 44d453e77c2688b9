#include "net/beacon/BeaconEngine.h"
#include "app/SealingCrypto.h"
#include "app/UserDeviceDef.h"
#include "net/beacon/BeaconSession.h"
#include "net/beacon/FalconProfile.h"
#include "net/beacon/NetworkBeacon.h"
#include "net/beacon/XToolDiscoveryKeys.h"
#include "net/beacon/XToolProfiles.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Beacon;

// Everything here stays on loopback: the interface list is made up, shared
// ports are bound to 127.0.0.1, probes go to fake devices on ephemeral ports,
// and multicast joins only reach a recorder.
namespace {

const QHostAddress lo(QHostAddress::LocalHost);

InterfaceInfo loopbackRecord(int index, const char* address, const char* name, bool canMulticast = false)
{
    InterfaceInfo info;
    info.index = index;
    info.name = QString::fromLatin1(name);
    info.humanReadableName = info.name;
    info.address = QHostAddress(QString::fromLatin1(address));
    info.prefixLength = 8;
    info.canMulticast = canMulticast;
    return info;
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A machine on 127.0.0.1 with a port of its own.
class FakeDevice
{
public:
    FakeDevice()
    {
        socket.bind(lo, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                received.append(datagram);
                if (answer) answer(datagram);
            }
        });
    }
    quint16 port() const { return socket.localPort(); }
    void send(const QByteArray& data, quint16 port) { socket.writeDatagram(data, lo, port); }
    void reply(const QNetworkDatagram& to, const QByteArray& data)
    {
        socket.writeDatagram(data, to.senderAddress(), quint16(to.senderPort()));
    }
    QList<QJsonObject> receivedJson() const
    {
        QList<QJsonObject> list;
        for (const QNetworkDatagram& d : received)
            list.append(QJsonDocument::fromJson(d.data()).object());
        return list;
    }

    QUdpSocket socket;
    QList<QNetworkDatagram> received;
    std::function<void(const QNetworkDatagram&)> answer;
};

struct Issue
{
    QString key;
    NetworkIssue issue;
    QString detail;
};

// What one front end was told.
struct Recorder
{
    explicit Recorder(NetworkBeacon* beacon)
    {
        QObject::connect(
            beacon, &NetworkBeacon::endpointEvent, beacon, [this](const Endpoint& e, EndpointEvent ev) {
                events.append({ e, ev });
            });
        QObject::connect(beacon, &NetworkBeacon::networkIssue, beacon,
            [this](const QString& key, NetworkIssue issue, const QString& detail) {
                issues.append({ key, issue, detail });
            });
        QObject::connect(beacon, &NetworkBeacon::interfacesChanged, beacon, [this] { ++interfaceChanges; });
    }
    QList<EndpointEvent> kinds() const
    {
        QList<EndpointEvent> list;
        for (const auto& e : events)
            list.append(e.second);
        return list;
    }
    QList<Issue> issuesOf(NetworkIssue kind) const
    {
        QList<Issue> list;
        for (const Issue& i : issues)
            if (i.issue == kind) list.append(i);
        return list;
    }

    QList<QPair<Endpoint, EndpointEvent>> events;
    QList<Issue> issues;
    int interfaceChanges = 0;
};

// A front end with its recorder.
struct FrontEnd
{
    explicit FrontEnd(const QStringList& patterns)
        : beacon(new NetworkBeacon(patterns))
        , seen(beacon.get())
    {
    }
    std::unique_ptr<NetworkBeacon> beacon;
    Recorder seen;
};

Profile listening(const QString& id, quint16 port)
{
    Profile p;
    p.id = id;
    p.listenPorts = { port };
    p.fieldMap
        = { { QStringLiteral("name"), QStringLiteral("n") }, { QStringLiteral("id"), QStringLiteral("id") } };
    return p;
}

Probe unicastTo(const QString& name, quint16 port, std::function<QByteArray(const ProbeContext&)> build)
{
    Probe probe;
    probe.name = name;
    probe.mode = ProbeMode::Unicast;
    probe.targets = { { lo, port } };
    probe.build = std::move(build);
    return probe;
}

Probe perInterfaceTo(const QString& name, quint16 port, std::function<QByteArray(const ProbeContext&)> build)
{
    Probe probe;
    probe.name = name;
    probe.mode = ProbeMode::PerInterface;
    probe.ports = { port };
    probe.addressesFor = [](const InterfaceInfo&) { return QList<QHostAddress> { lo }; };
    probe.build = std::move(build);
    return probe;
}

QByteArray fromInterface(const ProbeContext& c)
{
    return json({ { QStringLiteral("from"), c.interface ? c.interface->address.toString() : QString() } });
}

class BeaconEngineTest : public ::testing::Test
{
protected:
    BeaconEngineTest() { interfaces = { loopbackRecord(1, "127.0.0.1", "lo") }; }

    ~BeaconEngineTest() override
    {
        frontEnds.clear();
        settle();
        NetworkBeacon::Engine::setEnvironment({});
    }

    void add(const QString& key, ProfileFactory factory) { registry.append({ key, std::move(factory) }); }

    // The first front end of a test makes the engine with this test's environment.
    FrontEnd& frontEnd(const QStringList& patterns)
    {
        EngineEnvironment env;
        env.scanInterfaces = [this] {
            ++scans;
            return interfaces;
        };
        env.clock = [this] {
            ++clockReads;
            return clock;
        };
        env.registry = registry;
        env.sharedPortAddress = lo;
        env.tickIntervalMs = tickMs;
        env.joinMulticastGroup
            = [this](QUdpSocket& socket, const QHostAddress& group, const InterfaceInfo& i) {
                  joins.append({ socket.localPort(), group.toString(), i.index });
                  return true;
              };
        env.setMulticastInterface = [this](QUdpSocket& socket, const InterfaceInfo& i) {
            outgoing.append({ socket.localPort(), i.address.toString() });
        };
        NetworkBeacon::Engine::setEnvironment(env);
        frontEnds.push_back(std::make_unique<FrontEnd>(patterns));
        return *frontEnds.back();
    }

    void drop(FrontEnd& f)
    {
        for (auto it = frontEnds.begin(); it != frontEnds.end(); ++it)
            if (it->get() == &f) {
                frontEnds.erase(it);
                break;
            }
    }

    // Lets queued attaches, detach checks and deferred deletions run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // Waits until the engine has read its clock n more times. Each tick reads
    // it once as it starts and finishes before the loop runs on; while nothing
    // is heard or sent, every read is a tick's.
    void passTicks(int n)
    {
        const int until = clockReads + n;
        ASSERT_TRUE(waitFor([&] { return clockReads >= until; })) << "the engine's ticks stopped";
    }

    // Waits until the engine has looked at the interface list n more times.
    void passScans(int n)
    {
        const int until = scans + n;
        ASSERT_TRUE(waitFor([&] { return scans >= until; })) << "the engine's rescans stopped";
    }

    QList<InterfaceInfo> interfaces;
    QList<RegistryEntry> registry;
    qint64 clock = 1000000;
    int clockReads = 0;
    int scans = 0;
    int tickMs = 20;
    struct Join
    {
        quint16 port;
        QString group;
        int index;
        bool operator==(const Join&) const = default;
    };
    QList<Join> joins;
    QList<QPair<quint16, QString>> outgoing;
    std::vector<std::unique_ptr<FrontEnd>> frontEnds;

    // A port of the system's choice for a profile, held while the test runs
    // or until it asks whether the port is free, so that no test running
    // beside this one can take it before the engine binds it: shared, so
    // that the engine binds it too, and on every address, so that datagrams
    // to 127.0.0.1 reach the engine's socket, which is bound there.
    quint16 freePort()
    {
        auto holder = std::make_unique<QUdpSocket>();
        if (!holder->bind(QHostAddress(QHostAddress::AnyIPv4), 0,
                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            ADD_FAILURE() << "no port to hold";
            return 0;
        }
        const quint16 port = holder->localPort();
        heldPorts.push_back(std::move(holder));
        return port;
    }
    // Nobody holds it: neither the engine nor this test.
    bool portIsFree(quint16 port)
    {
        std::erase_if(heldPorts, [port](const auto& holder) { return holder->localPort() == port; });
        QUdpSocket socket;
        return socket.bind(lo, port, QAbstractSocket::DontShareAddress);
    }
    std::vector<std::unique_ptr<QUdpSocket>> heldPorts;
};

// An xTool machine that answers both protocol generations from 127.0.0.1.
void answerAsXTool(FakeDevice& device)
{
    device.answer = [&device](const QNetworkDatagram& d) {
        const QByteArray request = AesCbcDecrypt(d.data(), xtool::DiscoveryKeys::defaults().requestKey);
        if (!request.isEmpty()) {
            const QJsonObject data
                = QJsonDocument::fromJson(request).object().value(QStringLiteral("data")).toObject();
            const QJsonObject reply { { QStringLiteral("type"), QStringLiteral("deviceFind") },
                { QStringLiteral("method"), QStringLiteral("response") },
                { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("requestId"), data.value(QStringLiteral("requestId")) },
                        { QStringLiteral("deviceIp"), QStringLiteral("127.0.0.1") },
                        { QStringLiteral("deviceSn"), QStringLiteral("SN1") },
                        { QStringLiteral("deviceName"), QStringLiteral("Bench") },
                        { QStringLiteral("deviceCode"), QStringLiteral("MD2") } } } };
            device.reply(
                d, AesCbcEncrypt(json(reply), data.value(QStringLiteral("key")).toString().toUtf8()));
            return;
        }
        if (QJsonDocument::fromJson(d.data()).object().contains(QStringLiteral("ip")))
            device.reply(d,
                json({ { QStringLiteral("ip"), QStringLiteral("127.0.0.1") },
                    { QStringLiteral("name"), QStringLiteral("Bench") },
                    { QStringLiteral("version"), QStringLiteral("40.1") },
                    { QStringLiteral("sncode"), QStringLiteral("SN1") } }));
    };
}

} // namespace

TEST_F(BeaconEngineTest, FrontEndsShareOneEngineAndHearOnlyTheirOwnProfiles)
{
    FakeDevice xtoolMachine;
    answerAsXTool(xtoolMachine);
    FakeDevice falconMachine;
    const quint16 falconPort = freePort();
    const quint16 v1Port = freePort();
    // The real profiles, pointed at the fake machines.
    add(QStringLiteral("xtool.v2"), [&] {
        Profile p = xtool::profileV2();
        Probe probe = p.probes.first();
        probe.mode = ProbeMode::Unicast;
        probe.targets = { { lo, xtoolMachine.port() } };
        probe.intervalMs = 0;
        probe.sendOffsetsMs = { 0 };
        p.probes = { probe };
        return p;
    });
    add(QStringLiteral("xtool.v1"), [&] {
        Profile p = xtool::profileV1();
        Probe& probe = p.probes.first();
        probe.mode = ProbeMode::PerInterface;
        probe.addressesFor = [](const InterfaceInfo&) { return QList<QHostAddress> { lo }; };
        probe.ports = { xtoolMachine.port() };
        probe.localPort = v1Port;
        probe.intervalMs = 0;
        return p;
    });
    add(QStringLiteral("creality.falcon"), [&] {
        Profile p = falcon::profile();
        p.listenPorts = { falconPort };
        return p;
    });

    FrontEnd& xtools = frontEnd({ QStringLiteral("xtool.*") });
    FrontEnd& falcons = frontEnd({ QStringLiteral("creality.falcon") });
    EXPECT_TRUE(xtools.beacon->endpoints().isEmpty()) << "nothing before the attach";

    // One machine answering both generations is one endpoint.
    ASSERT_TRUE(waitFor([&] { return xtools.seen.events.size() == 2; }));
    EXPECT_EQ(xtools.seen.kinds(), (QList<EndpointEvent> { Found, Updated }));
    const QList<Endpoint> found = xtools.beacon->endpoints();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].key, QStringLiteral("xtool|127.0.0.1"));
    EXPECT_EQ(found[0].profileId, QStringLiteral("xtool"));
    EXPECT_EQ(found[0].packetCount, 2);
    EXPECT_EQ(found[0].profileKey, xtools.seen.events.last().first.profileKey) << "the profile heard last";
    EXPECT_EQ(found[0].properties.value(QStringLiteral("firmware")).toString(), QStringLiteral("40.1"));
    UserDeviceDef def;
    ASSERT_TRUE(xtools.beacon->toDeviceDef(found[0], def));
    EXPECT_EQ(def.Width, 498.0f) << "the V2 model survives a later V1 answer without one";

    falconMachine.send(R"({"version":1,"devName":"cv_laser_60","ip":"","port":80})", falconPort);
    ASSERT_TRUE(waitFor([&] { return falcons.seen.events.size() == 1; }));
    EXPECT_EQ(falcons.seen.events[0].first.key, QStringLiteral("creality.falcon|127.0.0.1"));
    EXPECT_EQ(falcons.seen.events[0].first.port, 80);
    EXPECT_EQ(xtools.seen.events.size(), 2) << "the falcon is not the xTool front end's";

    // A late front end is told of every known endpoint once, in key order.
    FrontEnd& everything = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return everything.seen.events.size() == 2; }));
    settle();
    EXPECT_EQ(everything.seen.kinds(), (QList<EndpointEvent> { Found, Found }));
    EXPECT_EQ(everything.seen.events[0].first.key, QStringLiteral("creality.falcon|127.0.0.1"));
    EXPECT_EQ(everything.seen.events[1].first.key, QStringLiteral("xtool|127.0.0.1"));
    EXPECT_EQ(everything.beacon->endpoints().size(), 2);
    drop(everything);

    // The falcon's end drops its profile and rebuilds; the xTool side goes on.
    drop(falcons);
    ASSERT_TRUE(waitFor([&] { return xtools.seen.events.size() >= 4; }));
    EXPECT_EQ(xtools.seen.events.last().second, Updated);
    falconMachine.send(R"({"version":1,"devName":"cv_laser_60","ip":"","port":80})", falconPort);
    // Checks that nothing of the falcon's reaches the xTool side in that time.
    QTest::qWait(100);
    for (const auto& e : xtools.seen.events)
        EXPECT_EQ(e.first.profileId, QStringLiteral("xtool"));
    EXPECT_EQ(xtools.beacon->endpoints().size(), 1);
}

TEST_F(BeaconEngineTest, AMachineHeardOnTwoInterfacesIsOneEndpoint)
{
    interfaces = { loopbackRecord(1, "127.0.0.1", "lo"), loopbackRecord(2, "127.0.0.2", "lo2") };
    const struct
    {
        const char* what;
        const char* idOnSecond;
        bool conflicting;
    } rows[] = { { "the same id", "A", false }, { "another id", "B", true } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeDevice machine;
        machine.answer = [&](const QNetworkDatagram& d) {
            const bool second
                = QJsonDocument::fromJson(d.data()).object().value(QStringLiteral("from")).toString()
                == QStringLiteral("127.0.0.2");
            machine.reply(
                d, json({ { QStringLiteral("id"), QString::fromLatin1(second ? row.idOnSecond : "A") } }));
        };
        registry.clear();
        add(QStringLiteral("test.multi"), [&] {
            Profile p = listening(QStringLiteral("test"), freePort());
            p.probes = { perInterfaceTo(QStringLiteral("each"), machine.port(), &fromInterface) };
            return p;
        });
        FrontEnd& f = frontEnd({});
        ASSERT_TRUE(waitFor([&] { return f.seen.events.size() == 2; }));
        const Endpoint endpoint = f.beacon->endpoints().value(0);
        EXPECT_EQ(endpoint.key, QStringLiteral("test|127.0.0.1"));
        QList<int> indexes = endpoint.interfaceIndexes;
        std::sort(indexes.begin(), indexes.end());
        EXPECT_EQ(indexes, (QList<int> { 1, 2 }));
        EXPECT_EQ(endpoint.interfaceNames.size(), 2);
        EXPECT_EQ(endpoint.interfaceNames[endpoint.interfaceIndexes.indexOf(2)], QStringLiteral("lo2"));
        EXPECT_EQ(endpoint.conflictingIds, row.conflicting);
        drop(f);
        settle();
    }
}

TEST_F(BeaconEngineTest, TheV1RequestCarriesEachInterfacesOwnAddress)
{
    interfaces = { loopbackRecord(1, "127.0.0.1", "lo"), loopbackRecord(2, "127.0.0.2", "lo2") };
    FakeDevice machine;
    add(QStringLiteral("xtool.v1"), [&] {
        Profile p = xtool::profileV1();
        Probe& probe = p.probes.first();
        probe.mode = ProbeMode::PerInterface;
        probe.addressesFor = [](const InterfaceInfo&) { return QList<QHostAddress> { lo }; };
        probe.ports = { machine.port() };
        probe.localPort = freePort();
        return p;
    });
    FrontEnd& f = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return machine.received.size() >= 2; }));
    QStringList addresses;
    for (const QJsonObject& request : machine.receivedJson().mid(0, 2)) {
        addresses.append(request.value(QStringLiteral("ip")).toString());
        EXPECT_EQ(request.value(QStringLiteral("port")).toInt(), 20000);
    }
    EXPECT_EQ(addresses, (QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2") }));
    (void)f;
}

TEST_F(BeaconEngineTest, OwnDatagramsNeverReachAProfile)
{
    const quint16 port = freePort();
    FakeDevice machine;
    int decoded = 0;
    add(QStringLiteral("test.echo"), [&] {
        Profile p = listening(QStringLiteral("test"), port);
        // The probe goes to the profile's own port as well as to the machine.
        Probe probe = unicastTo(
            QStringLiteral("echo"), port, [](const ProbeContext&) { return QByteArray(R"({"n":"probe"})"); });
        probe.targets.append({ lo, machine.port() });
        p.probes = { probe };
        p.decodePayload = [&decoded](const QByteArray& data) {
            ++decoded;
            return QJsonValue(QJsonDocument::fromJson(data).object());
        };
        return p;
    });
    FrontEnd& f = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return !machine.received.isEmpty(); }));
    // Checks that the probe's copy to the profile's own port, sent with the
    // one the machine has, is never decoded.
    QTest::qWait(100);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(f.seen.events.isEmpty());

    machine.send(R"({"n":"machine"})", port);
    ASSERT_TRUE(waitFor([&] { return f.seen.events.size() == 1; }));
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(f.seen.events[0].first.properties.value(QStringLiteral("name")).toString(),
        QStringLiteral("machine"));
}

TEST_F(BeaconEngineTest, FrontEndsLeaveWithoutRemovedEventsAndTheLastClosesTheSockets)
{
    const quint16 portA = freePort();
    const quint16 portB = freePort();
    add(QStringLiteral("test.a"), [&] { return listening(QStringLiteral("a"), portA); });
    add(QStringLiteral("test.b"), [&] { return listening(QStringLiteral("b"), portB); });
    FakeDevice machine;
    FrontEnd& a = frontEnd({ QStringLiteral("test.a") });
    FrontEnd& b = frontEnd({ QStringLiteral("test.b") });
    settle();
    machine.send(R"({"n":"m"})", portB);
    ASSERT_TRUE(waitFor([&] { return b.seen.events.size() == 1; }));

    drop(b);
    passTicks(3);
    EXPECT_TRUE(a.seen.events.isEmpty());
    // The endpoint went with its profile: a new front end for it hears of nothing.
    FrontEnd& again = frontEnd({ QStringLiteral("test.b") });
    passTicks(3);
    EXPECT_TRUE(again.seen.events.isEmpty());
    EXPECT_TRUE(again.beacon->endpoints().isEmpty());

    EXPECT_FALSE(portIsFree(portA));
    EXPECT_FALSE(portIsFree(portB));
    drop(a);
    drop(again);
    settle();
    EXPECT_TRUE(portIsFree(portA));
    EXPECT_TRUE(portIsFree(portB));

    // A front end after the last one gets a fresh engine with nothing known.
    FrontEnd& fresh = frontEnd({});
    passTicks(3);
    EXPECT_TRUE(fresh.seen.events.isEmpty());
}

TEST_F(BeaconEngineTest, AChangedInterfaceListRebuildsAndTellsTheFrontEnds)
{
    FakeDevice machine;
    add(QStringLiteral("test.per"), [&] {
        Profile p;
        p.id = QStringLiteral("per");
        p.probes = { perInterfaceTo(QStringLiteral("each"), machine.port(), &fromInterface) };
        return p;
    });
    FrontEnd& f = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 1; }));
    const auto senders = [&machine] {
        QStringList list;
        for (const QJsonObject& o : machine.receivedJson())
            list.append(o.value(QStringLiteral("from")).toString());
        return list;
    };

    // Three ticks at most pass before the next scan.
    interfaces.append(loopbackRecord(2, "127.0.0.2", "lo2"));
    ASSERT_TRUE(waitFor([&] { return f.seen.interfaceChanges == 1; }, 10 * tickMs * 3 + 2000));
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 3; }));
    EXPECT_EQ(senders().mid(1), (QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2") }));

    interfaces.removeFirst();
    ASSERT_TRUE(waitFor([&] { return f.seen.interfaceChanges == 2; }));
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 4; }));
    EXPECT_EQ(senders().last(), QStringLiteral("127.0.0.2"));
    passScans(3);
    EXPECT_EQ(f.seen.interfaceChanges, 2) << "an unchanged list rebuilds nothing";
    EXPECT_EQ(machine.received.size(), 4);
}

TEST_F(BeaconEngineTest, SilentEndpointsGoStaleThenAway)
{
    const quint16 port = freePort();
    add(QStringLiteral("test.listen"), [&] { return listening(QStringLiteral("l"), port); });
    FakeDevice machine;
    FrontEnd& f = frontEnd({});
    settle();
    const auto heardAt = [&](qint64 at) {
        clock = at;
        const qsizetype before = f.seen.events.size();
        machine.send(R"({"n":"m"})", port);
        return waitFor([&] { return f.seen.events.size() == before + 1; });
    };
    // A few ticks run at the new time: what is due then has happened.
    const auto quietUntil = [&](qint64 at) {
        clock = at;
        passTicks(3);
    };
    const auto kindsReach = [&](const QList<EndpointEvent>& kinds) {
        return waitFor([&] { return f.seen.kinds().size() >= kinds.size(); }) && f.seen.kinds() == kinds;
    };
    const qint64 start = clock;
    ASSERT_TRUE(heardAt(start));
    quietUntil(start + 11999);
    EXPECT_EQ(f.seen.kinds(), (QList<EndpointEvent> { Found }));
    clock = start + 12000;
    EXPECT_TRUE(kindsReach({ Found, Stale }));
    EXPECT_TRUE(f.seen.events.last().first.stale);

    ASSERT_TRUE(heardAt(start + 20000));
    EXPECT_EQ(f.seen.events.last().second, Updated);
    EXPECT_FALSE(f.seen.events.last().first.stale);
    clock = start + 32000;
    EXPECT_TRUE(kindsReach({ Found, Stale, Updated, Stale }));
    quietUntil(start + 55999);
    EXPECT_EQ(f.seen.kinds(), (QList<EndpointEvent> { Found, Stale, Updated, Stale }));
    clock = start + 56000;
    EXPECT_TRUE(kindsReach({ Found, Stale, Updated, Stale, Removed }));
    EXPECT_TRUE(f.beacon->endpoints().isEmpty());
}

TEST_F(BeaconEngineTest, DatagramsLongerThanTheProfileTakesAreNotOffered)
{
    const quint16 port = freePort();
    add(QStringLiteral("test.size"), [&] { return listening(QStringLiteral("s"), port); });
    FakeDevice machine;
    FrontEnd& f = frontEnd({});
    settle();
    const auto sized = [](const char* name, int size) {
        const QByteArray head = R"({"n":")" + QByteArray(name) + R"(","pad":")";
        return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
    };
    ASSERT_EQ(sized("big", 2049).size(), 2049);
    machine.send(sized("big", 2049), port);
    machine.send(sized("fit", 2048), port);
    ASSERT_TRUE(waitFor([&] { return f.seen.events.size() == 1; }));
    // Checks that the longer one, sent first, is not offered late.
    QTest::qWait(50);
    ASSERT_EQ(f.seen.events.size(), 1);
    EXPECT_EQ(
        f.seen.events[0].first.properties.value(QStringLiteral("name")).toString(), QStringLiteral("fit"));
    EXPECT_EQ(f.seen.events[0].first.packetCount, 1);
}

TEST_F(BeaconEngineTest, RepliesWithAnExpiredTokenAreDropped)
{
    FakeDevice machine;
    add(QStringLiteral("test.token"), [&] {
        Profile p;
        p.id = QStringLiteral("t");
        Probe probe = unicastTo(QStringLiteral("ask"), machine.port(), [](const ProbeContext& c) {
            return json({ { QStringLiteral("t"), qint64(c.token) } });
        });
        probe.tokenMode = TokenMode::PerCycle;
        probe.tokenLifetimeMs = 1000;
        p.probes = { probe };
        p.fieldMap = { { QStringLiteral("token"), QStringLiteral("t") } };
        p.requireToken = true;
        return p;
    });
    FrontEnd& f = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 1; }));
    const QNetworkDatagram request = machine.received.first();

    clock += 1001;
    machine.reply(request, request.data());
    machine.reply(request, R"({"t":12345})");
    // Checks that neither reply is taken in that time.
    QTest::qWait(100);
    EXPECT_TRUE(f.seen.events.isEmpty());

    // A fresh cycle's token, answered at once, is live.
    machine.answer = [&machine](const QNetworkDatagram& d) { machine.reply(d, d.data()); };
    f.beacon->refresh();
    ASSERT_TRUE(waitFor([&] { return f.seen.events.size() == 1; }));
}

TEST_F(BeaconEngineTest, ATakenPortAndLoopbackOnlyAreReported)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(lo, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = holder.localPort();
    add(QStringLiteral("test.bind"), [&] { return listening(QStringLiteral("b"), port); });
    add(QStringLiteral("test.other"), [&] { return listening(QStringLiteral("o"), freePort()); });
    FrontEnd& bound = frontEnd({ QStringLiteral("test.bind") });
    FrontEnd& other = frontEnd({ QStringLiteral("test.other") });
    ASSERT_TRUE(waitFor([&] { return !bound.seen.issuesOf(BindFailed).isEmpty(); }));
    settle();
    // Each rebuild tries again (the second attach rebuilt once more).
    for (const Issue& failed : bound.seen.issuesOf(BindFailed)) {
        EXPECT_EQ(failed.key, QStringLiteral("test.bind"));
        EXPECT_EQ(failed.detail, QString::number(port));
    }
    EXPECT_TRUE(other.seen.issuesOf(BindFailed).isEmpty());
    // Loopback alone is no network; every front end hears that, without a key.
    ASSERT_FALSE(bound.seen.issuesOf(NoInterfaces).isEmpty());
    EXPECT_TRUE(bound.seen.issuesOf(NoInterfaces)[0].key.isEmpty());
    EXPECT_FALSE(other.seen.issuesOf(NoInterfaces).isEmpty());
}

TEST_F(BeaconEngineTest, NoInterfacesOnlyWithoutANetworkAddress)
{
    add(QStringLiteral("test.any"), [&] { return listening(QStringLiteral("x"), freePort()); });
    InterfaceInfo lan = loopbackRecord(5, "192.0.2.10", "eth0");
    lan.prefixLength = 24;
    const struct
    {
        const char* what;
        QList<InterfaceInfo> list;
        bool reported;
    } rows[] = {
        { "nothing", {}, true },
        { "loopback", { loopbackRecord(1, "127.0.0.1", "lo") }, true },
        { "loopback and a network", { loopbackRecord(1, "127.0.0.1", "lo"), lan }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        interfaces = row.list;
        FrontEnd& f = frontEnd({});
        if (row.reported) {
            EXPECT_TRUE(waitFor([&] { return !f.seen.issuesOf(NoInterfaces).isEmpty(); }));
        }
        passTicks(3);
        EXPECT_EQ(f.seen.issuesOf(NoInterfaces).size(), row.reported ? 1 : 0);
        drop(f);
        settle();
    }
}

TEST_F(BeaconEngineTest, SilenceIsReportedOnceUntilTrafficReturns)
{
    const quint16 port = freePort();
    add(QStringLiteral("test.quiet"), [&] { return listening(QStringLiteral("q"), port); });
    FakeDevice machine;
    FrontEnd& f = frontEnd({});
    settle();
    const qint64 start = clock;
    const auto silent = [&] { return f.seen.issuesOf(NoTraffic).size(); };
    clock = start + 60000;
    passTicks(3);
    EXPECT_EQ(silent(), 0);
    clock = start + 60001;
    ASSERT_TRUE(waitFor([&] { return silent() == 1; }));
    passTicks(3);
    EXPECT_EQ(silent(), 1);
    EXPECT_TRUE(f.seen.issuesOf(NoTraffic)[0].key.isEmpty());

    machine.send(R"({"n":"m"})", port);
    ASSERT_TRUE(waitFor([&] { return f.seen.events.size() == 1; }));
    // A tick sees the traffic back before the clock moves on.
    passTicks(2);
    clock += 60001;
    ASSERT_TRUE(waitFor([&] { return silent() == 2; }));
}

TEST_F(BeaconEngineTest, FailedWritesAreReportedOncePerProfileInterfaceAndProbe)
{
    FakeDevice machine;
    const QByteArray tooLarge(70000, 'x'); // beyond what one UDP datagram holds
    add(QStringLiteral("test.big"), [&] {
        Profile p;
        p.id = QStringLiteral("big");
        Probe any = unicastTo(
            QStringLiteral("huge"), machine.port(), [&](const ProbeContext&) { return tooLarge; });
        any.sendOffsetsMs = { 0, 5, 10 };
        Probe each = perInterfaceTo(
            QStringLiteral("each"), machine.port(), [&](const ProbeContext&) { return tooLarge; });
        p.probes = { any, each };
        return p;
    });
    FrontEnd& f = frontEnd({});
    ASSERT_TRUE(waitFor([&] { return f.seen.issuesOf(SendFailed).size() == 2; }));
    f.beacon->refresh();
    // Checks that the refresh's failures, 10 ms apart, are not reported again.
    QTest::qWait(100);
    const QList<Issue> failed = f.seen.issuesOf(SendFailed);
    ASSERT_EQ(failed.size(), 2);
    const QString target = QStringLiteral("127.0.0.1:%1").arg(machine.port());
    EXPECT_EQ(failed[0].key, QStringLiteral("test.big"));
    EXPECT_TRUE(failed[0].detail.startsWith(QStringLiteral("huge %1 via any: ").arg(target)))
        << failed[0].detail.toStdString();
    EXPECT_TRUE(failed[1].detail.startsWith(QStringLiteral("each %1 via lo: ").arg(target)))
        << failed[1].detail.toStdString();
    EXPECT_GT(failed[0].detail.size(), QStringLiteral("huge %1 via any: ").arg(target).size())
        << "the socket's error";
    EXPECT_TRUE(machine.received.isEmpty());
}

TEST_F(BeaconEngineTest, SessionsKeepStateRestartTimersAndTalkBack)
{
    const quint16 port = freePort();
    FakeDevice machine;
    QList<int> timerEvents;
    add(QStringLiteral("test.session"), [&] {
        Profile p = listening(QStringLiteral("s"), port);
        p.onSessionEvent = [&, port](Session& s, const SessionEvent& e) {
            if (e.kind == SessionEvent::Found) {
                EXPECT_EQ(s.state(), 0);
                EXPECT_NE(e.packet, nullptr);
                s.setState(5);
                s.data().insert(QStringLiteral("seen"), 1);
                s.setTimer(7, 400);
                s.setTimer(7, 40); // restarts: one event, the sooner
                s.setTimer(8, 30);
                s.cancelTimer(8);
                EXPECT_TRUE(s.send(machine.port(), "hello", 0));
            } else if (e.kind == SessionEvent::Timer) {
                timerEvents.append(e.timerId);
                EXPECT_EQ(e.packet, nullptr);
                s.send(machine.port(),
                    "state " + QByteArray::number(s.state()) + " seen "
                        + QByteArray::number(s.data().value(QStringLiteral("seen")).toInt()),
                    port);
            }
        };
        return p;
    });
    FrontEnd& f = frontEnd({});
    settle();
    machine.send(R"({"n":"m"})", port);
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 2; }));
    // Checks that neither the cancelled timer nor the first of the restarted
    // one (400 ms) fires in that time.
    QTest::qWait(600);
    EXPECT_EQ(timerEvents, QList<int> { 7 });
    ASSERT_EQ(machine.received.size(), 2);
    EXPECT_EQ(machine.received[0].data(), QByteArray("hello"));
    EXPECT_EQ(machine.received[1].data(), QByteArray("state 5 seen 1"));
    EXPECT_EQ(machine.received[1].senderPort(), port) << "from the shared socket of the port asked for";
    EXPECT_NE(machine.received[0].senderPort(), port);
    (void)f;
}

TEST_F(BeaconEngineTest, SlotsMayCreateAndDestroyFrontEndsMidSignal)
{
    const quint16 port = freePort();
    add(QStringLiteral("test.a"), [&] { return listening(QStringLiteral("a"), port); });
    FakeDevice machine;
    FrontEnd& first = frontEnd({});
    FrontEnd* second = &frontEnd({});
    FrontEnd* third = nullptr;
    QObject::connect(first.beacon.get(), &NetworkBeacon::endpointEvent, first.beacon.get(),
        [&](const Endpoint&, EndpointEvent e) {
            if (e != Found || third) return;
            drop(*second); // still to be told of this very event
            second = nullptr;
            third = &frontEnd({});
        });
    settle();
    machine.send(R"({"n":"m"})", port);
    ASSERT_TRUE(waitFor([&] { return third && third->seen.events.size() == 1; }));
    EXPECT_EQ(third->seen.events[0].second, Found);

    // The last front end ends itself from its own slot, while the engine emits.
    drop(first);
    QObject::connect(third->beacon.get(), &NetworkBeacon::endpointEvent, third->beacon.get(),
        [&](const Endpoint&, EndpointEvent) { drop(*third); });
    machine.send(R"({"n":"m"})", port);
    ASSERT_TRUE(waitFor([&] { return frontEnds.empty(); }));
    settle();
    EXPECT_TRUE(portIsFree(port));
}

TEST_F(BeaconEngineTest, SendsOfAnEarlierGenerationAreDropped)
{
    FakeDevice machine;
    add(QStringLiteral("test.slow"), [&] {
        Profile p;
        p.id = QStringLiteral("slow");
        Probe probe = unicastTo(QStringLiteral("slow"), machine.port(), [](const ProbeContext& c) {
            return json({ { QStringLiteral("t"), qint64(c.token) }, { QStringLiteral("i"), c.sendIndex } });
        });
        probe.tokenMode = TokenMode::PerCycle;
        probe.sendOffsetsMs = { 0, 300 };
        p.probes = { probe };
        return p;
    });
    add(QStringLiteral("test.other"), [&] { return listening(QStringLiteral("o"), freePort()); });
    FrontEnd& slow = frontEnd({ QStringLiteral("test.slow") });
    FrontEnd& other = frontEnd({ QStringLiteral("test.other") });
    ASSERT_TRUE(waitFor([&] { return machine.received.size() == 1; }));
    const qint64 firstToken = machine.receivedJson()[0].value(QStringLiteral("t")).toInteger();
    drop(other); // its profile goes, so the engine rebuilds and probes anew
    ASSERT_TRUE(waitFor([&] { return machine.received.size() >= 3; }));
    // Checks that the earlier generation's second send, due before the new
    // one's, does not come late.
    QTest::qWait(100);
    QList<QPair<bool, int>> seen;
    for (const QJsonObject& o : machine.receivedJson())
        seen.append(
            { o.value(QStringLiteral("t")).toInteger() == firstToken, o.value(QStringLiteral("i")).toInt() });
    EXPECT_EQ(seen, (QList<QPair<bool, int>> { { true, 0 }, { false, 0 }, { false, 1 } }));
    (void)slow;
}

TEST_F(BeaconEngineTest, GroupsAreJoinedOncePerInterfaceForTheProfilesThatListen)
{
    const quint16 port = freePort();
    interfaces = { loopbackRecord(1, "127.0.0.1", "lo", true), loopbackRecord(1, "127.0.0.3", "lo", true),
        loopbackRecord(2, "127.0.0.2", "lo2", false) };
    int built = 0;
    add(QStringLiteral("test.group"), [&] {
        Profile p = listening(QStringLiteral("g"), port);
        p.multicastGroups
            = { QHostAddress(QStringLiteral("239.255.77.1")), QHostAddress(QStringLiteral("239.255.77.2")) };
        return p;
    });
    add(QStringLiteral("test.sender"), [&] {
        // Shares the port as a sender only, so its group is not joined; its
        // multicast probe finds no interface it may leave by.
        Profile p;
        p.id = QStringLiteral("s");
        p.multicastGroups = { QHostAddress(QStringLiteral("239.255.77.9")) };
        Probe probe;
        probe.name = QStringLiteral("group");
        probe.mode = ProbeMode::Multicast;
        probe.targets = { { QHostAddress(QStringLiteral("239.255.77.9")), port } };
        probe.localPort = port;
        probe.build = [&built](const ProbeContext&) {
            ++built;
            return QByteArray("x");
        };
        p.probes = { probe };
        return p;
    });
    FrontEnd& f = frontEnd({});
    EXPECT_TRUE(waitFor([&] { return joins.size() >= 2 && outgoing.size() >= 2; }));
    passTicks(3);
    EXPECT_EQ(joins,
        (QList<Join> {
            { port, QStringLiteral("239.255.77.1"), 1 }, { port, QStringLiteral("239.255.77.2"), 1 } }));
    QStringList outgoingAddresses;
    for (const auto& o : outgoing)
        outgoingAddresses.append(o.second);
    EXPECT_EQ(outgoingAddresses, (QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3") }))
        << "each multicast-capable interface's own socket";
    EXPECT_EQ(built, 0);
    (void)f;
}
