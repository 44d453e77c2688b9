#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>

// xTool discovery in both protocol generations. The first answers a plain
// JSON multicast request; the second talks AES-encrypted JSON, by multicast
// and by unicast to the two addresses a USB-attached machine is reached at.
// Both share the id "xtool", so a machine that answers both is one endpoint.
namespace Beacon::xtool {

constexpr quint16 V1Port = 20000;
constexpr quint16 V2PortA = 25353;
constexpr quint16 V2PortB = 25354;

Profile profileV1();
Profile profileV2();

// The V1 request for one interface; empty without an interface.
QByteArray buildV1Request(const ProbeContext& context);
struct DiscoveryKeys;

// The V2 request carrying the context's token, encrypted under the request key.
QByteArray buildV2Request(const ProbeContext& context, const DiscoveryKeys& keys);
// The V2 request text before encryption.
QByteArray v2RequestText(quint32 token, const QByteArray& replyKey);

// The "data" object of a V2 reply; empty when the datagram is none. Without a
// key, under the current setting.
QJsonObject decryptReply(const QByteArray& datagram);
QJsonObject decryptReply(const QByteArray& datagram, const QByteArray& replyKey);

// The USB network addresses to probe from an interface: the machine's own
// side first, then the other; none off those two networks.
QList<QHostAddress> usbAddresses(const InterfaceInfo& interface);

// Work area in millimetres by model code ("-CLASS" and what follows ignored);
// 300 x 200 for unknown codes.
QSizeF workAreaForModel(const QString& model);

// The device definition of a found xTool machine; always true.
bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def);

} // namespace Beacon::xtool
