/*
 * These tests drive the device setup code from outside: finding a protocol by name, picking a
 * device's icon, checking that G-code blocks are filled, and reading and writing device profiles
 * and probes. Most build a UserDeviceDef, change its Name or Settings, call the code again and
 * compare the outcome. Constructing a ProtocolDescriptor is all a test does to make its name known
 * to CreateProtocol and to the feature check. The feature check is given a device pointer and
 * reads that device again at each Evaluate, so a device has to outlive the evaluations made with
 * it.
 */
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/DeviceIcon.h"
#include "CoreGui/laser/DeviceProbes.h"
#include "CoreGui/laser/DeviceProfileBinding.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "core/DeviceTables.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The name has to match the descriptor's letter for letter, or CreateProtocol finds nothing. The
// settings default to an empty object, which leaves the device without a flavour, an icon or
// blocks.
UserDeviceDef customDevice(const QJsonObject& settings = {})
{
    UserDeviceDef d;
    d.Name = QStringLiteral("Custom GCode");
    d.Settings = settings;
    return d;
}

// The picture has one flat colour and PNG is lossless, so whichever pixel is read back later has
// exactly the colour that went in. That lets a test tell by colour which source an icon came from.
QString pngBase64(QColor color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Reads one pixel from the middle of the 8 by 8 pictures that pngBase64 makes.
QColor centre(const QIcon& icon)
{
    return icon.pixmap(8, 8).toImage().pixelColor(4, 4);
}

// A descriptor that records the flavour its factory is handed.
class RecordingDescriptor : public ProtocolDescriptor
{
public:
    // The factory lambda captures this while the base class is being built, before calls and last
    // are initialised. That works because it touches them only when CreateProtocol runs it later.
    // A copy of this object would still write into the original.
    RecordingDescriptor()
        : ProtocolDescriptor(QStringLiteral("Flavour Probe"), QString(), { 0 },
            [this](const std::optional<QString>& flavor) -> Protocol* {
                calls++;
                last = flavor;
                return new Protocol_GCode_Custom(0);
            })
    {
    }
    int calls = 0;
    // Empty before the first call and also after a call without a flavour, so the call counter is
    // needed to tell these two apart.
    std::optional<QString> last;
};

// A protocol that is not driven by custom G-code text.
class PlainProtocol : public Protocol
{
public:
    // Leaves IsCustomGCode as the base class answers it, which is what makes the feature check
    // refuse this protocol.
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Plain"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
};

} // namespace

TEST(DeviceProtocol, FactoryIsHandedTheFlavourAsStored)
{
    RecordingDescriptor descriptor;
    // The four rows are a missing key, an empty text, a real flavour and a value of the wrong
    // type. An empty text still counts as a flavour, while the number 5 is treated as if the key
    // were missing. Null and empty QStrings compare equal, so the second row does not tell them
    // apart.
    const struct
    {
        const char* settings;
        std::optional<QString> flavor;
    } cases[] = {
        { R"({})", std::nullopt },
        { R"({"GCodeFlavor": ""})", QString() },
        { R"({"GCodeFlavor": "marlin"})", QStringLiteral("marlin") },
        { R"({"GCodeFlavor": 5})", std::nullopt },
    };
    for (const auto& c : cases) {
        UserDeviceDef d;
        d.Name = QStringLiteral("Flavour Probe");
        d.Settings = QJsonDocument::fromJson(c.settings).object();
        std::unique_ptr<Protocol> p(CreateProtocol(&d));
        ASSERT_NE(p, nullptr) << c.settings;
        EXPECT_EQ(descriptor.last.has_value(), c.flavor.has_value()) << c.settings;
        if (c.flavor) {
            EXPECT_EQ(*descriptor.last, *c.flavor) << c.settings;
        }
    }
    // The descriptor outlives the loop, so the counter adds up: four cases with exactly one
    // factory call each.
    EXPECT_EQ(descriptor.calls, 4);
}

