/*
 * Checks how discovery profiles turn raw datagrams into devices, and how their probes build
 * outgoing requests. A test wraps bytes in a Packet and passes it to readDevice with a profile and
 * a map of live tokens. An accepted Device is then copied into an Endpoint, from which toDeviceDef
 * fills a UserDeviceDef. Probe tests call build directly with a hand-filled ProbeContext, so
 * everything runs in memory. The encrypted profile takes its keys from theApp.preferences when it
 * is made, so tests relying on the default keys need that pointer to be null.
 */
#include "app/Preferences.h"
#include "app/SealingCrypto.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/beacon/FalconProfile.h"
#include "net/beacon/PacketReader.h"
#include "net/beacon/XToolDiscoveryKeys.h"
#include "net/beacon/XToolProfiles.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Beacon;

namespace {

// The two keys serve opposite directions: replies are encrypted with replyKey, requests with
// requestKey. Both must equal the built-in defaults, which the preferences test compares, or the
// encrypted fixtures below stop decrypting.
const QByteArray replyKey = "tuvplqezorinwadexgimhocsyrbnfkal";
const QByteArray requestKey = "glintreefglintreefglintreef-1983";

Packet packetFrom(const QByteArray& data, const char* sender = "192.168.1.40")
{
    Packet packet;
    packet.data = data;
    packet.sender = QHostAddress(QString::fromLatin1(sender));
    // A fixed receive time lets the token maps choose deadlines around it: with 1000 here, a
    // deadline of 20000 is still ahead and one of 999 has passed.
    packet.receivedMs = 1000;
    return packet;
}

// An endpoint as the engine would build it from the device.
Endpoint endpointOf(const Device& device)
{
    // Only address, port and properties are carried over, so whatever toDeviceDef needs, such as
    // the display name or the model's work area, must already be in the properties that readDevice
    // produced.
    Endpoint endpoint;
    endpoint.address = device.address;
    endpoint.port = device.port;
    endpoint.properties = device.properties;
    return endpoint;
}

// Wraps data in the reply envelope and encrypts it. The data is spliced in as raw JSON text, so
// callers can pass an object, an empty object or even an array. The defaults give a well-formed
// response; overriding method or key produces one that must be dropped.
QByteArray v2Reply(const QByteArray& data, const char* method = "response", const QByteArray& key = replyKey)
{
    return AesCbcEncrypt(
        R"({"type":"deviceFind","method":")" + QByteArray(method) + R"(","data":)" + data + "}", key);
}

// Builds an interface where only address and name vary. The remaining values are constant, so
// differing results between two such interfaces come from those two arguments.
InterfaceInfo interfaceAt(const char* address, const char* name = "eth0")
{
    InterfaceInfo info;
    info.index = 3;
    info.name = QString::fromLatin1(name);
    info.address = QHostAddress(QString::fromLatin1(address));
    info.prefixLength = 24;
    info.canMulticast = true;
    return info;
}

} // namespace

