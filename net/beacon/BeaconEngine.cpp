#include "net/beacon/BeaconEngine.h"

#include "app/DebugLog.h"
#include "net/beacon/BeaconJson.h"
#include "net/beacon/BeaconSession.h"
#include "net/beacon/PacketReader.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QRandomGenerator64>
#include <QUdpSocket>

#include <algorithm>

namespace Beacon {

namespace {

constexpr qint64 SilenceMs = 60000;
constexpr int RescanEveryTicks = 3;

EngineEnvironment& nextEnvironment()
{
    static EngineEnvironment environment;
    return environment;
}

std::weak_ptr<NetworkBeacon::Engine>& liveEngine()
{
    static std::weak_ptr<NetworkBeacon::Engine> engine;
    return engine;
}

bool allLoopback(const QList<InterfaceInfo>& list)
{
    return std::all_of(
        list.cbegin(), list.cend(), [](const InterfaceInfo& i) { return i.address.isLoopback(); });
}

} // namespace

class NetworkBeacon::Engine::SessionImpl : public Session
{
public:
    SessionImpl(Engine* engine, EndpointState* state)
        : engine(engine)
        , st(state)
    {
    }

    const Endpoint& endpoint() const override { return st->endpoint; }
    int state() const override { return st->state; }
    void setState(int state) override { st->state = state; }
    QVariantMap& data() override { return st->data; }
    void setTimer(int id, int ms) override { engine->setTimer(st->endpoint.key, id, ms); }
    void cancelTimer(int id) override { engine->cancelTimer(st->endpoint.key, id); }
    bool send(quint16 port, const QByteArray& data, quint16 localPort) override
    {
        return engine->sessionSend(st->endpoint.key, port, data, localPort);
    }

private:
    Engine* engine;
    EndpointState* st;
};

std::shared_ptr<NetworkBeacon::Engine> NetworkBeacon::Engine::acquire()
{
    if (std::shared_ptr<Engine> engine = liveEngine().lock()) return engine;
    // Deleted later: the last front end may go from a slot the engine is
    // still emitting from.
    std::shared_ptr<Engine> engine(new Engine(nextEnvironment()), [](Engine* e) {
        e->released = true;
        e->shutdown();
        e->deleteLater();
    });
    liveEngine() = engine;
    return engine;
}

void NetworkBeacon::Engine::setEnvironment(const EngineEnvironment& environment)
{
    nextEnvironment() = environment;
}

NetworkBeacon::Engine::Engine(const EngineEnvironment& environment)
    : env(environment)
{
    if (!env.scanInterfaces) env.scanInterfaces = &EngineEnvironment::systemInterfaces;
    if (!env.clock) env.clock = &EngineEnvironment::monotonicMs;
    if (env.registry.isEmpty()) env.registry = builtInProfiles();
    if (!env.joinMulticastGroup)
        env.joinMulticastGroup
            = [](QUdpSocket& socket, const QHostAddress& group, const InterfaceInfo& iface) {
                  return socket.joinMulticastGroup(group, QNetworkInterface::interfaceFromIndex(iface.index));
              };
    if (!env.setMulticastInterface)
        env.setMulticastInterface = [](QUdpSocket& socket, const InterfaceInfo& iface) {
            socket.setMulticastInterface(QNetworkInterface::interfaceFromIndex(iface.index));
        };
    tickTimer.setInterval(env.tickIntervalMs);
    connect(&tickTimer, &QTimer::timeout, this, [this] { onTick(); });
}

NetworkBeacon::Engine::~Engine() = default;

qint64 NetworkBeacon::Engine::now() const
{
    return env.clock();
}

QList<InterfaceInfo> NetworkBeacon::Engine::scanInterfaces() const
{
    return env.scanInterfaces();
}

QString NetworkBeacon::Engine::signatureOf(const QList<InterfaceInfo>& list)
{
    QStringList parts;
    parts.reserve(list.size());
    for (const InterfaceInfo& i : list)
        parts.append(QStringLiteral("%1/%2/%3").arg(i.index).arg(i.address.toString()).arg(i.prefixLength));
    return parts.join(u';');
}

// --- Front ends ---------------------------------------------------------------

void NetworkBeacon::Engine::attach(NetworkBeacon* beacon)
{
    const QPointer<NetworkBeacon> guard(beacon);
    const QStringList patterns
        = beacon->profilePatterns.isEmpty() ? QStringList { QStringLiteral("*") } : beacon->profilePatterns;
    BeaconRegistration registration;
    registration.beacon = beacon;
    bool added = false;
    const QStringList keys = profileKeys(env.registry);
    for (const QString& key : keys) {
        const bool selected = std::any_of(patterns.cbegin(), patterns.cend(),
            [&key](const QString& pattern) { return wildcardMatch(key, pattern); });
        if (!selected) continue;
        auto it = profiles.find(key);
        if (it == profiles.end()) {
            std::optional<Profile> made = makeProfile(env.registry, key);
            if (!made) continue;
            it = profiles.insert(key, std::move(*made));
            added = true;
        }
        registration.profileKeys.append(key);
        registration.profileIds.insert(it->id);
    }
    beacons.append(registration);
    if (added || sockets.isEmpty()) rebuild();

    const QStringList endpointKeys = endpoints.keys();
    for (const QString& key : endpointKeys) {
        if (!guard) return;
        const auto it = endpoints.constFind(key);
        if (it == endpoints.cend() || !registration.profileIds.contains(it->endpoint.profileId)) continue;
        const Endpoint copy = it->endpoint;
        emit guard->endpointEvent(copy, Found);
    }
}

void NetworkBeacon::Engine::detach(NetworkBeacon* beacon)
{
    beacons.removeIf(
        [beacon](const BeaconRegistration& r) { return r.beacon.isNull() || r.beacon.data() == beacon; });
    if (detachPending) return;
    detachPending = true;
    QTimer::singleShot(0, this, [this] { detachCheck(); });
}

void NetworkBeacon::Engine::detachCheck()
{
    if (released) return;
    detachPending = false;
    QSet<QString> keys;
    QSet<QString> ids;
    for (const BeaconRegistration& r : std::as_const(beacons)) {
        for (const QString& key : r.profileKeys)
            keys.insert(key);
        ids.unite(r.profileIds);
    }
    bool removed = false;
    const QStringList profileKeyList = profiles.keys();
    for (const QString& key : profileKeyList) {
        if (keys.contains(key)) continue;
        profiles.remove(key);
        tokens.remove(key);
        removed = true;
    }
    const QStringList endpointKeys = endpoints.keys();
    for (const QString& key : endpointKeys)
        if (!ids.contains(endpoints.value(key).endpoint.profileId)) removeEndpoint(key);
    if (profiles.isEmpty())
        shutdown();
    else if (removed)
        rebuild();
}

QList<Endpoint> NetworkBeacon::Engine::endpointsFor(const NetworkBeacon* beacon) const
{
    const auto reg = std::find_if(beacons.cbegin(), beacons.cend(),
        [beacon](const BeaconRegistration& r) { return r.beacon.data() == beacon; });
    if (reg == beacons.cend()) return {};
    QList<Endpoint> list;
    for (const EndpointState& state : endpoints)
        if (reg->profileIds.contains(state.endpoint.profileId)) list.append(state.endpoint);
    return list;
}

void NetworkBeacon::Engine::refreshAll()
{
    const QStringList keys = profiles.keys();
    for (const QString& key : keys) {
        const qsizetype count = profiles.value(key).probes.size();
        for (int i = 0; i < count; ++i)
            runCycle(key, i);
    }
}

bool NetworkBeacon::Engine::toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def) const
{
    const auto it = profiles.constFind(endpoint.profileKey);
    if (it == profiles.cend() || !it->toDeviceDef) return false;
    return it->toDeviceDef(endpoint, def);
}