TEST(DeviceProtocol, NameMustMatchExactly)
{
    // A null device gives no protocol instead of being dereferenced; the cast spells out the
    // pointer type.
    EXPECT_EQ(CreateProtocol(static_cast<const UserDeviceDef*>(nullptr)), nullptr);

    UserDeviceDef d = customDevice({ { QStringLiteral("GCodeFlavor"), QStringLiteral("marlin") } });
    std::unique_ptr<Protocol> p(CreateProtocol(&d));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsCustomGCode());
    EXPECT_EQ(p->GetName(), QStringLiteral("Custom GCode"));

    // The settings stay valid throughout, so the name alone causes the refusal: other letter case,
    // a trailing space, or no name.
    for (const char* name : { "custom gcode", "Custom Gcode", "CUSTOM GCODE", "Custom GCode ", "" }) {
        d.Name = QString::fromLatin1(name);
        EXPECT_EQ(CreateProtocol(&d), nullptr) << name;
    }
}

TEST(DeviceIcon, OwnPictureThenVendorThenDescriptor)
{
    const QJsonObject vendor { { QStringLiteral("device_png"), pngBase64(Qt::blue) } };
    UserDeviceDef d = customDevice(
        { { QStringLiteral("DeviceIcon"), pngBase64(Qt::red) }, { QStringLiteral("VendorInfo"), vendor } });
    EXPECT_EQ(centre(DeviceIcon(d)), QColor(Qt::red));

    // A picture that can't be decoded must not end the search with a blank icon. It falls through
    // to the vendor's blue one, and an empty entry does the same.
    d.Settings.insert(QStringLiteral("DeviceIcon"), QStringLiteral("this is not a picture"));
    EXPECT_EQ(centre(DeviceIcon(d)), QColor(Qt::blue));
    d.Settings.insert(QStringLiteral("DeviceIcon"), QString());
    EXPECT_EQ(centre(DeviceIcon(d)), QColor(Qt::blue));

    // Now both the device's own picture and the vendor's are unusable, which leaves the descriptor
    // as the last source.
    d.Settings.insert(QStringLiteral("VendorInfo"),
        QJsonObject { { QStringLiteral("device_png"), QStringLiteral("@@@") } });
    const QIcon fromDescriptor = DeviceIcon(d);
    EXPECT_FALSE(fromDescriptor.isNull()) << "the descriptor's picture is a resource of this library";

    // Without a descriptor there is no source left, and the result is a null icon.
    d.Name = QStringLiteral("No such protocol");
    EXPECT_TRUE(DeviceIcon(d).isNull());
}

TEST(DeviceIcon, DescriptorPictureIsLoadedOncePerDescriptor)
{
    const ProtocolDescriptor* descriptor = FindProtocolDescriptor(QStringLiteral("Custom GCode"));
    ASSERT_NE(descriptor, nullptr);
    const UserDeviceDef first = customDevice();
    const UserDeviceDef second
        = customDevice({ { QStringLiteral("GCodeFlavor"), QStringLiteral("marlin") } });
    // The two devices differ in flavour but share a descriptor. QIcon copies keep their cacheKey
    // while a separately loaded icon gets a new one, so equal keys show that the picture was
    // loaded once and then shared.
    const QIcon a = DeviceIcon(first);
    const QIcon b = DeviceIcon(second);
    const QIcon c = DeviceIcon(first);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.cacheKey(), c.cacheKey());
    EXPECT_EQ(DescriptorIconCache().count(descriptor), 1);
}

TEST(GCodeFeatureCheck, RequirementsMergeWithoutDuplicates)
{
    GCodeFeatureCheck check;
    check.AddRequirement(QStringLiteral("HasVacuum"), { QStringLiteral("vacuum_on") });
    // The second call merges into the first: vacuum_on is already there, the empty name is
    // dropped, the repeat is ignored and vacuum_off is appended, giving two entries in the order
    // they first appeared.
    check.AddRequirement(QStringLiteral("HasVacuum"),
        { QStringLiteral("vacuum_on"), QString(), QStringLiteral("vacuum_on"),
            QStringLiteral("vacuum_off") });
    EXPECT_EQ(check.Requirements(QStringLiteral("HasVacuum")),
        (QStringList { QStringLiteral("vacuum_on"), QStringLiteral("vacuum_off") }));

    // An empty feature name and an empty block list both leave no key behind. HasCoolant is added
    // after HasVacuum yet listed before it, so keys come out sorted rather than in order of
    // insertion.
    check.AddRequirement(QString(), { QStringLiteral("x") });
    check.AddRequirement(QStringLiteral("HasAir"), {});
    check.AddRequirement(
        QStringLiteral("HasCoolant"), { QStringLiteral("coolant_on"), QStringLiteral("vacuum_off") });
    EXPECT_EQ(
        check.RequirementKeys(), (QStringList { QStringLiteral("HasCoolant"), QStringLiteral("HasVacuum") }));
    EXPECT_EQ(check.FeaturesRequiringBlock(QStringLiteral("vacuum_off")),
        (QStringList { QStringLiteral("HasCoolant"), QStringLiteral("HasVacuum") }));
    // Block names are matched with their letter case, and the empty name passed in earlier was not
    // stored, so it finds no feature.
    EXPECT_TRUE(check.FeaturesRequiringBlock(QStringLiteral("VACUUM_OFF")).isEmpty());
    EXPECT_TRUE(check.FeaturesRequiringBlock(QString()).isEmpty());
    EXPECT_TRUE(check.Requirements(QStringLiteral("Unknown")).isEmpty());
}

