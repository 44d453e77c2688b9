/*
 * Table-driven tests for turning a received datagram into a Device, from the helpers up. Path
 * lookup, text conversion and wildcard matching on JSON values come first, then lookup of profiles
 * by key, then readDevice, which takes a profile, a packet and a table of issued tokens.
 * readDevice returns no device when it rejects a packet, and it also writes into the packet it is
 * given (json, token, tokenValid), so the table loops build a fresh packet for each row. The
 * SCOPED_TRACE calls name the failing row.
 */
#include "net/beacon/BeaconJson.h"
#include "net/beacon/PacketReader.h"
#include "net/beacon/ProfileRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Beacon;

namespace {

// The root has to be a JSON object: for an array or malformed text, object() gives an empty object
// and the lookups would find nothing.
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// The defaults matter to the tests below: the sender is the address a device gets when the
// datagram names no usable one, and receivedMs is the moment against which token expiry times are
// compared.
Packet packetFrom(const QByteArray& data, const char* sender = "10.0.0.9")
{
    Packet packet;
    packet.data = data;
    packet.sender = QHostAddress(QString::fromLatin1(sender));
    packet.receivedMs = 5000;
    return packet;
}

} // namespace

TEST(BeaconJson, PathsWalkObjectsAndArrays)
{
    // The object under "a" has an empty key. The path "a..b" therefore has three steps, "a", ""
    // and "b", and reaches 7; code that skipped empty steps would fail that row.
    const QJsonValue root
        = parse(R"({"data":{"list":[{"name":"first"},{"name":"second"}]},"a":{"":{"b":7}}})");
    const struct
    {
        const char* path;
        // Undefined means that nothing was found, which differs from a null stored in the JSON. A
        // bad index, a negative index and a step into a string all have to end there.
        QJsonValue expected;
    } rows[] = {
        { "data.list.1.name", QStringLiteral("second") },
        { "data.list.0.name", QStringLiteral("first") },
        { "data.list.x", QJsonValue(QJsonValue::Undefined) },
        { "data.list.5", QJsonValue(QJsonValue::Undefined) },
        { "data.list.-1", QJsonValue(QJsonValue::Undefined) },
        { "data.list.1.name.more", QJsonValue(QJsonValue::Undefined) },
        { "data.missing.name", QJsonValue(QJsonValue::Undefined) },
        { "a..b", 7 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(jsonAtPath(root, QString::fromLatin1(row.path)), row.expected);
    }
    // An empty path takes no step, so it returns the root itself, even when that is a plain
    // number.
    EXPECT_EQ(jsonAtPath(root, u""), root);
    EXPECT_EQ(jsonAtPath(QJsonValue(3), u""), QJsonValue(3));
}

// Whole numbers carry no decimal point, other numbers get up to 17 significant digits, and strings
// come out without quotes. The string "1" and the number 1 therefore give the same text. Null has
// a text of its own, while an undefined value gives an empty one.
TEST(BeaconJson, TextForms)
{
    const struct
    {
        QJsonValue value;
        const char* text;
    } rows[] = {
        { 3.0, "3" },
        { -42.0, "-42" },
        { 2.5, "2.5" },
        { 0.1, "0.10000000000000001" },
        { 1e20, "1e+20" },
        { true, "true" },
        { false, "false" },
        { QJsonValue(QJsonValue::Null), "null" },
        { QStringLiteral("1"), "1" },
        { QJsonArray { 1, QStringLiteral("a") }, R"([1,"a"])" },
        { QJsonObject { { QStringLiteral("k"), 1 } }, R"({"k":1})" },
        { QJsonValue(QJsonValue::Undefined), "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(jsonToText(row.value), QString::fromLatin1(row.text));
    }
}

// A pattern has to cover the whole text, ignoring case. A star may stand for nothing, a question
// mark needs exactly one character, and a backslash makes the next wildcard literal but is an
// ordinary character at the end. "abcbd" against "a*b?" needs backtracking: stopping the star at
// the first b leaves "cbd" for one question mark, so the star has to take "bc".
TEST(BeaconJson, Wildcards)
{
    const struct
    {
        const char* text;
        const char* pattern;
        bool matches;
    } rows[] = {
        { "xtool", "XTOOL", true },
        { "xtool.v1", "x*", true },
        { "xtool.v1", "xtool.*", true },
        { "creality.falcon", "xtool.*", false },
        { "", "*", true },
        { "", "?", false },
        { "a", "?", true },
        { "ab", "?", false },
        { "a*", "a\\*", true },
        { "ab", "a\\*", false },
        { "ab\\", "ab\\", true },
        { "A?", "a\\?", true },
        { "", "", true },
        { "x", "", false },
        { "abcbd", "a*b?", true },
        { "abcbde", "a*b?", false },
        { "mississippi", "*sip*", true },
        { "xtool", "xtool**", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " ~ " + row.pattern);
        EXPECT_EQ(
            wildcardMatch(QString::fromLatin1(row.text), QString::fromLatin1(row.pattern)), row.matches);
    }
}

// The order of the keys is part of what is checked. Unlike wildcard matching, lookup respects case
// and takes no partial key. The id is not unique to a key: "xtool.v1" has the id "xtool", which is
// itself no key.
TEST(BeaconRegistry, BuiltInKeysAndExactLookup)
{
    EXPECT_EQ(profileKeys(),
        (QStringList {
            QStringLiteral("xtool.v2"), QStringLiteral("xtool.v1"), QStringLiteral("creality.falcon") }));
    EXPECT_FALSE(makeProfile(QStringLiteral("XTOOL.V1")).has_value());
    EXPECT_FALSE(makeProfile(QStringLiteral("xtool")).has_value());
    const std::optional<Profile> v1 = makeProfile(QStringLiteral("xtool.v1"));
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(v1->key, QStringLiteral("xtool.v1"));
    EXPECT_EQ(v1->id, QStringLiteral("xtool"));
    for (const QString& key : profileKeys())
        EXPECT_EQ(makeProfile(key)->key, key);
}

// All entries of one map must match, but one matching map is enough. With kind "alpha" and v 2,
// the first map fails on v and the second on kind, so the packet is refused. The number 1
// satisfies the pattern "1", and a null value satisfies "*" because its path exists.
TEST(BeaconPacketReader, PatternsAcceptOnlyWhatEveryEntryOfOneMapFinds)
{
    Profile needsIp;
    needsIp.matchPatterns = { { { QStringLiteral("ip"), QStringLiteral("*") } } };
    Profile either;
    either.matchPatterns = { { { QStringLiteral("kind"), QStringLiteral("a*") },
                                 { QStringLiteral("v"), QStringLiteral("1") } },
        { { QStringLiteral("kind"), QStringLiteral("b") } } };
    Profile emptyMap;
    emptyMap.matchPatterns = { {} };
    const Profile anything;
    const struct
    {
        const char* what;
        // Held by reference, so the profiles have to be declared before the table and live as long
        // as it does.
        const Profile& profile;
        QByteArray data;
        bool accepted;
    } rows[] = {
        { "ip present", needsIp, R"({"ip":"1.2.3.4"})", true },
        { "ip null still exists", needsIp, R"({"ip":null})", true },
        { "no ip", needsIp, R"({"name":"x"})", false },
        { "first map", either, R"({"kind":"alpha","v":1})", true },
        { "first map, v off", either, R"({"kind":"alpha","v":2})", false },
        { "second map", either, R"({"kind":"B"})", true },
        { "one empty map", emptyMap, R"([1,2])", true },
        { "no patterns, plain text", anything, "hello there", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Packet packet = packetFrom(row.data);
        EXPECT_EQ(readDevice(row.profile, packet, {}).has_value(), row.accepted);
    }
    // Text that is no JSON arrives as a string value.
    Packet text = packetFrom("hello there");
    readDevice(anything, text, {});
    EXPECT_EQ(text.json, QJsonValue(QStringLiteral("hello there")));
}

TEST(BeaconPacketReader, FieldMapAddressPortAndProperties)
{
    Profile profile;
    // Each entry maps a device field to a path in the JSON. "address" and "port" fill members of
    // the device, the other names become properties, and a path that finds nothing adds no
    // property.
    profile.fieldMap = { { QStringLiteral("address"), QStringLiteral("net.ip") },
        { QStringLiteral("port"), QStringLiteral("net.port") },
        { QStringLiteral("name"), QStringLiteral("info.name") },
        { QStringLiteral("count"), QStringLiteral("info.count") },
        { QStringLiteral("missing"), QStringLiteral("info.none") } };
    const struct
    {
        const char* what;
        QByteArray data;
        const char* address;
        quint16 port;
    } rows[] = {
        { "mapped address and numeric port", R"({"net":{"ip":"192.168.0.7","port":80}})", "192.168.0.7", 80 },
        { "port as text", R"({"net":{"port":"8080"}})", "10.0.0.9", 8080 },
        { "address that does not parse", R"({"net":{"ip":"no address","port":"x"}})", "10.0.0.9", 0 },
        { "port out of range", R"({"net":{"port":70000}})", "10.0.0.9", 0 },
    };
    // An unusable address falls back to the sender and an unusable port becomes 0. The port 70000
    // exceeds the 16-bit limit of 65535 and has to give 0, not the 4464 that plain truncation
    // would leave.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Packet packet = packetFrom(row.data);
        const std::optional<Device> device = readDevice(profile, packet, {});
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->address, QHostAddress(QString::fromLatin1(row.address)));
        EXPECT_EQ(device->port, row.port);
        EXPECT_FALSE(device->properties.contains(QStringLiteral("address")));
        EXPECT_FALSE(device->properties.contains(QStringLiteral("port")));
        EXPECT_FALSE(device->properties.contains(QStringLiteral("missing")));
    }
    Packet packet = packetFrom(R"({"info":{"name":"Shop","count":3}})");
    const std::optional<Device> device = readDevice(profile, packet, {});
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->properties.value(QStringLiteral("name")), QVariant(QStringLiteral("Shop")));
    EXPECT_EQ(device->properties.value(QStringLiteral("count")).toInt(), 3);

    // The profile's last word, and a device without an address, drop it.
    profile.parsePacket
        = [](const Packet&, Device& d) { return d.properties.contains(QStringLiteral("name")); };
    // The hook runs after the field map has been applied, since it can look for the "name"
    // property. This datagram has none, so the hook returns false.
    Packet unnamed = packetFrom(R"({"net":{"port":1}})");
    EXPECT_FALSE(readDevice(profile, unnamed, {}).has_value());
    // Returning true is not enough here: the address is checked again after the hook, which has
    // just cleared it.
    profile.parsePacket = [](const Packet&, Device& d) {
        d.address = QHostAddress();
        return true;
    };
    EXPECT_FALSE(readDevice(profile, packet, {}).has_value());
}