// --- Sockets ------------------------------------------------------------------

void NetworkBeacon::Engine::closeSockets()
{
    for (const SocketEntry& entry : std::as_const(sockets)) {
        entry.socket->disconnect(this);
        entry.socket->close();
        entry.socket->deleteLater();
    }
    sockets.clear();
    ownPorts.clear();
    for (QTimer* timer : std::as_const(cycleTimers)) {
        timer->stop();
        timer->deleteLater();
    }
    cycleTimers.clear();
}

void NetworkBeacon::Engine::rebuild()
{
    closeSockets();
    const int gen = ++generation;
    reportedSendFailures.clear();
    interfaces = scanInterfaces();
    interfaceSignature = signatureOf(interfaces);
    ownAddresses.clear();
    for (const InterfaceInfo& i : std::as_const(interfaces))
        ownAddresses.insert(i.address.toString());

    if (interfaces.isEmpty() || allLoopback(interfaces)) {
        reportIssue({}, NoInterfaces, {});
        if (generation != gen) return;
    }

    QMap<quint16, QStringList> keysByPort;
    const auto addPort = [&keysByPort](quint16 port, const QString& key) {
        QStringList& keys = keysByPort[port];
        if (!keys.contains(key)) keys.append(key);
    };
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        for (quint16 port : it->listenPorts)
            addPort(port, it.key());
        for (const Probe& probe : it->probes)
            if (probe.localPort != 0) addPort(probe.localPort, it.key());
    }
    for (auto it = keysByPort.cbegin(); it != keysByPort.cend(); ++it) {
        const quint16 port = it.key();
        if (!bindSocket(SharedPort, env.sharedPortAddress, port, -1)) {
            for (const QString& key : it.value()) {
                reportIssue(key, BindFailed, QString::number(port));
                if (generation != gen) return;
            }
            continue;
        }
        QUdpSocket& socket = *sockets.last().socket;
        QSet<int> seenIndexes;
        for (const InterfaceInfo& iface : std::as_const(interfaces)) {
            if (seenIndexes.contains(iface.index)) continue;
            seenIndexes.insert(iface.index);
            if (!iface.canMulticast) continue;
            for (const QString& key : it.value()) {
                const Profile& profile = profiles[key];
                if (!profile.listenPorts.contains(port)) continue;
                for (const QHostAddress& group : profile.multicastGroups)
                    env.joinMulticastGroup(socket, group, iface); // a group that cannot be joined is left out
            }
        }
    }

    rescanNeeded = false;
    for (int slot = 0; slot < interfaces.size(); ++slot) {
        const InterfaceInfo& iface = interfaces[slot];
        if (!bindSocket(InterfaceBound, iface.address, 0, slot)) {
            rescanNeeded = true;
            continue;
        }
        if (iface.canMulticast) env.setMulticastInterface(*sockets.last().socket, iface);
    }
    bindSocket(AnyAddress, QHostAddress(QHostAddress::AnyIPv4), 0, -1);

    for (const SocketEntry& entry : std::as_const(sockets))
        ownPorts.insert(entry.socket->localPort());
    lastRebuildMs = now();
    lastReceiveMs = lastRebuildMs;
    silenceReported = false;
    tickTimer.start(env.tickIntervalMs);
    startProbing();
}