class FeatureCheck : public ::testing::Test
{
protected:
    // The fixture is rebuilt for every test, so each one starts with these two features and no
    // device set.
    void SetUp() override
    {
        check.AddRequirement(
            QStringLiteral("HasVacuum"), { QStringLiteral("vacuum_on"), QStringLiteral("vacuum_off") });
        check.AddRequirement(
            QStringLiteral("HasCoolant"), { QStringLiteral("coolant_on"), QStringLiteral("coolant_off") });
    }
    GCodeFeatureCheck check;
};

TEST_F(FeatureCheck, SwitchedOnFeatureWithAnEmptyBlockIsReported)
{
    // Grbl's defaults leave both vacuum blocks empty; the device fills one.
    const UserDeviceDef device = customDevice(
        { { QStringLiteral("GCodeFlavor"), QStringLiteral("grbl") }, { QStringLiteral("HasVacuum"), true },
            { QStringLiteral("GCodeBlocks"),
                QJsonObject { { QStringLiteral("vacuum_on"), QStringLiteral("M7") } } } });
    // Kept to prove at the end that Evaluate did not write the flavour's defaults back into the
    // device.
    const QJsonObject before = device.Settings;
    check.SetDevice(&device);
    // False because one block is missing: the device supplies vacuum_on as M7, while vacuum_off is
    // empty both in the device and in the defaults. HasCoolant is not switched on, so its two
    // blocks are not reported.
    EXPECT_FALSE(check.Evaluate());
    EXPECT_EQ(check.MissingKeys(), QStringList { QStringLiteral("HasVacuum") });
    EXPECT_EQ(check.Missing(QStringLiteral("HasVacuum")), QStringList { QStringLiteral("vacuum_off") });
    EXPECT_EQ(
        check.MissingBlockNames(QStringLiteral("HasVacuum")), QStringList { QStringLiteral("Vacuum Off") });
    EXPECT_EQ(check.Label(QStringLiteral("HasVacuum")), QStringLiteral("Has Vacuum"));
    EXPECT_EQ(check.MissingLabels(), QStringList { QStringLiteral("Has Vacuum") });
    EXPECT_EQ(check.BlockDisplayName(QStringLiteral("coolant_on")), QStringLiteral("Coolant On"));
    EXPECT_TRUE(check.BlockDisplayName(QStringLiteral("no_such_block")).isEmpty());
    EXPECT_EQ(device.Settings, before) << "evaluating leaves the device as it was";
}

TEST_F(FeatureCheck, OnlySwitchedOnFeaturesCount)
{
    // In the first row Grbl's blocks are just as empty as in the second, but no feature asks for
    // them, so the device counts as complete.
    const struct
    {
        const char* flavor;
        bool vacuum;
        bool coolant;
        bool complete;
        QStringList missingCoolant;
    } cases[] = {
        { "grbl", false, false, true, {} },
        { "grbl", false, true, false, { QStringLiteral("coolant_on"), QStringLiteral("coolant_off") } },
        { "marlin", true, true, true, {} }, // Marlin's defaults fill all four blocks
    };
    for (const auto& c : cases) {
        UserDeviceDef device = customDevice({ { QStringLiteral("GCodeFlavor"), QLatin1String(c.flavor) },
            { QStringLiteral("HasVacuum"), c.vacuum }, { QStringLiteral("HasCoolant"), c.coolant } });
        // The device is a new object in each round, so the check must be pointed at it again
        // before it evaluates.
        check.SetDevice(&device);
        EXPECT_EQ(check.Evaluate(), c.complete) << c.flavor << c.vacuum << c.coolant;
        EXPECT_EQ(check.Missing(QStringLiteral("HasCoolant")), c.missingCoolant) << c.flavor;
        // Vacuum is missing in none of the rows: it is switched off in the first two and filled by
        // defaults in the third.
        EXPECT_TRUE(check.Missing(QStringLiteral("HasVacuum")).isEmpty()) << c.flavor;
        // The label is there even when the feature is off or complete, so it does not depend on
        // something being missing.
        EXPECT_EQ(check.Label(QStringLiteral("HasCoolant")), QStringLiteral("Has Coolant"));
    }
}

