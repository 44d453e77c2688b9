/*
 * Checks the Preferences members that depend on the current device, the anchor, mirror and snap
 * helpers, the recent-file and font lists, and the import and pruning of device profiles. Accessor
 * tests point theApp.currentDevice at a device on the stack, so a getter or setter works on that
 * device's Settings as well as on the record. Import tests build their input as JSON with the
 * helpers below and judge it by the returned device and by DeviceList. The suite names are aliases
 * of the PreferencesTest fixture.
 */
#include "PreferencesTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Makes a device current for the length of a test.
class CurrentDevice
{
public:
    // The global pointer refers to a device owned by the test. Declare the device first: locals
    // are destroyed in reverse order, so the pointer is cleared while the device still exists.
    explicit CurrentDevice(UserDeviceDef* d) { theApp.currentDevice = d; }
    // Resets to null and not to the earlier value, so two of these must not be nested in one
    // scope.
    ~CurrentDevice() { theApp.currentDevice = nullptr; }
};

QJsonObject profileFile(std::initializer_list<QJsonObject> devices)
{
    QJsonArray list;
    for (const QJsonObject& d : devices)
        list.append(d);
    return QJsonObject { { QStringLiteral("DeviceList"), list } };
}

// An empty guid leaves the key out altogether, so the import sees a profile without an identifier
// and not one with an empty string.
QJsonObject profile(const QString& display, const QString& guid = QString())
{
    QJsonObject o { { QStringLiteral("Name"), QStringLiteral("GRBL") },
        { QStringLiteral("Type"), QStringLiteral("Serial") }, { QStringLiteral("DisplayName"), display } };
    if (!guid.isEmpty()) o.insert(QStringLiteral("GUID"), guid);
    return o;
}

QStringList displayNames(const Preferences& p)
{
    QStringList names;
    for (const UserDeviceDef* d : p.DeviceList)
        names.append(d->DisplayName);
    return names;
}

} // namespace

using DeviceAccessors = PreferencesTest;

TEST_F(DeviceAccessors, DeviceValueWinsAndIsKept)
{
    Preferences p;
    p.GridSnap = 1.0f;
    EXPECT_EQ(p.GetGridSnap(), 1.0f);

    UserDeviceDef device;
    // One value of the fitting type and one string, so that the type rule is tested apart from the
    // lookup.
    device.Settings
        = { { QStringLiteral("GridSnap"), 2.5 }, { QStringLiteral("GridShade"), QStringLiteral("12") } };
    CurrentDevice current(&device);
    // The getter also stores what it finds: after this call the record's own GridSnap has gone
    // from 1.0 to 2.5.
    EXPECT_EQ(p.GetGridSnap(), 2.5f);
    EXPECT_EQ(p.GridSnap, 2.5f);
    EXPECT_EQ(p.GetGridShade(), 224) << "a string in the device settings does not override";

    // A setter writes to both places, the record and the Settings of the current device.
    p.SetAlignH(0);
    EXPECT_EQ(p.AlignH, 0);
    EXPECT_EQ(device.Settings.value(QStringLiteral("AlignH")).toInt(), 0);
}

TEST_F(DeviceAccessors, UnitsNeverZero)
{
    Preferences p;
    p.units = 0;
    UserDeviceDef device;
    CurrentDevice current(&device);
    // The device has no Units entry, so the record's 0 is the starting point. The getter raises it
    // to 1 and writes that into the device, so calling it changes state.
    EXPECT_EQ(p.GetUnits(), 1);
    EXPECT_EQ(device.Settings.value(QStringLiteral("Units")).toInt(), 1);
}

// defaultUnits goes into the record and deviceUnits into the device's "Units" entry; expected is
// both the returned value and the one stored as "ControlUnits".
struct ControlUnitsCase
{
    int defaultUnits;
    int deviceUnits;
    int expected;
};

class ControlUnits : public PreferencesTest, public ::testing::WithParamInterface<ControlUnitsCase>
{
};

TEST_P(ControlUnits, DerivedFromTheUnits)
{
    Preferences p;
    p.units = GetParam().defaultUnits;
    UserDeviceDef device;
    device.Settings = { { QStringLiteral("Units"), GetParam().deviceUnits } };
    CurrentDevice current(&device);
    EXPECT_EQ(p.GetControlUnits(), GetParam().expected);
    EXPECT_EQ(device.Settings.value(QStringLiteral("ControlUnits")).toInt(), GetParam().expected);
}

// In these rows the result follows the record's units, with 0 raised to 1: 3 stays 3 although the
// device says 1, and 2 stays 2 although the device says 4.
INSTANTIATE_TEST_SUITE_P(Cases, ControlUnits,
    ::testing::Values(ControlUnitsCase { 3, 1, 3 }, ControlUnitsCase { 0, 2, 1 },
        ControlUnitsCase { 1, 1, 1 }, ControlUnitsCase { 2, 4, 2 }));