bool NetworkBeacon::Engine::bindSocket(int kind, const QHostAddress& address, quint16 port, int interfaceSlot)
{
    auto* socket = new QUdpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    const QAbstractSocket::BindMode mode = kind == SharedPort
        ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
        : QAbstractSocket::DefaultForPlatform;
    if (!socket->bind(address, port, mode)) {
        if (DebugLogEnabled)
            qDebug().noquote() << "[Beacon] bind failed" << address.toString() << port
                               << socket->errorString();
        delete socket;
        return false;
    }
    const SocketEntry entry { socket, kind, interfaceSlot };
    sockets.append(entry);
    connect(socket, &QUdpSocket::readyRead, this, [this, entry] { onReadyRead(entry); });
    return true;
}

QUdpSocket* NetworkBeacon::Engine::sharedSocket(quint16 port) const
{
    return socketOfKind(SharedPort, [port](const SocketEntry& e) { return e.socket->localPort() == port; });
}

QUdpSocket* NetworkBeacon::Engine::socketOfKind(
    int kind, const std::function<bool(const SocketEntry&)>& fits) const
{
    for (const SocketEntry& entry : sockets)
        if (entry.kind == kind && (!fits || fits(entry))) return entry.socket;
    return nullptr;
}

void NetworkBeacon::Engine::shutdown()
{
    ++generation;
    tickTimer.stop();
    closeSockets();
    const QStringList keys = endpoints.keys();
    for (const QString& key : keys)
        removeEndpoint(key);
    tokens.clear();
}

// --- Probes -------------------------------------------------------------------

quint32 NetworkBeacon::Engine::newToken(const QString& key, int lifetimeMs)
{
    quint32 token = 0;
    while (token == 0)
        token = quint32(QRandomGenerator64::global()->generate());
    tokens[key].insert(token, now() + lifetimeMs);
    return token;
}