TEST_F(FeatureCheck, NothingIsEvaluatedWithoutDeviceRequirementOrCustomProtocol)
{
    EXPECT_FALSE(check.Evaluate()) << "no device";

    UserDeviceDef device = customDevice({ { QStringLiteral("HasVacuum"), true } });
    check.SetDevice(&device);
    // Makes sure there is a result to clear; otherwise the empty lists checked below would prove
    // nothing.
    ASSERT_FALSE(check.Evaluate());
    ASSERT_FALSE(check.MissingKeys().isEmpty());

    // The check still points at this device, so changing its name is enough and SetDevice need not
    // be called again.
    device.Name = QStringLiteral("custom gcode");
    EXPECT_FALSE(check.Evaluate()) << "no descriptor";
    EXPECT_TRUE(check.MissingKeys().isEmpty()) << "every evaluation starts afresh";
    EXPECT_TRUE(check.Label(QStringLiteral("HasVacuum")).isEmpty());

    // Registered for the rest of this test, so that the name Plain leads to a descriptor whose
    // protocol is not custom G-code.
    ProtocolDescriptor plain(QStringLiteral("Plain"), QString(), { 0 },
        [](const std::optional<QString>&) -> Protocol* { return new PlainProtocol; });
    device.Name = QStringLiteral("Custom GCode");
    // Fills the missing list once more, so that the next evaluation has something to clear.
    ASSERT_FALSE(check.Evaluate());
    ASSERT_FALSE(check.MissingKeys().isEmpty());
    device.Name = QStringLiteral("Plain");
    EXPECT_FALSE(check.Evaluate()) << "not a custom G-code protocol";
    EXPECT_TRUE(check.MissingKeys().isEmpty());
    EXPECT_TRUE(check.BlockDisplayName(QStringLiteral("vacuum_on")).isEmpty());

    GCodeFeatureCheck empty;
    device.Name = QStringLiteral("Custom GCode");
    empty.SetDevice(&device);
    // With no requirements the answer is false although nothing is missing. A caller therefore
    // can't read false as a missing block without looking at MissingKeys too.
    EXPECT_FALSE(empty.Evaluate());
    EXPECT_TRUE(empty.MissingKeys().isEmpty());
    EXPECT_TRUE(empty.MissingLabels().isEmpty());
    EXPECT_TRUE(empty.BlockDisplayName(QStringLiteral("vacuum_on")).isEmpty());
}

TEST(DeviceNetwork, NetworkTransportIds)
{
    // Id 7 is a network transport and 8 is not, so the answer can't come from a plain range test.
    // Negative and very large ids have to give false as well.
    const struct
    {
        int type;
        bool network;
    } cases[] = {
        { ConnectionType_Serial, false },
        { 1, false },
        { ConnectionType_UDP, true },
        { ConnectionType_TCP, true },
        { ConnectionType_TCP_Relay, true },
        { ConnectionType_TCP_Packet, true },
        { ConnectionType_LibUSB, false },
        { 7, true },
        { 8, false },
        { ConnectionType_HTTP_Sync, true },
        { 10, false },
        { 11, false },
        { ConnectionType_WebApi, true },
        { ConnectionType_None, false },
        { 14, false },
        { 28, false },
        { 4108, false },
        { -1, false },
        { -2, false },
    };
    for (const auto& c : cases) {
        // The free function and the device's own method are checked against the same row, so they
        // can't drift apart.
        EXPECT_EQ(IsNetworkConnectionType(c.type), c.network) << c.type;
        UserDeviceDef d;
        d.ConnectionType = c.type;
        EXPECT_EQ(d.IsNetworkConnection(), c.network) << c.type;
    }
}