TEST_F(DeviceAccessors, SetControlUnitsRemembersTheSystem)
{
    Preferences p;
    UserDeviceDef device;
    CurrentDevice current(&device);
    // The value picks the key: 2 is remembered under the imperial one and 1 under the metric one,
    // while "ControlUnits" holds the latest call.
    p.SetControlUnits(2);
    EXPECT_EQ(device.Settings.value(QStringLiteral("LastControlUnits_Imperial")).toInt(), 2);
    p.SetControlUnits(1);
    EXPECT_EQ(device.Settings.value(QStringLiteral("LastControlUnits_Metric")).toInt(), 1);
    EXPECT_EQ(device.Settings.value(QStringLiteral("ControlUnits")).toInt(), 1);
}

TEST_F(DeviceAccessors, AnchorsMirrorsAndSnapping)
{
    Preferences p;
    p.AlignH = 2;
    p.AlignV = 0;
    // AlignH 2 picks the largest x and AlignV 0 the largest y of the rectangle. With mirrorX on, x
    // falls from 10 to 0 and y stays 20.
    EXPECT_EQ(p.GetAnchorPoint(QRectF(0, 0, 10, 20)), QPointF(10, 20));
    p.mirrorX = true;
    EXPECT_EQ(p.GetAnchorPoint(QRectF(0, 0, 10, 20)), QPointF(0, 20));
    int h = 0;
    int v = 1;
    p.MirrorAnchors(h, v);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 1);
    // 3 is outside the range 0 to 2 and passes through unchanged; mirroring it as 2 - h would give
    // -1.
    h = 3;
    p.MirrorAnchors(h, v);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(p.MirrorPoint(QPointF(1, 2)), QPointF(-1, 2));

    // Halves round away from zero, so -2.5 becomes -3; floor(x + 0.5) would give -2.
    QPointF pt(2.5, -2.5);
    p.GridSnap = 1.0f;
    p.SnapToGrid(pt);
    EXPECT_EQ(pt, QPointF(3, -3));
    // A grid of 0 switches snapping off, and the point keeps its fractions.
    p.GridSnap = 0.0f;
    pt = QPointF(2.4, 1.1);
    p.SnapToGrid(pt);
    EXPECT_EQ(pt, QPointF(2.4, 1.1));
}

TEST_F(DeviceAccessors, RecentEntriesAndFontOrder)
{
    Preferences p;
    EXPECT_FALSE(AddRecentPath(p.RecentFiles, QString()));
    EXPECT_TRUE(p.RecentFiles.isEmpty());
    p.RecentFiles = { QStringLiteral("/work/projects/router.qnp") };
    QString out;
    ASSERT_TRUE(p.GetRecentFileName(0, out));
    EXPECT_EQ(out, QStringLiteral("router.qnp"));
    // With one entry, 1 is the first index past the end and -1 lies before the start; both are
    // refused through the return value.
    EXPECT_FALSE(p.GetRecentFileName(1, out));
    EXPECT_FALSE(p.GetRecentFile(-1, out));

    // Given out of order; the record holds A, a, b. Names that differ in case alone remain
    // separate entries.
    p.SetFontFavorites(
        { { 2, QStringLiteral("b") }, { 0, QStringLiteral("A") }, { 1, QStringLiteral("a") } });
    ASSERT_EQ(p.FontFavorites.size(), 3);
    EXPECT_EQ(p.FontFavorites[0], (PreferenceFont { 0, QStringLiteral("A") }));
    EXPECT_EQ(p.FontFavorites[1], (PreferenceFont { 1, QStringLiteral("a") }));
    EXPECT_EQ(p.FontFavorites[2].name, QStringLiteral("b"));
}