void NetworkBeacon::Engine::startProbing()
{
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        const QString key = it.key();
        for (int i = 0; i < it->probes.size(); ++i) {
            runCycle(key, i);
            const int interval = it->probes[i].intervalMs;
            if (interval <= 0) continue;
            auto* timer = new QTimer(this);
            timer->setInterval(interval);
            connect(timer, &QTimer::timeout, this, [this, key, i] { runCycle(key, i); });
            timer->start();
            cycleTimers.append(timer);
        }
    }
}

void NetworkBeacon::Engine::runCycle(const QString& key, int probeIndex)
{
    const auto it = profiles.constFind(key);
    if (it == profiles.cend() || probeIndex < 0 || probeIndex >= it->probes.size()) return;
    const Probe& probe = it->probes[probeIndex];
    quint32 token = 0;
    bool hasToken = false;
    if (probe.tokenMode == TokenMode::PerCycle) {
        token = newToken(key, probe.tokenLifetimeMs);
        hasToken = true;
    }
    const int gen = generation;
    for (int sendIndex = 0; sendIndex < probe.sendOffsetsMs.size(); ++sendIndex) {
        // Even an offset of 0 goes through the event loop: nothing is sent
        // from inside the cycle call.
        QTimer::singleShot(std::max(0, probe.sendOffsetsMs[sendIndex]), this,
            [this, gen, key, probeIndex, token, hasToken, sendIndex] {
                if (generation == gen && profiles.contains(key))
                    sendProbe(key, probeIndex, token, hasToken, sendIndex);
            });
    }
}

void NetworkBeacon::Engine::sendProbe(
    const QString& key, int probeIndex, quint32 token, bool hasToken, int sendIndex)
{
    const auto it = profiles.constFind(key);
    if (it == profiles.cend() || probeIndex >= it->probes.size()) return;
    const Probe probe = it->probes[probeIndex];
    if (!probe.build) return;
    const QList<InterfaceInfo> ifaces = interfaces;
    const auto accepted
        = [&probe](const InterfaceInfo& i) { return !probe.acceptInterface || probe.acceptInterface(i); };
    const auto send = [&](const InterfaceInfo* i, const QHostAddress& address, quint16 port) {
        return sendTo(key, probe, i, address, port, token, hasToken, sendIndex);
    };
    switch (probe.mode) {
    case ProbeMode::SubnetBroadcast:
    case ProbeMode::LimitedBroadcast:
        for (const InterfaceInfo& i : ifaces) {
            if (!accepted(i) || i.broadcast.isNull()) continue;
            const QHostAddress to = probe.mode == ProbeMode::SubnetBroadcast
                ? i.broadcast
                : QHostAddress(QHostAddress::Broadcast);
            for (quint16 port : probe.ports)
                if (!send(&i, to, port)) return;
        }
        break;
    case ProbeMode::Multicast:
        for (const InterfaceInfo& i : ifaces) {
            if (!accepted(i) || !i.canMulticast || i.address.isLoopback()) continue;
            for (const ProbeTarget& target : probe.targets)
                if (!send(&i, target.address, target.port)) return;
        }
        break;
    case ProbeMode::Unicast:
        for (const ProbeTarget& target : probe.targets)
            if (!send(nullptr, target.address, target.port)) return;
        break;
    case ProbeMode::PerInterface:
        if (!probe.addressesFor) break;
        for (const InterfaceInfo& i : ifaces) {
            if (!accepted(i)) continue;
            const QList<QHostAddress> addresses = probe.addressesFor(i);
            for (const QHostAddress& address : addresses)
                for (quint16 port : probe.ports)
                    if (!send(&i, address, port)) return;
        }
        break;
    }
}

