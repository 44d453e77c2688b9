#include "net/beacon/PacketReader.h"

#include "net/beacon/BeaconJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace Beacon {

namespace {

// A token as a datagram carries it: a number truncated to 32 bits, or a text
// of decimal digits.
std::optional<quint32> tokenOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0) return std::nullopt;
        return static_cast<quint32>(static_cast<quint64>(static_cast<qint64>(d)));
    }
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    const bool digits = !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const uint token = digits ? text.toUInt(&ok, 10) : 0;
    if (!ok) return std::nullopt;
    return quint32(token);
}

} // namespace

QJsonValue decodeDatagram(const Profile& profile, const QByteArray& payload)
{
    if (profile.decodePayload) return profile.decodePayload(payload);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject()) return doc.object();
        if (doc.isArray()) return doc.array();
    }
    return QString::fromLatin1(payload);
}

bool matchesPatterns(const Profile& profile, const QJsonValue& decoded)
{
    if (profile.matchPatterns.isEmpty()) return true;
    const auto matches = [&decoded](const QMap<QString, QString>& map) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QJsonValue value = jsonAtPath(decoded, it.key());
            if (value.isUndefined() || !wildcardMatch(jsonToText(value), it.value())) return false;
        }
        return true;
    };
    return std::any_of(profile.matchPatterns.cbegin(), profile.matchPatterns.cend(), matches);
}

std::optional<Device> readDevice(
    const Profile& profile, Packet& packet, const QHash<quint32, qint64>& issuedTokens)
{
    packet.json = decodeDatagram(profile, packet.data);
    if (packet.json.isUndefined() || !matchesPatterns(profile, packet.json)) return std::nullopt;

    const auto tokenPath = profile.fieldMap.constFind(QStringLiteral("token"));
    if (tokenPath != profile.fieldMap.cend()) {
        if (const std::optional<quint32> token = tokenOf(jsonAtPath(packet.json, *tokenPath))) {
            const auto expiry = issuedTokens.constFind(*token);
            if (expiry != issuedTokens.cend() && *expiry >= packet.receivedMs) {
                packet.token = *token;
                packet.tokenValid = true;
            }
        }
    }
    if (profile.requireToken && !packet.tokenValid) return std::nullopt;

    Device device;
    device.address = packet.sender;
    for (auto it = profile.fieldMap.cbegin(); it != profile.fieldMap.cend(); ++it) {
        const QJsonValue value = jsonAtPath(packet.json, it.value());
        if (value.isUndefined() || it.key() == QLatin1String("token")) continue;
        if (it.key() == QLatin1String("address")) {
            const QHostAddress address(jsonToText(value));
            if (!address.isNull()) device.address = address;
        } else if (it.key() == QLatin1String("port")) {
            bool ok = false;
            const ushort port = jsonToText(value).toUShort(&ok, 10);
            device.port = ok ? port : 0;
        } else {
            device.properties.insert(it.key(), value.toVariant());
        }
    }
    if ((profile.parsePacket && !profile.parsePacket(packet, device)) || device.address.isNull())
        return std::nullopt;
    return device;
}

} // namespace Beacon