TEST(BeaconPacketReader, TokensMustBeIssuedAndLive)
{
    Profile profile;
    profile.fieldMap = { { QStringLiteral("token"), QStringLiteral("t") } };
    profile.requireToken = true;
    // Maps each token to the last millisecond at which it is valid. Packets arrive at 5000, so 77
    // is still live in its final millisecond while 78, which ended at 4999, is not.
    const QHash<quint32, qint64> issued { { 77, 5000 }, { 78, 4999 }, { 4294967295u, 9000 } };
    const struct
    {
        const char* what;
        QByteArray data;
        bool accepted;
    } rows[] = {
        { "live number", R"({"t":77})", true },
        { "live text", R"({"t":"77"})", true },
        { "expiring this very millisecond", R"({"t":77.9})", true },
        { "expired", R"({"t":78})", false },
        { "never issued", R"({"t":79})", false },
        { "text with a sign", R"({"t":"+77"})", false },
        { "text with blanks", R"({"t":" 77"})", false },
        { "largest 32-bit value", R"({"t":4294967295})", true },
        { "not a number", R"({"t":[77]})", false },
        { "absent", R"({"x":77})", false },
    };
    // A fractional number is cut down to its whole part, so 77.9 counts as 77. Text has to consist
    // of digits alone: a sign or a blank makes it invalid even if the number behind it was issued.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Packet packet = packetFrom(row.data);
        EXPECT_EQ(readDevice(profile, packet, issued).has_value(), row.accepted);
        EXPECT_EQ(packet.tokenValid, row.accepted);
    }
    // Without requireToken the datagram passes; the token is just not valid.
    profile.requireToken = false;
    Packet packet = packetFrom(R"({"t":79})");
    EXPECT_TRUE(readDevice(profile, packet, issued).has_value());
    EXPECT_FALSE(packet.tokenValid);
    // The token itself never becomes a property.
    Packet live = packetFrom(R"({"t":77})");
    EXPECT_TRUE(readDevice(profile, live, issued)->properties.isEmpty());
    EXPECT_EQ(live.token, 77u);
}