bool NetworkBeacon::Engine::sendTo(const QString& key, const Probe& probe, const InterfaceInfo* interface,
    const QHostAddress& address, quint16 port, quint32 token, bool hasToken, int sendIndex)
{
    const int gen = generation;
    QUdpSocket* socket = nullptr;
    if (probe.localPort != 0)
        socket = sharedSocket(probe.localPort);
    else if (interface)
        socket = socketOfKind(InterfaceBound, [this, interface](const SocketEntry& e) {
            return e.interfaceSlot >= 0 && e.interfaceSlot < interfaces.size()
                && interfaces[e.interfaceSlot].address == interface->address;
        });
    else
        socket = socketOfKind(AnyAddress);
    if (!socket) return true;

    ProbeContext context;
    context.address = address;
    context.port = port;
    context.interface = interface;
    context.localPort = socket->localPort();
    context.token = token;
    context.hasToken = hasToken;
    context.sendIndex = sendIndex;
    if (probe.tokenMode == TokenMode::PerDatagram) {
        context.token = newToken(key, probe.tokenLifetimeMs);
        context.hasToken = true;
    } else if (hasToken) {
        tokens[key].insert(token, now() + probe.tokenLifetimeMs);
    }
    const QByteArray payload = probe.build(context);
    if (payload.isEmpty()) return true;

    QNetworkDatagram datagram(payload, address, port);
    if (address.isMulticast() && interface && probe.localPort != 0)
        env.setMulticastInterface(*socket, *interface);
    if (probe.mode == ProbeMode::LimitedBroadcast && interface)
        datagram.setInterfaceIndex(uint(interface->index));
    if (probe.ttl >= 0) {
        if (address.isMulticast())
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, probe.ttl);
        else
            datagram.setHopLimit(probe.ttl);
    }
    trace('O', address, port, payload);
    if (socket->writeDatagram(datagram) >= 0) return true;

    const QString text = QStringLiteral("%1 %2:%3 via %4: %5")
                             .arg(probe.name, address.toString(), QString::number(port),
                                 interface ? interface->name : QStringLiteral("any"), socket->errorString());
    const QString failureKey
        = key + u'|' + (interface ? interface->address.toString() : QString()) + u'|' + probe.name;
    if (!reportedSendFailures.contains(failureKey)) {
        reportedSendFailures.insert(failureKey);
        reportIssue(key, SendFailed, text);
    }
    return generation == gen;
}

// --- Receiving ----------------------------------------------------------------

void NetworkBeacon::Engine::onReadyRead(const SocketEntry& entry)
{
    const int gen = generation;
    QUdpSocket* socket = entry.socket;
    while (generation == gen && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) continue;
        const qint64 receivedMs = now();
        lastReceiveMs = receivedMs;
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = quint16(datagram.senderPort());
        // Our own probes, looped back by the system or heard on a shared port.
        if ((sender.isLoopback() || ownAddresses.contains(sender.toString()))
            && ownPorts.contains(senderPort))
            continue;
        trace('I', sender, senderPort, datagram.data());

        Packet packet;
        packet.data = datagram.data();
        packet.json = QJsonValue(QJsonValue::Null);
        packet.sender = sender;
        packet.senderPort = senderPort;
        packet.destination = datagram.destinationAddress();
        packet.localPort = socket->localPort();
        packet.viaInterfaceSocket = entry.kind == InterfaceBound;
        packet.receivedMs = receivedMs;

        const InterfaceInfo* via = nullptr;
        int match = 4;
        if (entry.kind == InterfaceBound && entry.interfaceSlot >= 0
            && entry.interfaceSlot < interfaces.size()) {
            via = &interfaces[entry.interfaceSlot];
            match = 0;
        }
        if (!via && !packet.destination.isNull()) {
            for (const InterfaceInfo& i : std::as_const(interfaces))
                if (i.address == packet.destination) {
                    via = &i;
                    match = 1;
                    break;
                }
        }
        if (!via && datagram.interfaceIndex() != 0) {
            for (const InterfaceInfo& i : std::as_const(interfaces))
                if (i.index == int(datagram.interfaceIndex())) {
                    via = &i;
                    match = 2;
                    break;
                }
        }
        if (!via) {
            for (const InterfaceInfo& i : std::as_const(interfaces))
                if (sender.isInSubnet(i.address, i.prefixLength)
                    && (!via || i.prefixLength > via->prefixLength))
                    via = &i;
            if (via) match = 3;
        }
        packet.interfaceMatch = match;
        if (via) {
            packet.interfaceIndex = via->index;
            packet.interfaceName = via->name;
        }

        const QStringList keys = profiles.keys();
        for (const QString& key : keys) {
            const auto it = profiles.constFind(key);
            if (it == profiles.cend()) continue;
            bool suits = false;
            if (entry.kind == SharedPort) {
                suits = it->listenPorts.contains(packet.localPort)
                    || std::any_of(it->probes.cbegin(), it->probes.cend(),
                        [&packet](const Probe& p) { return p.localPort == packet.localPort; });
            } else {
                suits = std::any_of(
                    it->probes.cbegin(), it->probes.cend(), [](const Probe& p) { return p.localPort == 0; });
            }
            if (!suits || packet.data.size() > it->maxPacketSize) continue;
            const Profile profile = *it;
            dispatch(profile, packet);
            if (generation != gen) return;
        }
    }
}

