#include "net/beacon/XToolProfiles.h"

#include "app/SealingCrypto.h"
#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"
#include "net/beacon/XToolDiscoveryKeys.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace Beacon::xtool {

namespace {

const QHostAddress usbNetA(QStringLiteral("172.25.3.0"));
const QHostAddress usbNetB(QStringLiteral("172.25.4.0"));

QString modelCode(const QString& model)
{
    const qsizetype cut = model.indexOf(QLatin1String("-CLASS"));
    return cut < 0 ? model : model.left(cut);
}

// A JSON string literal of the key, so that a configured key with quotes or
// backslashes still makes a well-formed request.
QByteArray jsonString(const QByteArray& text)
{
    const QByteArray array
        = QJsonDocument(QJsonArray { QString::fromUtf8(text) }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QJsonValue decodeV2(const QByteArray& datagram, const QByteArray& replyKey)
{
    const QJsonObject data = decryptReply(datagram, replyKey);
    if (data.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    return data;
}

bool completeV2(const Packet& packet, Device& device)
{
    const QJsonObject data = packet.json.toObject();
    if (!data.contains(QLatin1String("deviceIp"))) {
        const QHostAddress address(data.value(QLatin1String("ip")).toString());
        if (address.isNull()) return false;
        device.address = address;
    }
    if (device.properties.value(QStringLiteral("name")).toString().isEmpty())
        device.properties.insert(QStringLiteral("name"), data.value(QLatin1String("deviceCode")).toString());
    return true;
}

Probe v2Probe(const QString& name, const DiscoveryKeys& keys)
{
    Probe probe;
    probe.name = name;
    probe.tokenMode = TokenMode::PerCycle;
    probe.sendOffsetsMs = { 0, 150, 375 };
    probe.intervalMs = 5000;
    probe.build = [keys](const ProbeContext& context) { return buildV2Request(context, keys); };
    return probe;
}

} // namespace

QByteArray buildV1Request(const ProbeContext& context)
{
    if (!context.interface) return {};
    return "{\"ip\":" + jsonString(context.interface->address.toString().toUtf8())
        + ",\"port\":" + QByteArray::number(V1Port)
        + ",\"requestId\":" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '}';
}

QByteArray v2RequestText(quint32 token, const QByteArray& replyKey)
{
    // Written as bytes: the machines expect this member order and no blanks.
    return R"({"type":"deviceFind","method":"request","data":{"version":"1.0","clientType":"atomnClient","requestId":)"
        + QByteArray::number(token) + ",\"key\":" + jsonString(replyKey) + "}}";
}

QByteArray buildV2Request(const ProbeContext& context, const DiscoveryKeys& keys)
{
    return AesCbcEncrypt(v2RequestText(context.token, keys.replyKey), keys.requestKey);
}

QJsonObject decryptReply(const QByteArray& datagram, const QByteArray& replyKey)
{
    const QByteArray plain = AesCbcDecrypt(datagram, replyKey);
    if (plain.isEmpty()) return {};
    const QJsonObject reply = QJsonDocument::fromJson(plain).object();
    if (reply.value(QLatin1String("type")).toString() != QLatin1String("deviceFind")
        || reply.value(QLatin1String("method")).toString() != QLatin1String("response"))
        return {};
    return reply.value(QLatin1String("data")).toObject();
}

QJsonObject decryptReply(const QByteArray& datagram)
{
    return decryptReply(datagram, DiscoveryKeys::current().replyKey);
}

QList<QHostAddress> usbAddresses(const InterfaceInfo& interface)
{
    const QHostAddress a(QStringLiteral("172.25.3.1"));
    const QHostAddress b(QStringLiteral("172.25.4.1"));
    if (interface.address.isInSubnet(usbNetA, 24)) return { a, b };
    if (interface.address.isInSubnet(usbNetB, 24)) return { b, a };
    return {};
}

QSizeF workAreaForModel(const QString& model)
{
    static const QHash<QString, QSizeF> table {
        { QStringLiteral("MD1"), { 424, 400 } },
        { QStringLiteral("MDP"), { 424, 400 } },
        { QStringLiteral("MDP2"), { 410.2, 387.5 } },
        { QStringLiteral("MF1"), { 115, 115 } },
        { QStringLiteral("GS005"), { 115, 115 } },
        { QStringLiteral("GS002"), { 220, 220 } },
        { QStringLiteral("GS003"), { 220, 220 } },
        { QStringLiteral("GS006"), { 115, 115 } },
        { QStringLiteral("GS004"), { 220, 220 } },
        { QStringLiteral("GS007"), { 220, 220 } },
        { QStringLiteral("GS009"), { 200, 200 } },
        { QStringLiteral("MP2"), { 600, 305 } },
        { QStringLiteral("ZY013"), { 600, 305 } },
        { QStringLiteral("ZY015"), { 915, 458 } },
        { QStringLiteral("MD2"), { 498, 330 } },
    };
    return table.value(modelCode(model), QSizeF(300, 200));
}

bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def)
{
    def.Name = QStringLiteral("xTool");
    def.ProfilePath = def.Name;
    def.UpdatePathParts();
    def.ConnectionType = 3; // TCP
    def.Info = endpoint.address.toString();
    def.DisplayName = endpoint.properties.value(QStringLiteral("name")).toString();
    def.MirrorY = true;
    def.HomeOnStartup = false;
    const QString model = endpoint.properties.value(QStringLiteral("model")).toString();
    const QSizeF area = workAreaForModel(model);
    def.Width = float(area.width());
    def.Height = float(area.height());
    const QString code = modelCode(model);
    if (code == QLatin1String("MP2") || code == QLatin1String("ZY013")) {
        // The machines with a motorised Z axis.
        WriteJsonBool(def.Settings, QLatin1StringView("EnableZ"), true);
        WriteJsonBool(def.Settings, QLatin1StringView("RelativeZOnly"), false);
        WriteJsonDouble(def.Settings, QLatin1StringView("SupportHeight"), 17.0);
    }
    return true;
}

Profile profileV1()
{
    Probe hello;
    hello.name = QStringLiteral("hello");
    hello.mode = ProbeMode::Multicast;
    hello.targets = { { QHostAddress(QStringLiteral("224.0.1.77")), V1Port } };
    hello.localPort = V1Port;
    hello.intervalMs = 3000;
    hello.build = &buildV1Request;

    Profile p;
    p.id = QStringLiteral("xtool");
    p.displayName = QStringLiteral("xTool (V1)");
    p.probes = { hello };
    p.matchPatterns
        = { { { QStringLiteral("ip"), QStringLiteral("*") }, { QStringLiteral("name"), QStringLiteral("*") },
            { QStringLiteral("version"), QStringLiteral("*") } } };
    p.fieldMap = { { QStringLiteral("address"), QStringLiteral("ip") },
        { QStringLiteral("id"), QStringLiteral("sncode") },
        { QStringLiteral("name"), QStringLiteral("name") },
        { QStringLiteral("firmware"), QStringLiteral("version") } };
    p.toDeviceDef = &toDeviceDef;
    return p;
}

Profile profileV2()
{
    // The keys are taken now, so a profile keeps one pair for its whole life.
    const DiscoveryKeys keys = DiscoveryKeys::current();
    Probe multicast = v2Probe(QStringLiteral("deviceFind"), keys);
    multicast.mode = ProbeMode::Multicast;
    multicast.targets = { { QHostAddress(QStringLiteral("239.0.1.251")), V2PortA },
        { QHostAddress(QStringLiteral("239.0.1.252")), V2PortB } };
    multicast.ttl = 4;
    Probe usb = v2Probe(QStringLiteral("deviceFind USB"), keys);
    usb.mode = ProbeMode::PerInterface;
    usb.ports = { V2PortA, V2PortB };
    usb.addressesFor = &usbAddresses;

    Profile p;
    p.id = QStringLiteral("xtool");
    p.displayName = QStringLiteral("xTool");
    p.probes = { multicast, usb };
    const QByteArray replyKey = keys.replyKey;
    p.decodePayload = [replyKey](const QByteArray& datagram) { return decodeV2(datagram, replyKey); };
    p.matchPatterns = { { { QStringLiteral("requestId"), QStringLiteral("*") } } };
    p.fieldMap = { { QStringLiteral("token"), QStringLiteral("requestId") },
        { QStringLiteral("address"), QStringLiteral("deviceIp") },
        { QStringLiteral("id"), QStringLiteral("deviceSn") },
        { QStringLiteral("name"), QStringLiteral("deviceName") },
        { QStringLiteral("model"), QStringLiteral("deviceCode") },
        { QStringLiteral("firmware"), QStringLiteral("firmwareVersion") },
        { QStringLiteral("deviceId"), QStringLiteral("deviceId") },
        { QStringLiteral("netType"), QStringLiteral("netType") } };
    p.requireToken = true;
    p.parsePacket = &completeV2;
    p.staleAfterMs = 15000;
    p.expireAfterMs = 45000;
    p.toDeviceDef = &toDeviceDef;
    return p;
}

} // namespace Beacon::xtool
