#pragma once

#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>

class UserDeviceDef;

// The records of network discovery: what the engine hands a vendor profile,
// and what a profile tells the engine. Times are milliseconds of a monotonic
// clock; only IPv4 is used.
namespace Beacon {

class Session;

// One IPv4 address of one interface that is up and running.
struct InterfaceInfo
{
    int index = 0;
    QString name;
    QString humanReadableName;
    QString hardwareAddress;
    QHostAddress address;
    int prefixLength = 0;
    QHostAddress broadcast; // null when the network has none
    bool canMulticast = false;
    bool pointToPoint = false;
};

struct ProbeTarget
{
    QHostAddress address;
    quint16 port = 0;
};

// Where the datagrams of one send go.
enum class ProbeMode : int
{
    SubnetBroadcast = 0, // each accepted interface's broadcast address, on each of ports
    LimitedBroadcast = 1, // 255.255.255.255 on each of ports, pinned to each accepted interface
    Multicast = 2, // each target, from every accepted multicast-capable non-loopback interface
    Unicast = 3, // each target once; no interface
    PerInterface = 4, // addressesFor(interface) on each of ports, per accepted interface
};

enum class TokenMode : int
{
    None = 0,
    PerCycle = 1,
    PerDatagram = 2
};

// The input of a probe's builder for one datagram.
struct ProbeContext
{
    QHostAddress address;
    quint16 port = 0;
    const InterfaceInfo* interface = nullptr; // null in Unicast mode
    quint16 localPort = 0;
    quint32 token = 0;
    bool hasToken = false;
    int sendIndex = 0;
};

// One kind of datagram a profile sends.
struct Probe
{
    QString name;
    ProbeMode mode = ProbeMode::Multicast;
    QList<ProbeTarget> targets; // Multicast and Unicast
    QList<quint16> ports; // the broadcast modes and PerInterface
    // 0: send from the socket bound to the interface's address (Unicast: the
    // any-address socket); otherwise from the shared socket of this port,
    // which also takes the replies for the profile.
    quint16 localPort = 0;
    int ttl = -1; // -1 leaves the system default
    TokenMode tokenMode = TokenMode::None;
    QList<int> sendOffsetsMs { 0 };
    int intervalMs = 0; // 0: one cycle per rebuild of the sockets
    int tokenLifetimeMs = 15000;
    std::function<bool(const InterfaceInfo&)> acceptInterface;
    std::function<QList<QHostAddress>(const InterfaceInfo&)> addressesFor;
    // An empty result sends nothing; a probe without a builder is never sent.
    std::function<QByteArray(const ProbeContext&)> build;
};

// One received datagram as offered to one profile.
struct Packet
{
    QByteArray data;
    QJsonValue json; // the decoded payload
    QHostAddress sender;
    quint16 senderPort = 0;
    QHostAddress destination; // null when the system does not say
    quint16 localPort = 0;
    int interfaceIndex = 0; // 0: not determined
    QString interfaceName;
    // 0 the socket is bound to the interface, 1 the destination is its
    // address, 2 the datagram's interface index, 3 the sender is in its
    // subnet, 4 not determined.
    int interfaceMatch = 4;
    bool viaInterfaceSocket = false;
    quint32 token = 0;
    bool tokenValid = false;
    qint64 receivedMs = 0;
};

// What one datagram says about a device.
struct Device
{
    QHostAddress address;
    quint16 port = 0;
    QVariantMap properties;
};

// A found device as the application sees it.
struct Endpoint
{
    QHostAddress address;
    quint16 port = 0; // the last non-zero port received
    QVariantMap properties; // newer values replace older ones of the same name
    QString key; // profile id, "|", address text
    QString profileKey;
    QString profileId;
    QList<int> interfaceIndexes;
    QList<QString> interfaceNames;
    qint64 firstSeenMs = 0;
    qint64 lastSeenMs = 0;
    int packetCount = 0;
    bool stale = false;
    bool conflictingIds = false; // "id" differed between interfaces
};

enum EndpointEvent : int
{
    Found = 0,
    Updated = 1,
    Stale = 2,
    Removed = 3
};

enum NetworkIssue : int
{
    BindFailed = 0, // detail: the port
    NoInterfaces = 1,
    NoTraffic = 2, // nothing received for more than 60 s
    SendFailed = 3, // detail: "probe address:port via interface: error"
};

struct SessionEvent
{
    enum Kind : int
    {
        Found = 0,
        Updated = 1,
        Stale = 2,
        Removed = 3,
        Timer = 4
    };
    int kind = Found;
    const Packet* packet = nullptr; // Found and Updated only
    int timerId = -1; // Timer only
};

// Everything the engine needs to know about one kind of device.
struct Profile
{
    QString key; // the registry key; set by the engine, never by a factory
    QString id; // first part of every endpoint key
    QString displayName;
    QList<quint16> listenPorts;
    QList<QHostAddress> multicastGroups; // joined on the sockets of listenPorts
    QList<Probe> probes;
    // Undefined: not for this profile. Empty: JSON, or the payload as text.
    std::function<QJsonValue(const QByteArray&)> decodePayload;
    // A datagram passes when it matches every entry (JSON path to wildcard
    // pattern) of one map; an empty list passes everything.
    QList<QMap<QString, QString>> matchPatterns;
    // Property name to JSON path; "token", "address" and "port" are special.
    QMap<QString, QString> fieldMap;
    bool requireToken = false;
    std::function<bool(const Packet&, Device&)> parsePacket;
    std::function<void(Session&, const SessionEvent&)> onSessionEvent;
    std::function<bool(const Endpoint&, UserDeviceDef&)> toDeviceDef;
    int staleAfterMs = 12000;
    int expireAfterMs = 36000;
    int maxPacketSize = 2048;
};

// Registers the signal argument types under their names; safe to repeat.
void registerMetaTypes();

} // namespace Beacon

Q_DECLARE_METATYPE(Beacon::Endpoint)
Q_DECLARE_METATYPE(Beacon::EndpointEvent)
Q_DECLARE_METATYPE(Beacon::NetworkIssue)