void NetworkBeacon::Engine::dispatch(const Profile& profile, Packet packet)
{
    if (const std::optional<Device> device = readDevice(profile, packet, tokens.value(profile.key)))
        upsertEndpoint(profile, packet, *device);
}

void NetworkBeacon::Engine::upsertEndpoint(const Profile& profile, const Packet& packet, const Device& device)
{
    const QString key = profile.id + u'|' + device.address.toString();
    auto it = endpoints.find(key);
    const bool isNew = it == endpoints.end();
    if (isNew) {
        EndpointState state;
        state.endpoint.key = key;
        state.endpoint.profileId = profile.id;
        state.endpoint.address = device.address;
        state.endpoint.firstSeenMs = packet.receivedMs;
        it = endpoints.insert(key, state);
    }
    Endpoint& endpoint = it->endpoint;
    endpoint.profileKey = profile.key;
    if (device.port != 0) endpoint.port = device.port;
    for (auto p = device.properties.cbegin(); p != device.properties.cend(); ++p)
        endpoint.properties.insert(p.key(), p.value());
    if (packet.interfaceIndex != 0) {
        if (!endpoint.interfaceIndexes.contains(packet.interfaceIndex)) {
            endpoint.interfaceIndexes.append(packet.interfaceIndex);
            endpoint.interfaceNames.append(packet.interfaceName);
        }
        it->lastInterfaceIndex = packet.interfaceIndex;
    }
    const QString id = device.properties.value(QStringLiteral("id")).toString();
    if (!id.isEmpty() && packet.interfaceIndex != 0) {
        it->idsByInterface.insert(packet.interfaceIndex, id);
        const QList<QString> ids = it->idsByInterface.values();
        const QSet<QString> distinct(ids.cbegin(), ids.cend());
        endpoint.conflictingIds = distinct.size() > 1;
    }
    endpoint.lastSeenMs = packet.receivedMs;
    endpoint.stale = false;
    ++endpoint.packetCount;

    emitEndpointEvent(key, isNew ? Found : Updated);
    SessionEvent event;
    event.kind = isNew ? SessionEvent::Found : SessionEvent::Updated;
    event.packet = &packet;
    deliverSessionEvent(key, event);
}

void NetworkBeacon::Engine::removeEndpoint(const QString& key)
{
    const auto it = endpoints.find(key);
    if (it == endpoints.end()) return;
    for (QTimer* timer : std::as_const(it->timers)) {
        timer->stop();
        timer->deleteLater();
    }
    endpoints.erase(it);
}

// --- Events -------------------------------------------------------------------

void NetworkBeacon::Engine::emitEndpointEvent(const QString& key, EndpointEvent event)
{
    const auto it = endpoints.constFind(key);
    if (it == endpoints.cend()) return;
    const Endpoint copy = it->endpoint;
    const QList<BeaconRegistration> registrations = beacons;
    for (const BeaconRegistration& r : registrations)
        if (r.beacon && r.profileIds.contains(copy.profileId)) emit r.beacon->endpointEvent(copy, event);
}

void NetworkBeacon::Engine::reportIssue(const QString& key, NetworkIssue issue, const QString& detail)
{
    if (DebugLogEnabled) qDebug().noquote() << "[Beacon] issue" << key << int(issue) << detail;
    const QList<BeaconRegistration> registrations = beacons;
    for (const BeaconRegistration& r : registrations)
        if (r.beacon && (key.isEmpty() || r.profileKeys.contains(key)))
            emit r.beacon->networkIssue(key, issue, detail);
}

void NetworkBeacon::Engine::deliverSessionEvent(const QString& key, const SessionEvent& event)
{
    const auto it = endpoints.find(key);
    if (it == endpoints.end()) return;
    const auto profile = profiles.constFind(it->endpoint.profileKey);
    if (profile == profiles.cend() || !profile->onSessionEvent) return;
    const auto handler = profile->onSessionEvent;
    SessionImpl session(this, &*it);
    handler(session, event);
}