TEST(DeviceProfileBinding, ProfilesUseTheRegisteredTransportNames)
{
    // Done before the first profile is read, so that the transport names below are looked up with
    // the services in place.
    InstallDeviceProfileServices();
    const struct
    {
        const char* name;
        int type;
    } registered[]
        = { { "Serial", ConnectionType_Serial }, { "UDP", ConnectionType_UDP }, { "TCP", ConnectionType_TCP },
              { "TCP_R", ConnectionType_TCP_Relay }, { "TCP_PK", ConnectionType_TCP_Packet },
              { "LibUSB", ConnectionType_LibUSB }, { "HTTP", ConnectionType_HTTP_Sync },
              { "WebApi", ConnectionType_WebApi }, { "None", ConnectionType_None } };
    for (const auto& r : registered) {
        UserDeviceDef d;
        // Preset to a value that is not expected back, so that a FromJson which left the id alone
        // would be noticed.
        d.ConnectionType = -5;
        EXPECT_TRUE(
            DeviceProfile::FromJson(d, QJsonObject { { QStringLiteral("Type"), QLatin1String(r.name) } }))
            << r.name;
        EXPECT_EQ(d.ConnectionType, r.type) << r.name;
        QJsonObject o;
        DeviceProfile::ToJson(d, o);
        EXPECT_EQ(o.value(QStringLiteral("Type")).toString(), QLatin1String(r.name));
    }
    UserDeviceDef d = customDevice();
    // Near misses: the match is sensitive to letter case and to a trailing space, and an empty
    // name is refused too.
    for (const char* unknown : { "tcp", "usb", "USB", "serial", "Serial ", "" }) {
        d.ConnectionType = ConnectionType_TCP_Relay;
        EXPECT_FALSE(
            DeviceProfile::FromJson(d, QJsonObject { { QStringLiteral("Type"), QLatin1String(unknown) } }))
            << unknown;
        EXPECT_EQ(d.ConnectionType, ConnectionType_TCP_Relay) << unknown << ": the previous id stays";
    }

    // G-code machines take their Z travel from the project, never from the profile.
    d.ConnectionType = ConnectionType_TCP;
    // Set to a real value, so that the missing key below can't be put down to an unset depth.
    d.Depth = 30.0f;
    QJsonObject o;
    DeviceProfile::ToJson(d, o);
    EXPECT_FALSE(o.contains(QStringLiteral("Depth")));
}

TEST(DeviceProbes, DefinitionsRoundTripByName)
{
    UserDeviceDef d;
    // The list is an array in the profile but is keyed by each probe's Name in the device.
    // ProbeType 3 reads back as PT_ZBLOCK and 2 as PT_TOOL.
    DeviceProfile::FromJson(d,
        QJsonDocument::fromJson(R"({"ProbeList": [
        {"Name": "Block", "ProbeType": 3, "GoToSpeed": 25, "ZThreshold": 0.5},
        {"Name": "Tool", "ProbeType": 2, "id": "Tool:Tool"}]})")
            .object());
    const QMap<QString, cncProbeDef> probes = DeviceProbeMap(d);
    ASSERT_EQ(probes.keys(), (QStringList { QStringLiteral("Block"), QStringLiteral("Tool") }));
    EXPECT_EQ(probes.value(QStringLiteral("Block")).Type(), PT_ZBLOCK);
    EXPECT_EQ(probes.value(QStringLiteral("Block")).GoToSpeed(), 25.0f);
    EXPECT_EQ(probes.value(QStringLiteral("Tool")).Type(), PT_TOOL);

    QMap<QString, cncProbeDef> changed = probes;
    // The map key and the probe's own name must change together: the entry is taken out under the
    // old key, renamed, and inserted under what Name() now returns.
    cncProbeDef renamed = changed.take(QStringLiteral("Block"));
    renamed.SetName(QStringLiteral("Corner"));
    changed.insert(renamed.Name(), renamed);
    SetDeviceProbeMap(d, changed);
    // Block is gone, so setting the map replaces the whole list instead of merging into it.
    EXPECT_EQ(d.ProbeList.keys(), (QStringList { QStringLiteral("Corner"), QStringLiteral("Tool") }));
    const QMap<QString, cncProbeDef> back = DeviceProbeMap(d);
    EXPECT_EQ(back.value(QStringLiteral("Corner")).GoToSpeed(), 25.0f);
    // The threshold of 0.5 came from the profile, and its present flag has to survive the rename
    // and both conversions.
    EXPECT_TRUE(back.value(QStringLiteral("Corner")).ZThreshold().present);
}