TEST(FalconProfile, AnnouncementsBecomeCustomGCodeDevices)
{
    const Profile profile = falcon::profile();
    EXPECT_EQ(profile.listenPorts, QList<quint16> { 12345 });
    // This profile is purely passive: it sends no probe and depends on announcements arriving at
    // its listen port.
    EXPECT_TRUE(profile.probes.isEmpty());
    const struct
    {
        const char* what;
        QByteArray data;
        bool accepted;
        // The model key is matched exactly, including case. A key without a match is still
        // accepted: its text goes in parentheses after the generic name and the work area falls
        // back to 400 by 300. For rejected rows this field and those after it are never read.
        const char* name;
        float width;
        float height;
        int networkPort;
    } rows[] = {
        { "T1, version as a number", R"({"version":1,"devName":"cv_laser_60","ip":"x","port":80})", true,
            "Creality Falcon T1", 175, 175, 80 },
        { "T1, version as text", R"({"version":"1","devName":"cv_laser_60","ip":"1.2.3.4","port":80})", true,
            "Creality Falcon T1", 175, 175, 80 },
        { "A1 Pro", R"({"version":1,"devName":"cv_laser_40pro","ip":"","port":8080})", true,
            "Creality Falcon A1 Pro", 358, 268, 8080 },
        { "key in other case", R"({"version":1,"devName":"CV_LASER_60","ip":"","port":80})", true,
            "Creality Falcon (CV_LASER_60)", 400, 300, 80 },
        { "empty key", R"({"version":1,"devName":"","ip":"","port":80})", true, "Creality Falcon ()", 400,
            300, 80 },
        { "port that is no number", R"({"version":1,"devName":"cv_laser_60","ip":"","port":"eighty"})", true,
            "Creality Falcon T1", 175, 175, 0 },
        { "version 2", R"({"version":2,"devName":"cv_laser_60","ip":"","port":80})", false, "", 0, 0, 0 },
        { "version 1.5", R"({"version":1.5,"devName":"cv_laser_60","ip":"","port":80})", false, "", 0, 0, 0 },
        { "no ip", R"({"version":1,"devName":"cv_laser_60","port":80})", false, "", 0, 0, 0 },
        { "no port", R"({"version":1,"devName":"cv_laser_60","ip":""})", false, "", 0, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Packet packet = packetFrom(row.data);
        // The live token map is empty because announcements are unsolicited and carry no token to
        // match.
        const std::optional<Device> device = readDevice(profile, packet, {});
        ASSERT_EQ(device.has_value(), row.accepted);
        if (!device) continue;
        // "ip" is required but the machine is where the announcement came from.
        EXPECT_EQ(device->address, packet.sender);
        EXPECT_EQ(device->properties.value(QStringLiteral("name")).toString(), QString::fromLatin1(row.name));

        UserDeviceDef def;
        ASSERT_TRUE(profile.toDeviceDef(endpointOf(*device), def));
        EXPECT_EQ(def.Name, QStringLiteral("Custom GCode"));
        EXPECT_EQ(def.ProfilePath, QStringLiteral("Custom GCode"));
        EXPECT_EQ(def.ProfileVendor, QStringLiteral("Custom GCode"));
        EXPECT_EQ(def.ConnectionType, 3);
        EXPECT_EQ(def.Info, QStringLiteral("192.168.1.40"));
        EXPECT_EQ(def.DisplayName, QString::fromLatin1(row.name));
        EXPECT_FALSE(def.HomeOnStartup);
        EXPECT_EQ(def.Width, row.width);
        EXPECT_EQ(def.Height, row.height);
        EXPECT_EQ(
            def.Settings.value(QStringLiteral("GCodeFlavor")).toString(), QStringLiteral("creality_falcon"));
        // The fallback of -1 separates a missing or non-integer setting from a stored 0. The row
        // whose port is the text "eighty" expects a real 0, so a setting left out would fail here.
        EXPECT_EQ(def.Settings.value(QStringLiteral("NetworkPort")).toInt(-1), row.networkPort);
    }
}

TEST(XToolV1Profile, RequestCarriesTheInterfaceAddress)
{
    const Profile profile = xtool::profileV1();
    ASSERT_EQ(profile.probes.size(), 1);
    const Probe& probe = profile.probes.first();
    EXPECT_EQ(probe.localPort, 20000);
    EXPECT_EQ(probe.intervalMs, 3000);
    ASSERT_EQ(probe.targets.size(), 1);
    EXPECT_EQ(probe.targets.first().address, QHostAddress(QStringLiteral("224.0.1.77")));

    ProbeContext context;
    // The request must name the address to answer to, so with no interface in the context build
    // returns an empty array instead of a request with a blank address.
    EXPECT_TRUE(probe.build(context).isEmpty()) << "nothing without an interface";

    const InterfaceInfo first = interfaceAt("10.0.0.5");
    const InterfaceInfo second = interfaceAt("192.168.7.2", "wlan0");
    context.interface = &first;
    // The request id is the wall clock in milliseconds. Reading the clock before and after both
    // builds gives bounds for the id without needing its exact value.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QByteArray a = probe.build(context);
    // Swapping the interface in the same context must change the address in the next request,
    // which shows that build reads it on every call.
    context.interface = &second;
    const QByteArray b = probe.build(context);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QByteArray prefix = R"({"ip":"10.0.0.5","port":20000,"requestId":)";
    ASSERT_TRUE(a.startsWith(prefix)) << a.constData();
    ASSERT_TRUE(a.endsWith('}'));
    bool ok = false;
    // The id is the last field, so what lies between the prefix and the closing brace is its
    // digits; the extra 1 subtracted drops that brace. toLongLong rejects a form like 1.7e+12, so
    // ok also catches a number written as a floating-point value.
    const qint64 id = a.mid(prefix.size(), a.size() - prefix.size() - 1).toLongLong(&ok);
    EXPECT_TRUE(ok) << "an integer without exponent";
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);
    EXPECT_TRUE(b.startsWith(R"({"ip":"192.168.7.2","port":20000,"requestId":)")) << b.constData();
}