void NetworkBeacon::Engine::setTimer(const QString& key, int id, int ms)
{
    const auto it = endpoints.find(key);
    if (it == endpoints.end()) return;
    cancelTimer(key, id);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key, id, timer] {
        timer->deleteLater();
        const auto found = endpoints.find(key);
        if (found == endpoints.end()) return;
        if (found->timers.value(id) == timer) found->timers.remove(id);
        SessionEvent event;
        event.kind = SessionEvent::Timer;
        event.timerId = id;
        deliverSessionEvent(key, event);
    });
    it->timers.insert(id, timer);
    timer->start(ms);
}

void NetworkBeacon::Engine::cancelTimer(const QString& key, int id)
{
    const auto it = endpoints.find(key);
    if (it == endpoints.end()) return;
    if (QTimer* timer = it->timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

bool NetworkBeacon::Engine::sessionSend(
    const QString& key, quint16 port, const QByteArray& data, quint16 localPort)
{
    const auto it = endpoints.constFind(key);
    if (it == endpoints.cend()) return false;
    QUdpSocket* socket = nullptr;
    if (localPort != 0) {
        socket = sharedSocket(localPort);
    } else {
        const int index = it->lastInterfaceIndex;
        if (index != 0)
            socket = socketOfKind(InterfaceBound, [this, index](const SocketEntry& e) {
                return e.interfaceSlot >= 0 && e.interfaceSlot < interfaces.size()
                    && interfaces[e.interfaceSlot].index == index;
            });
        if (!socket) socket = socketOfKind(AnyAddress);
    }
    if (!socket) return false;
    const QHostAddress address = it->endpoint.address;
    trace('O', address, port, data);
    return socket->writeDatagram(data, address, port) >= 0;
}

// --- The tick -----------------------------------------------------------------

void NetworkBeacon::Engine::onTick()
{
    const int gen = generation;
    const qint64 t = now();
    const QStringList keys = endpoints.keys();
    for (const QString& key : keys) {
        auto it = endpoints.find(key);
        if (it == endpoints.end()) continue;
        const auto profile = profiles.constFind(it->endpoint.profileKey);
        if (profile == profiles.cend()) continue;
        const int staleAfter = profile->staleAfterMs;
        const int expireAfter = profile->expireAfterMs;
        if (!it->endpoint.stale && t - it->endpoint.lastSeenMs >= staleAfter) {
            it->endpoint.stale = true;
            emitEndpointEvent(key, Stale);
            SessionEvent event;
            event.kind = SessionEvent::Stale;
            deliverSessionEvent(key, event);
            if (generation != gen) return;
        }
        it = endpoints.find(key);
        if (it == endpoints.end() || t - it->endpoint.lastSeenMs < expireAfter) continue;
        emitEndpointEvent(key, Removed);
        SessionEvent event;
        event.kind = SessionEvent::Removed;
        deliverSessionEvent(key, event);
        if (generation != gen) return;
        removeEndpoint(key);
    }

    for (auto table = tokens.begin(); table != tokens.end(); ++table)
        for (auto token = table->begin(); token != table->end();)
            token = token.value() < t ? table->erase(token) : std::next(token);

    ++tickCount;
    if (tickCount % RescanEveryTicks == 0) {
        const bool changed = signatureOf(scanInterfaces()) != interfaceSignature;
        if (changed || rescanNeeded) {
            rebuild();
            if (changed) {
                const QList<BeaconRegistration> registrations = beacons;
                for (const BeaconRegistration& r : registrations)
                    if (r.beacon) emit r.beacon->interfacesChanged();
            }
            return;
        }
    }

    if (!silenceReported && t - lastReceiveMs > SilenceMs && t - lastRebuildMs > SilenceMs) {
        silenceReported = true;
        reportIssue({}, NoTraffic, {});
    } else if (silenceReported && t - lastReceiveMs <= SilenceMs) {
        silenceReported = false;
    }
}

void NetworkBeacon::Engine::trace(
    char direction, const QHostAddress& address, quint16 port, const QByteArray& data) const
{
    if (!DebugLogEnabled) return;
    qDebug().noquote() << "[Beacon]" << QString(QLatin1Char(direction))
                       << QStringLiteral("%1:%2").arg(address.toString()).arg(port) << data.toHex();
}

} // namespace Beacon