TEST_F(DeviceAccessors, HiddenFontsMatchExactNameAndKind)
{
    Preferences p;
    // "arial" sorts before "Arial" here (lower flags), in the same run.
    p.SetFontsHidden({ { 0, QStringLiteral("arial") }, { 2, QStringLiteral("Arial") },
        { 0, QStringLiteral("Zeta") }, { 0x82, QStringLiteral("romans") } });
    // The name must match in case, and the flags must match apart from the 0x80 bit, which is
    // ignored on both sides: 0x80 finds "Zeta" stored with 0, and 2 finds "romans" stored with
    // 0x82.
    const struct
    {
        int flags;
        const char* name;
        bool hidden;
    } cases[] = {
        { 0, "arial", true },
        { 2, "Arial", true },
        { 0, "Arial", false },
        { 0, "ARIAL", false },
        { 0, "Zeta", true },
        { 2, "Zeta", false },
        { 0x80, "Zeta", true },
        { 2, "romans", true },
        { 0, "romans", false },
        { 0, "Beta", false },
        { 0, "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.IsFontHidden({ c.flags, QString::fromLatin1(c.name) }), c.hidden)
            << c.name << " " << c.flags;
}

using DeviceImport = PreferencesTest;

TEST_F(DeviceImport, DuplicateNamesAreNumbered)
{
    Preferences p;
    p.ImportDevices(
        profileFile({ profile(QStringLiteral("Router")), profile(QStringLiteral("Router (1)")) }));
    // "Router" and "Router (1)" are taken by now, so the first free number is 2. The name from the
    // file stays readable in PreviousDisplayName.
    UserDeviceDef* last = p.ImportDevices(profileFile({ profile(QStringLiteral("Router")) }));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->DisplayName, QStringLiteral("Router (2)"));
    EXPECT_EQ(last->PreviousDisplayName, QStringLiteral("Router"));

    Preferences empty;
    // Names also clash within a single import, not just with devices that were in the list before.
    empty.ImportDevices(profileFile({ profile(QStringLiteral("Mill")), profile(QStringLiteral("Mill")) }));
    EXPECT_EQ(displayNames(empty), QStringList({ QStringLiteral("Mill"), QStringLiteral("Mill (1)") }));
}

TEST_F(DeviceImport, TakenIdentifiersAreReplaced)
{
    Preferences p;
    p.ImportDevices(profileFile({ profile(QStringLiteral("A"), QStringLiteral("abcdefghij")) }));
    UserDeviceDef* second
        = p.ImportDevices(profileFile({ profile(QStringLiteral("B"), QStringLiteral("abcdefghij")) }));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(p.DeviceList.first()->GUID, QStringLiteral("abcdefghij"));
    // The device that was there first keeps its identifier and the newcomer gets a fresh one, so
    // references to the older device still hold.
    EXPECT_NE(second->GUID, QStringLiteral("abcdefghij"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(second->GUID).hasMatch());
}

TEST_F(DeviceImport, NothingToImport)
{
    Preferences p;
    EXPECT_EQ(p.ImportDevices(QJsonObject()), nullptr);
    EXPECT_EQ(p.ImportDevices(profileFile({})), nullptr);

    QFile bad(path(QStringLiteral("bad.qndev")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ not json");
    // Closing flushes the buffered bytes; without it the load could find an empty file. The same
    // goes for the good file below.
    bad.close();
    EXPECT_EQ(p.LoadDeviceProfile(bad.fileName()), nullptr);
    EXPECT_EQ(p.LoadDeviceProfile(path(QStringLiteral("missing.qndev"))), nullptr);
    // Checked before the good file is loaded, to show that the failures left no half-made entry
    // behind.
    EXPECT_TRUE(p.DeviceList.isEmpty());

    QFile good(path(QStringLiteral("good.qndev")));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(QJsonDocument(profileFile({ profile(QStringLiteral("Laser")) })).toJson());
    good.close();
    UserDeviceDef* d = p.LoadDeviceProfile(good.fileName());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DisplayName, QStringLiteral("Laser"));
}

TEST_F(DeviceImport, UniqueIdsAndNullEntries)
{
    Preferences p;
    // Tests the shape alone, ten letters or digits; the draws are not compared with one another.
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(p.NewUniqueId()).hasMatch());
    UserDeviceDef d;
    const Preferences::DevicePtrList withNull { &d, nullptr };
    // The null entry is skipped, so two pointers give one JSON profile.
    EXPECT_EQ(Preferences::DevicesToJson(withNull).size(), 1);
}

// DefaultDevice is an index, so removing an entry ahead of it must lower it: index 2 in Gone,
// GRBL, Custom GCode becomes 1. If the default itself goes, the index falls back to 0, also when
// the list ends up empty, while -1 stays -1.
TEST_F(DeviceImport, RemoveUnsupportedDevicesKeepsTheDefaultDevice)
{
    // Each row: protocol names in list order (empty: a null entry), the
    // default index before, and what is left with the default after.
    const struct
    {
        const char* name;
        QStringList protocols;
        int defaultBefore;
        QStringList kept;
        int defaultAfter;
    } rows[] = {
        { "all registered", { "GRBL", "Custom GCode" }, 1, { "GRBL", "Custom GCode" }, 1 },
        { "earlier entry removed", { "Gone", "GRBL", "Custom GCode" }, 2, { "GRBL", "Custom GCode" }, 1 },
        { "default removed", { "GRBL", "Gone", "Custom GCode" }, 1, { "GRBL", "Custom GCode" }, 0 },
        { "later entry removed", { "GRBL", "Custom GCode", "Gone" }, 0, { "GRBL", "Custom GCode" }, 0 },
        { "null entry removed", { "", "GRBL" }, 1, { "GRBL" }, 0 },
        { "no default", { "Gone", "GRBL" }, -1, { "GRBL" }, -1 },
        { "nothing left", { "Gone", "Gone" }, 1, {}, 0 },
    };
    const auto registered = [](const QString& name) { return name == u"GRBL" || name == u"Custom GCode"; };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Preferences p;
        for (const QString& protocol : row.protocols) {
            UserDeviceDef* device = nullptr;
            if (!protocol.isEmpty()) {
                device = new UserDeviceDef;
                device->Name = protocol;
            }
            p.DeviceList.append(device);
        }
        p.DefaultDevice = row.defaultBefore;
        p.RemoveUnsupportedDevices(registered);
        QStringList kept;
        // Spells out a null entry that was wrongly kept, so the comparison fails with a readable
        // list and the test does not crash.
        for (const UserDeviceDef* d : p.DeviceList)
            kept.append(d ? d->Name : QStringLiteral("null"));
        EXPECT_EQ(kept, row.kept);
        EXPECT_EQ(p.DefaultDevice, row.defaultAfter);
    }
}
