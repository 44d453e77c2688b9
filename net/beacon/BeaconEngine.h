#pragma once

#include "net/beacon/BeaconEnvironment.h"
#include "net/beacon/BeaconRecords.h"
#include "net/beacon/NetworkBeacon.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QNetworkDatagram;
class QUdpSocket;

namespace Beacon {

// The one discovery engine behind all front ends: its sockets, probe cycles,
// reply tokens and found endpoints. Everything runs from the event loop of
// its thread, without locks. Signals go out while the engine works and may
// create or destroy front ends or rebuild the sockets, so the engine walks
// copies, looks things up again after every emission and checks its
// generation before going on.
class NetworkBeacon::Engine : public QObject
{
public:
    // The live engine, made when there is none; it shuts down and goes when
    // the last holder lets go.
    static std::shared_ptr<Engine> acquire();
    // The environment of engines made from now on (the engine of any live
    // front end keeps its own).
    static void setEnvironment(const EngineEnvironment& environment);

    ~Engine() override;

    void attach(NetworkBeacon* beacon);
    void detach(NetworkBeacon* beacon);
    QList<Endpoint> endpointsFor(const NetworkBeacon* beacon) const;
    void refreshAll();
    bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def) const;

private:
    enum SocketKind : int
    {
        SharedPort = 0,
        InterfaceBound = 1,
        AnyAddress = 2
    };

    struct BeaconRegistration
    {
        QPointer<NetworkBeacon> beacon;
        QStringList profileKeys;
        QSet<QString> profileIds;
    };
    struct SocketEntry
    {
        QUdpSocket* socket = nullptr;
        int kind = AnyAddress;
        int interfaceSlot = -1;
    };
    struct EndpointState
    {
        Endpoint endpoint;
        int state = 0;
        QVariantMap data;
        QHash<int, QTimer*> timers;
        QHash<int, QString> idsByInterface;
        int lastInterfaceIndex = 0;
    };
    class SessionImpl;

    explicit Engine(const EngineEnvironment& environment);

    qint64 now() const;
    QList<InterfaceInfo> scanInterfaces() const;
    static QString signatureOf(const QList<InterfaceInfo>& list);

    void detachCheck();
    void rebuild();
    void closeSockets();
    void shutdown();
    void onTick();
    void onReadyRead(const SocketEntry& entry);
    void dispatch(const Profile& profile, Packet packet);
    void upsertEndpoint(const Profile& profile, const Packet& packet, const Device& device);
    void removeEndpoint(const QString& key);
    void emitEndpointEvent(const QString& key, EndpointEvent event);
    void reportIssue(const QString& key, NetworkIssue issue, const QString& detail);
    void deliverSessionEvent(const QString& key, const SessionEvent& event);
    quint32 newToken(const QString& key, int lifetimeMs);
    void startProbing();
    void runCycle(const QString& key, int probeIndex);
    void sendProbe(const QString& key, int probeIndex, quint32 token, bool hasToken, int sendIndex);
    bool sendTo(const QString& key, const Probe& probe, const InterfaceInfo* interface,
        const QHostAddress& address, quint16 port, quint32 token, bool hasToken, int sendIndex);
    bool bindSocket(int kind, const QHostAddress& address, quint16 port, int interfaceSlot);
    QUdpSocket* sharedSocket(quint16 port) const;
    QUdpSocket* socketOfKind(int kind, const std::function<bool(const SocketEntry&)>& fits = {}) const;
    void setTimer(const QString& key, int id, int ms);
    void cancelTimer(const QString& key, int id);
    bool sessionSend(const QString& key, quint16 port, const QByteArray& data, quint16 localPort);
    void trace(char direction, const QHostAddress& address, quint16 port, const QByteArray& data) const;

    EngineEnvironment env;

    QList<BeaconRegistration> beacons;
    QMap<QString, Profile> profiles;
    QList<InterfaceInfo> interfaces;
    QString interfaceSignature;
    QList<SocketEntry> sockets;
    QSet<quint16> ownPorts;
    QSet<QString> ownAddresses;
    QList<QTimer*> cycleTimers;
    QHash<QString, QHash<quint32, qint64>> tokens;
    QMap<QString, EndpointState> endpoints;
    QSet<QString> reportedSendFailures;
    QTimer tickTimer;
    int tickCount = 0;
    int generation = 0;
    qint64 lastRebuildMs = 0;
    qint64 lastReceiveMs = 0;
    bool silenceReported = false;
    bool detachPending = false;
    bool rescanNeeded = false;
    // Set when the last holder let go: a queued check finds nothing to do.
    bool released = false;
};

} // namespace Beacon
