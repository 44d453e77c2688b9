#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>

#include <optional>

// How one received datagram becomes a device for one profile: decoding,
// acceptance patterns, reply token, field map and the profile's last word.
namespace Beacon {

// The profile's decoder, else JSON (object or array), else the payload as Latin-1 text.
QJsonValue decodeDatagram(const Profile& profile, const QByteArray& payload);

bool matchesPatterns(const Profile& profile, const QJsonValue& decoded);

// Fills packet.json and, for a token among issuedTokens (token to expiry)
// not expired at packet.receivedMs, packet.token; nothing when the profile
// drops the datagram.
std::optional<Device> readDevice(
    const Profile& profile, Packet& packet, const QHash<quint32, qint64>& issuedTokens);

} // namespace Beacon