TEST(XToolV1Profile, RepliesGiveTheReportedAddressWhenItParses)
{
    const Profile profile = xtool::profileV1();
    const struct
    {
        const char* what;
        QByteArray data;
        bool accepted;
        // The first row expects the address ending in 77 from the reply, the second the packet
        // sender's address ending in 40, because "garbage" cannot be parsed. A bad address
        // therefore does not cost the device, but a missing version does.
        const char* address;
    } rows[] = {
        { "address in the reply", R"({"ip":"192.168.1.77","name":"D1","version":"40.3","sncode":"SN1"})",
            true, "192.168.1.77" },
        { "address that does not parse", R"({"ip":"garbage","name":"D1","version":"40.3"})", true,
            "192.168.1.40" },
        { "no version", R"({"ip":"192.168.1.77","name":"D1"})", false, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Packet packet = packetFrom(row.data);
        const std::optional<Device> device = readDevice(profile, packet, {});
        ASSERT_EQ(device.has_value(), row.accepted);
        if (!device) continue;
        EXPECT_EQ(device->address, QHostAddress(QString::fromLatin1(row.address)));
        EXPECT_EQ(device->properties.value(QStringLiteral("name")).toString(), QStringLiteral("D1"));
        EXPECT_EQ(device->properties.value(QStringLiteral("firmware")).toString(), QStringLiteral("40.3"));
        // V1 has no model code, so its machines get the default work area.
        UserDeviceDef def;
        ASSERT_TRUE(profile.toDeviceDef(endpointOf(*device), def));
        EXPECT_EQ(def.Width, 300.0f);
        EXPECT_EQ(def.Height, 200.0f);
        EXPECT_EQ(def.Name, QStringLiteral("xTool"));
    }
}

TEST(XToolV2Profile, RequestIsByteExactAndFreshlyEncrypted)
{
    // The token is above 2147483647, the largest signed 32-bit value, so this fails if it is ever
    // formatted as signed: it would come out as -294967295. Comparing bytes also fixes the field
    // order and spacing.
    EXPECT_EQ(xtool::v2RequestText(4000000001u, replyKey),
        QByteArray(
            R"({"type":"deviceFind","method":"request","data":{"version":"1.0","clientType":"atomnClient",)"
            R"("requestId":4000000001,"key":"tuvplqezorinwadexgimhocsyrbnfkal"}})"));

    const Profile profile = xtool::profileV2();
    ASSERT_EQ(profile.probes.size(), 2);
    for (const Probe& probe : profile.probes) {
        SCOPED_TRACE(probe.name.toStdString());
        // One token covers a whole cycle, so the three sends at 0, 150 and 375 ms carry the same
        // id and a reply to any of them matches.
        EXPECT_EQ(probe.tokenMode, TokenMode::PerCycle);
        EXPECT_EQ(probe.sendOffsetsMs, (QList<int> { 0, 150, 375 }));
        EXPECT_EQ(probe.intervalMs, 5000);
        EXPECT_EQ(probe.localPort, 0);
        ProbeContext context;
        context.token = 31337;
        context.hasToken = true;
        const QByteArray first = probe.build(context);
        // A later send index must leave the plaintext unchanged; both datagrams are decrypted
        // below and compared with the same text.
        context.sendIndex = 1;
        const QByteArray second = probe.build(context);
        // The first 16 bytes, one AES block, hold the IV. If it were reused, equal plaintext under
        // the same key would give identical datagrams.
        EXPECT_NE(first.left(16), second.left(16)) << "a fresh IV for every datagram";
        EXPECT_EQ(AesCbcDecrypt(first, requestKey), xtool::v2RequestText(31337, replyKey));
        EXPECT_EQ(AesCbcDecrypt(second, requestKey), xtool::v2RequestText(31337, replyKey));
    }
    // The order of the probes matters to callers that index them: the preferences test also takes
    // probes[0] as the general request.
    EXPECT_EQ(profile.probes[0].name, QStringLiteral("deviceFind"));
    EXPECT_EQ(profile.probes[0].ttl, 4);
    EXPECT_EQ(profile.probes[1].name, QStringLiteral("deviceFind USB"));
    EXPECT_EQ(profile.probes[1].mode, ProbeMode::PerInterface);
    EXPECT_EQ(profile.probes[1].ports, (QList<quint16> { 25353, 25354 }));
}

TEST(XToolV2Profile, OnlyLiveEncryptedResponsesBecomeDevices)
{
    const Profile profile = xtool::profileV2();
    // Maps each issued token to its deadline in milliseconds. With packets received at 1000, token
    // 555 is live, 556 expired one millisecond earlier, and 557 is absent as if never issued.
    const QHash<quint32, qint64> live { { 555, 20000 }, { 556, 999 } };
    // These facts are optional: the row with the token as text leaves them out and is still
    // accepted.
    const QByteArray facts
        = R"("deviceSn":"SN9","deviceName":"Bench","deviceCode":"MD2","firmwareVersion":"1.2")";
    const struct
    {
        const char* what;
        QByteArray datagram;
        const char* address; // empty: dropped
    } rows[] = {
        { "device address", v2Reply(R"({"requestId":555,"deviceIp":"192.168.0.51",)" + facts + "}"),
            "192.168.0.51" },
        { "ip without deviceIp", v2Reply(R"({"requestId":555,"ip":"192.168.0.50",)" + facts + "}"),
            "192.168.0.50" },
        { "token as text", v2Reply(R"({"requestId":"555","ip":"192.168.0.50"})"), "192.168.0.50" },
        { "neither address", v2Reply(R"({"requestId":555,)" + facts + "}"), "" },
        { "ip that does not parse", v2Reply(R"({"requestId":555,"ip":"here"})"), "" },
        { "a request, not a response", v2Reply(R"({"requestId":555,"ip":"192.168.0.50"})", "request"), "" },
        { "our own request", AesCbcEncrypt(xtool::v2RequestText(555, replyKey), requestKey), "" },
        { "another key", v2Reply(R"({"requestId":555,"ip":"192.168.0.50"})", "response", "other key"), "" },
        { "expired token", v2Reply(R"({"requestId":556,"ip":"192.168.0.50"})"), "" },
        { "token never issued", v2Reply(R"({"requestId":557,"ip":"192.168.0.50"})"), "" },
        { "empty data", v2Reply("{}"), "" },
        { "data not an object", v2Reply("[1]"), "" },
        { "not encrypted", R"({"type":"deviceFind","method":"response","data":{"requestId":555}})", "" },
        { "misaligned", v2Reply(R"({"requestId":555,"ip":"192.168.0.50"})").chopped(3), "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The sender matches no expected address, so falling back to it would be noticed. Unlike
        // the V1 profile, this one drops a reply that has no usable address of its own.
        Packet packet = packetFrom(row.datagram, "10.9.9.9");
        const std::optional<Device> device = readDevice(profile, packet, live);
        // Compares the first character with the terminator, so an empty expected address means the
        // row must be dropped.
        ASSERT_EQ(device.has_value(), *row.address != 0);
        if (device) {
            EXPECT_EQ(device->address, QHostAddress(QString::fromLatin1(row.address)));
        }
    }
    // decryptReply returns the inner data object, not the envelope, which is why deviceSn is found
    // at its top level below.
    EXPECT_TRUE(xtool::decryptReply(v2Reply("{}")).isEmpty());
    EXPECT_EQ(
        xtool::decryptReply(v2Reply(R"({"deviceSn":"S"})")).value(QStringLiteral("deviceSn")).toString(),
        QStringLiteral("S"));
}

TEST(XToolV2Profile, NamesAndWorkAreas)
{
    const Profile profile = xtool::profileV2();
    const QHash<quint32, qint64> live { { 9, 5000 } };
    const struct
    {
        // The code selects the work area by exact case: "ZY013-CLASS4-EU" gives 600 by 305, while
        // "zy013" matches nothing and gets the default 300 by 200. The code also serves as the
        // name when deviceName is empty.
        const char* code;
        const char* deviceName;
        const char* name;
        float width;
        float height;
        bool z;
    } rows[] = {
        { "MDP2", "", "MDP2", 410.2f, 387.5f, false },
        { "MD2", "Bench", "Bench", 498, 330, false },
        { "ZY013-CLASS4-EU", "", "ZY013-CLASS4-EU", 600, 305, true },
        { "MP2", "P2", "P2", 600, 305, true },
        { "zy013", "", "zy013", 300, 200, false },
        { "ZY015", "", "ZY015", 915, 458, false },
        { "GS009-CLASS", "", "GS009-CLASS", 200, 200, false },
        { "Unknown", "", "Unknown", 300, 200, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // The strings are joined into JSON without escaping, so a row's code or name must not
        // contain quotes or backslashes.
        Packet packet = packetFrom(v2Reply(QByteArray(R"({"requestId":9,"ip":"192.168.0.50","deviceName":")")
            + row.deviceName + R"(","deviceCode":")" + row.code + R"("})"));
        const std::optional<Device> device = readDevice(profile, packet, live);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->properties.value(QStringLiteral("name")).toString(), QString::fromLatin1(row.name));

        UserDeviceDef def;
        ASSERT_TRUE(profile.toDeviceDef(endpointOf(*device), def));
        EXPECT_EQ(def.Name, QStringLiteral("xTool"));
        EXPECT_EQ(def.ProfileVendor, QStringLiteral("xTool"));
        EXPECT_EQ(def.ConnectionType, 3);
        EXPECT_EQ(def.Info, QStringLiteral("192.168.0.50"));
        EXPECT_EQ(def.DisplayName, QString::fromLatin1(row.name));
        EXPECT_TRUE(def.MirrorY);
        EXPECT_FALSE(def.HomeOnStartup);
        EXPECT_FLOAT_EQ(def.Width, row.width);
        EXPECT_FLOAT_EQ(def.Height, row.height);
        // For models without Z the key must be absent, not merely false, so contains is checked
        // before any value.
        EXPECT_EQ(def.Settings.contains(QStringLiteral("EnableZ")), row.z);
        if (row.z) {
            EXPECT_TRUE(def.Settings.value(QStringLiteral("EnableZ")).toBool());
            // The fallback is true, so a missing RelativeZOnly fails here; the setting has to be
            // stored explicitly as false.
            EXPECT_FALSE(def.Settings.value(QStringLiteral("RelativeZOnly")).toBool(true));
            EXPECT_EQ(def.Settings.value(QStringLiteral("SupportHeight")).toDouble(), 17.0);
        } else {
            EXPECT_FALSE(def.Settings.contains(QStringLiteral("SupportHeight")));
        }
    }
}

TEST(XToolV2Profile, UsbProbeAddressesByInterface)
{
    const QHostAddress toward3(QStringLiteral("172.25.3.1"));
    const QHostAddress toward4(QStringLiteral("172.25.4.1"));
    const struct
    {
        const char* interface;
        // Order is part of the result: the address on the interface's own subnet comes first, then
        // the other. An interface on neither subnet gets an empty list, even when it shares the
        // first two octets, as the one with 5 in the third does.
        QList<QHostAddress> addresses;
    } rows[] = {
        { "172.25.4.7", { toward4, toward3 } },
        { "172.25.3.200", { toward3, toward4 } },
        { "172.25.5.7", {} },
        { "192.168.1.7", {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.interface);
        EXPECT_EQ(xtool::usbAddresses(interfaceAt(row.interface)), row.addresses);
    }
}

TEST(XToolV2Profile, KeysComeFromThePreferences)
{
    const xtool::DiscoveryKeys defaults = xtool::DiscoveryKeys::defaults();
    EXPECT_EQ(defaults.replyKey, replyKey);
    EXPECT_EQ(defaults.requestKey, requestKey);
    // The defaults are only expected while no preferences are installed, so a pointer left behind
    // by another test would make the next check meaningless.
    ASSERT_EQ(theApp.preferences, nullptr);
    EXPECT_EQ(xtool::DiscoveryKeys::current().replyKey, replyKey);

    // A stored key with a quote still makes a well-formed request, and a
    // profile made afterwards uses the new pair both ways.
    Preferences prefs;
    prefs.XToolDiscoveryReplyKey = QStringLiteral("re\"ply");
    prefs.XToolDiscoveryRequestKey = QStringLiteral("request");
    theApp.preferences = &prefs;
    // The profile is made while both custom keys are set. The request key is cleared right after,
    // yet the probe below still encrypts with "request", so a profile keeps the keys it was made
    // with, while current() reads the preferences anew.
    const Profile profile = xtool::profileV2();
    // An emptied key is its default again.
    prefs.XToolDiscoveryRequestKey.clear();
    const xtool::DiscoveryKeys emptied = xtool::DiscoveryKeys::current();
    // prefs is a local, so the global pointer must be reset before it goes out of scope. Doing it
    // ahead of the checks also means the rest relies on the profile's own keys.
    theApp.preferences = nullptr;
    EXPECT_EQ(emptied.requestKey, requestKey);
    EXPECT_EQ(emptied.replyKey, QByteArray("re\"ply"));

    ProbeContext context;
    context.token = 12;
    // An unescaped quote in the key would make the text invalid JSON, fromJson would return a null
    // document, and the key read below would be empty instead of the stored one.
    const QJsonDocument request
        = QJsonDocument::fromJson(AesCbcDecrypt(profile.probes[0].build(context), "request"));
    EXPECT_EQ(
        request.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("key")).toString(),
        QStringLiteral("re\"ply"));
    Packet packet = packetFrom(v2Reply(R"({"requestId":12,"ip":"192.168.0.50"})", "response", "re\"ply"));
    EXPECT_TRUE(readDevice(profile, packet, { { 12, 5000 } }).has_value());
    // The same reply under the default key is now refused, so a stored key replaces the default
    // instead of being tried alongside it.
    Packet underDefault = packetFrom(v2Reply(R"({"requestId":12,"ip":"192.168.0.50"})"));
    EXPECT_FALSE(readDevice(profile, underDefault, { { 12, 5000 } }).has_value());
}
