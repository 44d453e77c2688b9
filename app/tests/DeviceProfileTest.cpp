/*
 * Checks how a device record is read from and written to JSON, alone and as part of preferences
 * and profile files. A table of read cases starts from a prepared record, applies
 * DeviceProfile::FromJson and checks which members changed, kept their value or took a fallback.
 * The write tests use ToJson through written(), and the round trips compare whole records built by
 * distinctDevice(). Further tests follow secrets, which are plain in the record and protected in
 * JSON, and the REST access that is dropped when a profile is imported. Some tests set shared
 * pointers or services in the process.
 */
#include "PreferencesTestSupport.h"

#include "app/DeviceProfile.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>

namespace {

// Broken JSON is reported as a test failure, but the function still returns, with an empty object.
// An ASSERT cannot be used in a function that returns a value.
QJsonObject parse(const char* json)
{
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray(json), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return o;
}

// Takes the record by value because ToJson may fill in an empty ProfilePath; the caller's record
// stays as it was. A test that wants to see that change calls ToJson directly.
QJsonObject written(UserDeviceDef device)
{
    QJsonObject o;
    EXPECT_TRUE(DeviceProfile::ToJson(device, o));
    return o;
}

// The probe type is the same for all, so probes differ by name and speed. Two calls with equal
// arguments compare equal, which the checks on untouched probes use.
QJsonObject probe(const char* name, double speed)
{
    return { { QStringLiteral("Name"), QLatin1String(name) }, { QStringLiteral("ProbeType"), 3 },
        { QStringLiteral("GoToSpeed"), speed } };
}

// A record whose every stored member differs from its default.
UserDeviceDef distinctDevice()
{
    UserDeviceDef d;
    // Neither key is one that the reader moves out of the settings, so the map returns unchanged
    // from a round trip.
    d.Settings = { { QStringLiteral("GCodeFlavor"), QStringLiteral("grblhal") },
        { QStringLiteral("HasVacuum"), true } };
    d.Name = QStringLiteral("Custom GCode");
    // The number that the transport name "TCP" reads as; "Serial" is 0, the default, and would not
    // show a lost member.
    d.ConnectionType = 3;
    d.Info = QStringLiteral("10.0.0.7");
    d.ProfilePath = QStringLiteral("Maker/Model 2");
    d.ProfileVendor = QStringLiteral("Maker");
    d.ProfileModel = QStringLiteral("Model 2");
    d.DisplayName = QStringLiteral("Shop router");
    d.GUID = QStringLiteral("a1B2c3D4e5");
    // Ten letters and digits, a form that loading preferences leaves in place. Anything else would
    // be replaced and break the comparison of whole records.
    d.Width = 812.5f;
    d.Height = 610.25f;
    d.HomeOnStartup = true;
    d.EnableProcessOffset = true;
    d.EnableLaser2Offset = true;
    d.ProcessOffsetX = 1.5f;
    d.ProcessOffsetY = -2.25f;
    d.Laser2OffsetX = 3.125f;
    d.Laser2OffsetY = -4.5f;
    d.LastCamera = QStringLiteral("cam-1");
    d.LastCameraName = QStringLiteral("Overhead");
    d.LastDevLibraryPath = QStringLiteral("/nonexistent-qm/router.tools");
    d.LastMachineExportPath = QStringLiteral("/nonexistent-qm/out");
    d.LastMachineExportFormat = QStringLiteral("nc");
    d.OperationsLibraries
        = { QStringLiteral("/nonexistent-qm/a.qnops"), QStringLiteral("/nonexistent-qm/b.qnops") };
    d.ReverseIntervalCompensation = true;
    // The first value is the speed and the second the line shift. The two tables differ in length,
    // so mixing them up would show.
    d.ReverseIntervals = { { 100.0f, 0.25f, 0.5f }, { 200.0f, 0.5f, 0.75f } };
    d.ReverseIntervals2 = { { 50.0f, 0.125f, 0.0f } };
    // The first flag is IncludeZ. The two entries have opposite flags, so swapped flags would not
    // pass.
    d.UserCoords = { { QStringLiteral("Park"), 1.0f, 2.0f, 3.0f, true, false },
        { QStringLiteral("Corner"), -1.0f, 0.5f, 0.0f, false, true } };
    d.Macros = { { QStringLiteral("Spindle"), QStringLiteral("M3 S12000"), QStringLiteral("Ctrl+1") },
        { QStringLiteral("Park"), QStringLiteral("G53 G0 Z0"), QString() } };
    d.CustomErrorCodes = { { QStringLiteral("9"), QStringLiteral("Locked") } };
    d.CustomAlarmCodes = { { QStringLiteral("1"), QStringLiteral("Hard limit") } };
    d.Checklist = QStringLiteral("Clamps tight?");
    d.MoveJogSpeed = 20.5f;
    d.MoveJogZSpeed = 5.5f;
    d.MoveJogDistance = 1.0f;
    d.MoveJogZDistance = 0.5f;
    d.ToolPower = 75.0f;
    d.MoveJogFromOrigin = false;
    d.JogContinuous = true;
    d.PositionTimerEnable = false;
    d.RestPendantEnabled = true;
    d.RestPendantPort = 20123;
    // The time is in whole seconds and in UTC, so it can be compared after a trip through ISO
    // text. The secret's wording is distinctive, so that it can be searched for in saved bytes.
    d.RestPendantAuths = { { QStringLiteral("pendant-plain-secret"), QStringLiteral("Pendant"),
        QDateTime::fromString(QStringLiteral("2026-03-04T05:06:08Z"), Qt::ISODate),
        RestAppAuth::PendantCapabilities(), QString() } };
    d.RestAppApiEnabled = true;
    d.RestAppApiPort = 20001;
    RestAppAuth auth;
    auth.secret = QStringLiteral("app-plain-secret");
    auth.appName = QStringLiteral("Phone");
    auth.authorizedAt = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate);
    auth.capabilities = { QStringLiteral("state"), QStringLiteral("control") };
    d.RestAppApiAuths = { auth };
    d.ProbeList
        = { { QStringLiteral("Touch"), probe("Touch", 30) }, { QStringLiteral("Tool"), probe("Tool", 20) } };
    d.XYOrigin = 1;
    d.XDir = -1;
    d.YDir = 2;
    d.ZDir = -1;
    // A key the reader does not know. It is kept here and written back at the top level, so
    // profiles from a newer program lose nothing.
    d.OtherKeys = { { QStringLiteral("FutureKey"), QJsonArray { 1, QStringLiteral("x") } } };
    return d;
}

// One reading test: before prepares the record, json is applied on top, accepted is the result
// expected from FromJson, and check looks at the record, also when reading was refused.
struct ReadCase
{
    const char* name;
    const char* json;
    std::function<void(UserDeviceDef&)> before; // may be null
    bool accepted;
    std::function<void(const UserDeviceDef&)> check;
};

// GoogleTest finds this by argument type and prints the case name on failure, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Many cases set a member to a value that is neither the default nor the fallback. That is what
// tells "kept", "reset" and "replaced" apart, so a new case should do the same for members whose
// old value matters.
const ReadCase readCases[] = {
    { "minimal profile takes the fallbacks", R"({"Name": "Custom GCode", "Type": "Serial"})", nullptr, true,
        [](const UserDeviceDef& d) {
            // The missing display name is put together from name and transport; the missing
            // profile path takes the name, and the vendor in turn comes from that path.
            EXPECT_EQ(d.DisplayName, QStringLiteral("Custom GCode - Serial"));
            EXPECT_EQ(d.ProfilePath, QStringLiteral("Custom GCode"));
            EXPECT_EQ(d.ProfileVendor, QStringLiteral("Custom GCode"));
            EXPECT_TRUE(d.ProfileModel.isEmpty());
            // These are the reader's fallbacks, not the record's defaults: a new record has a
            // width of 0.
            EXPECT_EQ(d.Width, 300.0f);
            EXPECT_EQ(d.Height, 200.0f);
            EXPECT_EQ(d.ProcessOffsetX, 0.0f);
            EXPECT_EQ(d.Laser2OffsetY, 0.0f);
            EXPECT_EQ(d.ConnectionType, 0);
            EXPECT_TRUE(d.Macros.isEmpty());
        } },
    { "unregistered transport reads everything but fails",
        R"({"Name": "Custom GCode", "Type": "Bluetooth", "Width": 640, "GUID": "abc", "MoveJogSpeed": 7})",
        nullptr, false,
        [](const UserDeviceDef& d) {
            // The transport name is used as text even though it is not registered. The false
            // result does not undo what was read, so a caller has to look at the result before
            // using the record.
            EXPECT_EQ(d.DisplayName, QStringLiteral("Custom GCode - Bluetooth"));
            EXPECT_EQ(d.Width, 640.0f);
            EXPECT_EQ(d.Height, 200.0f);
            EXPECT_EQ(d.GUID, QStringLiteral("abc"));
            EXPECT_EQ(d.MoveJogSpeed, 7.0f);
        } },
    { "missing transport fails and names no type", R"({"Name": "Custom GCode", "DisplayName": 5})", nullptr,
        false, [](const UserDeviceDef& d) { EXPECT_EQ(d.DisplayName, QStringLiteral("Custom GCode")); } },
    { "mirror flags and the Z origin are never taken",
        R"({"Type": "TCP", "MirrorX": true, "MirrorY": true, "ZOrigin": 5, "XYOrigin": 2.9, "XDir": -1})",
        [](UserDeviceDef& d) { d.ZOrigin = 4; }, true,
        [](const UserDeviceDef& d) {
            // Z origin was 4 beforehand and is 0 now, so reading resets it and does not just skip
            // the 5 in the profile. XYOrigin 2.9 loses its fraction and becomes 2.
            EXPECT_FALSE(d.MirrorX);
            EXPECT_FALSE(d.MirrorY);
            EXPECT_EQ(d.ZOrigin, 0);
            EXPECT_EQ(d.XYOrigin, 2);
            EXPECT_EQ(d.XDir, -1);
            EXPECT_EQ(d.ConnectionType, 3);
        } },
    { "three-part path gives vendor and model",
        R"({"Type": "Serial", "Name": "Custom GCode", "ProfilePath": "Maker/Model X/extra"})", nullptr, true,
        [](const UserDeviceDef& d) {
            // The first two parts are used, and anything after the second slash is ignored.
            EXPECT_EQ(d.ProfileVendor, QStringLiteral("Maker"));
            EXPECT_EQ(d.ProfileModel, QStringLiteral("Model X"));
        } },
    { "path without a slash keeps the model", R"({"Type": "Serial", "ProfilePath": "Maker"})",
        [](UserDeviceDef& d) { d.ProfileModel = QStringLiteral("Old"); }, true,
        [](const UserDeviceDef& d) {
            // With a single part there is no model to take, so the earlier one stays. The vendor
            // is replaced all the same.
            EXPECT_EQ(d.ProfileVendor, QStringLiteral("Maker"));
            EXPECT_EQ(d.ProfileModel, QStringLiteral("Old"));
        } },
    { "wrong JSON types keep the member or take the fallback",
        R"({"Type": "Serial", "Width": "wide", "HomeOnStartup": 1, "MoveJogSpeed": "fast", "ProcessOffsetX": true,
          "RestPendantPort": "80", "Info": 7})",
        [](UserDeviceDef& d) {
            // Set to non-default values so that the two treatments of a wrong type can be told
            // apart below.
            d.HomeOnStartup = true;
            d.ProcessOffsetX = 9.0f;
            d.RestPendantPort = 1234;
            d.Info = QStringLiteral("host");
        },
        true,
        [](const UserDeviceDef& d) {
            // Width, jog speed and the process offset take their fallbacks, so the 9 is lost. The
            // start-up flag, the pendant port and the host text keep what they had; the number 1
            // does not count as true.
            EXPECT_EQ(d.Width, 300.0f);
            EXPECT_TRUE(d.HomeOnStartup);
            EXPECT_FLOAT_EQ(d.MoveJogSpeed, 13.333333f);
            EXPECT_EQ(d.ProcessOffsetX, 0.0f);
            EXPECT_EQ(d.RestPendantPort, 1234);
            EXPECT_EQ(d.Info, QStringLiteral("host"));
        } },
    { "macros as an object come from the legacy settings keys, which go",
        R"({"Type": "Serial", "Macros": {"Label": "x"}, "Settings": {"Macro0_Label": "Home", "Macro0_Content": "$H",
          "Macro1_Label": "", "Macro1_Content": "", "Macro2_Label": 5, "Macro2_Content": "G0 X0", "Macro6_Label": "Far",
          "Keep": 1}})",
        nullptr, true,
        [](const UserDeviceDef& d) {
            // Macro0 is taken whole. Macro1 has neither label nor content and is dropped. Macro2
            // has a number as label, which reads as empty, but its content is enough to keep it.
            ASSERT_EQ(d.Macros.size(), 2);
            EXPECT_EQ(d.Macros[0], (DeviceMacro { QStringLiteral("Home"), QStringLiteral("$H"), QString() }));
            EXPECT_EQ(d.Macros[1], (DeviceMacro { QString(), QStringLiteral("G0 X0"), QString() }));
            // The keys of Macro1 are gone although it gave no macro. Macro6 lies beyond the legacy
            // keys that are read, so it stays in the settings.
            EXPECT_EQ(d.Settings, parse(R"({"Macro6_Label": "Far", "Keep": 1})"));
        } },
    { "an empty macro array leaves the legacy keys",
        R"({"Type": "Serial", "Macros": [], "Settings": {"Macro0_Label": "Home"}})",
        [](UserDeviceDef& d) {
            d.Macros = { { QStringLiteral("Old"), QString(), QString() } };
        },
        true,
        [](const UserDeviceDef& d) {
            // An empty array is a valid list of no macros: it clears the old ones and does not
            // start the move from the legacy keys.
            EXPECT_TRUE(d.Macros.isEmpty());
            EXPECT_TRUE(d.Settings.contains(QStringLiteral("Macro0_Label")));
        } },
    { "macro elements of other types are skipped, missing members empty",
        R"({"Type": "Serial", "Macros": [3, {"Label": "A", "Shortcut": "F5"}, {"Content": 7}]})", nullptr,
        true,
        [](const UserDeviceDef& d) {
            // The number 3 is skipped, but {"Content": 7} is an object and so still counts, giving
            // a macro with three empty texts.
            ASSERT_EQ(d.Macros.size(), 2);
            EXPECT_EQ(d.Macros[0], (DeviceMacro { QStringLiteral("A"), QString(), QStringLiteral("F5") }));
            EXPECT_EQ(d.Macros[1], DeviceMacro());
        } },
    { "authorisations without a secret or a capability are dropped",
        R"({"Type": "Serial", "RestAppApiAuths": [
          {"secret": "", "appName": "NoSecret", "capabilities": ["state"]},
          {"secret": "s1", "appName": "NoCaps", "capabilities": []},
          {"secret": "s2", "appName": "Missing"},
          "not an object",
          {"secret": "s3", "appName": "Good", "authorizedAt": "2026-01-02T03:04:05Z", "capabilities": ["control", "state"]}]})",
        [](UserDeviceDef& d) {
            // An earlier entry, to show that the list is replaced and not added to.
            d.RestAppApiAuths
                = { RestAppAuth { QStringLiteral("old"), {}, {}, { QStringLiteral("state") }, {} } };
        },
        true,
        [](const UserDeviceDef& d) {
            // Dropped are the empty secret, the empty capability list, the missing list and the
            // element that is no object. Capabilities are a set, so their order in the profile
            // does not matter.
            ASSERT_EQ(d.RestAppApiAuths.size(), 1);
            EXPECT_EQ(d.RestAppApiAuths[0].appName, QStringLiteral("Good"));
            EXPECT_EQ(d.RestAppApiAuths[0].secret, QStringLiteral("s3"));
            EXPECT_EQ(d.RestAppApiAuths[0].capabilities,
                (QSet<QString> { QStringLiteral("control"), QStringLiteral("state") }));
            EXPECT_TRUE(d.RestAppApiAuths[0].authorizedAt.isValid());
        } },
    { "probes the profile does not name stay",
        R"({"Type": "Serial", "ProbeList": [{"Name": "B", "GoToSpeed": 9}, {"Name": "C"}, 4]})",
        [](UserDeviceDef& d) {
            // B is also in the profile and A is not, which shows a merge by name.
            d.ProbeList.insert(QStringLiteral("A"), probe("A", 1));
            d.ProbeList.insert(QStringLiteral("B"), probe("B", 2));
        },
        true,
        [](const UserDeviceDef& d) {
            // A stays, B is replaced, C is new, and the element 4 is skipped. This differs from
            // macros and user coordinates, where the profile's list takes the place of the old
            // one.
            EXPECT_EQ(d.ProbeList.keys(),
                (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
            EXPECT_EQ(d.ProbeList.value(QStringLiteral("A")), probe("A", 1));
            EXPECT_EQ(
                d.ProbeList.value(QStringLiteral("B")).value(QStringLiteral("GoToSpeed")).toDouble(), 9.0);
        } },
    { "reverse intervals that are not an array leave the tables",
        R"({"Type": "Serial", "ReverseIntervals": {"Speed": 1}, "ReverseIntervals2": [{"Speed": 5, "LineShift": 0.5}, 1]})",
        [](UserDeviceDef& d) {
            // Both tables start filled: the first meets an object and the second an array, so one
            // must stay and the other be replaced.
            d.ReverseIntervals = { { 1.0f, 2.0f, 3.0f } };
            d.ReverseIntervals2 = { { 7.0f, 8.0f, 9.0f } };
        },
        true,
        [](const UserDeviceDef& d) {
            EXPECT_EQ(d.ReverseIntervals, (QList<ReverseInterval> { { 1.0f, 2.0f, 3.0f } }));
            // The old row is gone, the element 1 is skipped, and the member missing from the
            // profile reads as 0.
            EXPECT_EQ(d.ReverseIntervals2, (QList<ReverseInterval> { { 5.0f, 0.5f, 0.0f } }));
        } },
    { "operations libraries skip non-strings, user coords replace",
        R"({"Type": "Serial", "OperationsLibraries": ["a.qnops", 3, null, "b.qnops"],
          "UserCoords": [{"Name": "P", "XPos": 1, "IncludeZ": true}, "x"]})",
        [](UserDeviceDef& d) {
            d.OperationsLibraries = { QStringLiteral("old.qnops") };
            d.UserCoords = { { QStringLiteral("Old"), 0, 0, 0, false, false } };
        },
        true,
        [](const UserDeviceDef& d) {
            // The number and the null are passed over without leaving gaps, and the old library is
            // gone.
            EXPECT_EQ(d.OperationsLibraries,
                (QStringList { QStringLiteral("a.qnops"), QStringLiteral("b.qnops") }));
            EXPECT_EQ(
                d.UserCoords, (QList<UserCoord> { { QStringLiteral("P"), 1.0f, 0.0f, 0.0f, true, false } }));
        } },
    { "export folder and format move out of the settings",
        R"({"Type": "Serial", "LastMachineExportPath": "/top", "Settings": {"LastMachineExportPath": "/old",
          "LastMachineExportFormat": 3, "GridSnap": 2}})",
        [](UserDeviceDef& d) {
            // The settings are replaced as a whole, so this key must not survive.
            d.Settings = { { QStringLiteral("Stale"), true } };
        },
        true,
        [](const UserDeviceDef& d) {
            // The value inside the settings wins over the one at the top level and is taken out of
            // the settings.
            EXPECT_EQ(d.LastMachineExportPath, QStringLiteral("/old"));
            // A number is no usable format, so the member stays empty and the key remains in the
            // settings.
            EXPECT_TRUE(d.LastMachineExportFormat.isEmpty());
            EXPECT_EQ(d.Settings, parse(R"({"LastMachineExportFormat": 3, "GridSnap": 2})"));
        } },
    { "code tables are emptied unless the profile has them",
        R"({"Type": "Serial", "CustomErrorCodes": {"22": "Feed"}, "CustomAlarmCodes": []})",
        [](UserDeviceDef& d) {
            // The profile has an array here where an object is needed. That counts as having no
            // table, so the old code must go.
            d.CustomAlarmCodes = { { QStringLiteral("1"), QStringLiteral("old") } };
        },
        true,
        [](const UserDeviceDef& d) {
            EXPECT_EQ(d.CustomErrorCodes, (QVariantMap { { QStringLiteral("22"), QStringLiteral("Feed") } }));
            EXPECT_TRUE(d.CustomAlarmCodes.isEmpty());
        } },
};

// The parameter comes in through WithParamInterface because PreferencesTest already brings the
// test base class.
class DeviceProfileRead : public PreferencesTest, public ::testing::WithParamInterface<ReadCase>
{
};

} // namespace

TEST(DeviceRecord, DefaultsAndIndependentCopies)
{
    const UserDeviceDef d;
    EXPECT_EQ(d.DisplayName, QStringLiteral("unnamed"));
    EXPECT_TRUE(d.Name.isEmpty());
    EXPECT_EQ(d.XYOrigin, 3);
    EXPECT_EQ(d.ZOrigin, 0);
    EXPECT_EQ(d.XDir, 1);
    EXPECT_EQ(d.YDir, 1);
    EXPECT_EQ(d.ZDir, 1);
    EXPECT_EQ(d.MoveJogSpeed, 13.333333f);
    EXPECT_EQ(d.MoveJogZSpeed, 4.1666f);
    EXPECT_EQ(d.MoveJogDistance, 10.0f);
    EXPECT_EQ(d.MoveJogZDistance, 10.0f);
    EXPECT_TRUE(d.MoveJogFromOrigin);
    EXPECT_TRUE(d.PositionTimerEnable);
    EXPECT_FALSE(d.JogContinuous);
    // A record that was not read from a profile has no work area; the 300 by 200 fallback belongs
    // to the reader.
    EXPECT_EQ(d.Width, 0.0f);
    EXPECT_EQ(d.RestAppApiPort, 0);
    EXPECT_TRUE(d.Settings.isEmpty());
    EXPECT_TRUE(d.ProbeList.isEmpty());

    UserDeviceDef original = distinctDevice();
    // Qt containers share their data on copying and separate on the first change. The changes
    // below go through a map, a list element and a removal, and none may reach the original.
    UserDeviceDef copy = original;
    EXPECT_EQ(copy, original);
    copy.Settings.insert(QStringLiteral("HasVacuum"), false);
    copy.Macros[0].Label = QStringLiteral("changed");
    copy.ProbeList.remove(QStringLiteral("Touch"));
    EXPECT_TRUE(original.Settings.value(QStringLiteral("HasVacuum")).toBool());
    EXPECT_EQ(original.Macros[0].Label, QStringLiteral("Spindle"));
    EXPECT_TRUE(original.ProbeList.contains(QStringLiteral("Touch")));
}

TEST_P(DeviceProfileRead, Case)
{
    const ReadCase& c = GetParam();
    UserDeviceDef d;
    // Runs before the reading, as it stands for what the record held earlier. An empty function
    // would throw when called, hence the test.
    if (c.before) c.before(d);
    EXPECT_EQ(DeviceProfile::FromJson(d, parse(c.json)), c.accepted);
    // Also runs after a refused profile, since those cases state what was read in spite of the
    // refusal.
    c.check(d);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DeviceProfileRead, ::testing::ValuesIn(readCases));

using DeviceProfileWrite = PreferencesTest;

TEST_F(DeviceProfileWrite, EmptyListsAreLeftOutButTablesAndMacrosAlwaysWritten)
{
    UserDeviceDef d;
    d.Name = QStringLiteral("Custom GCode");
    const QJsonObject o = written(d);
    for (const char* absent : { "UserCoords", "OperationsLibraries", "ProbeList", "ReverseIntervals",
             "ReverseIntervals2", "Depth" })
        EXPECT_FALSE(o.contains(QLatin1String(absent))) << absent;
    // A missing key gives an undefined value, which does not equal an empty array or object. These
    // checks thus prove that the key is present as well as empty.
    EXPECT_EQ(o.value(QStringLiteral("RestAppApiAuths")), QJsonArray());
    EXPECT_EQ(o.value(QStringLiteral("CustomErrorCodes")), QJsonObject());
    EXPECT_EQ(o.value(QStringLiteral("CustomAlarmCodes")), QJsonObject());
    EXPECT_EQ(o.value(QStringLiteral("Macros")), QJsonArray());
    EXPECT_EQ(o.value(QStringLiteral("Type")), QStringLiteral("Serial"));
    // The float 13.333333f widened to double. The number is written as it is, without rounding, so
    // reading it back gives the same float.
    EXPECT_EQ(o.value(QStringLiteral("MoveJogSpeed")).toDouble(), 13.333333015441895);
    EXPECT_EQ(o.value(QStringLiteral("ZOrigin")), 0);
    // An empty path is filled in from the name, in the record as well.
    EXPECT_EQ(o.value(QStringLiteral("ProfilePath")), QStringLiteral("Custom GCode"));
    // Calls ToJson on the record itself, because written() works on a copy and would hide the
    // filled-in path.
    QJsonObject scratch;
    EXPECT_TRUE(DeviceProfile::ToJson(d, scratch));
    EXPECT_EQ(d.ProfilePath, QStringLiteral("Custom GCode"));
}

TEST_F(DeviceProfileWrite, UnregisteredTransportKeepsOnlyTheUnconditionalPart)
{
    UserDeviceDef d = distinctDevice();
    d.ConnectionType = 6; // not registered in this build
    // Writing still reports success, as written() checks. Name, Type, secrets and the rest are
    // missing from the result, so such an object alone cannot restore the device.
    QStringList keys = written(d).keys();
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList { QStringLiteral("FutureKey"), QStringLiteral("Macros"),
            QStringLiteral("OperationsLibraries"), QStringLiteral("ProbeList"),
            QStringLiteral("Settings") }));
}

TEST_F(DeviceProfileWrite, DepthOnlyForDescriptorsThatKeepIt)
{
    UserDeviceDef d = distinctDevice();
    d.Depth = 42.0f;
    // No service has claimed this name yet, so the depth is left out although it is set.
    EXPECT_FALSE(written(d).contains(QStringLiteral("Depth")));
    // The decision is made by device name. "Custom GCode" is still refused below, and the same
    // record is accepted once it is renamed.
    DeviceProfileServices::Get().writesDepth
        = [](const QString& name) { return name == QLatin1String("Galvo"); };
    EXPECT_FALSE(written(d).contains(QStringLiteral("Depth")));
    d.Name = QStringLiteral("Galvo");
    EXPECT_EQ(written(d).value(QStringLiteral("Depth")).toDouble(), 42.0);
}

TEST_F(DeviceProfileWrite, ReadBackGivesTheSameRecord)
{
    UserDeviceDef original = distinctDevice();
    // Members that do not survive the round trip get non-default values, so that the expected
    // record has to name each loss.
    original.MirrorX = true;
    original.MirrorY = true;
    original.ZOrigin = 2;
    original.Depth = 50.0f;
    const QJsonObject o = written(original);

    UserDeviceDef read;
    ASSERT_TRUE(DeviceProfile::FromJson(read, o));
    UserDeviceDef expected = original;
    // These four go back to their defaults: the mirror flags and Z origin are not taken on
    // reading, and the depth is not kept for this device name.
    expected.MirrorX = false;
    expected.MirrorY = false;
    expected.ZOrigin = 0;
    expected.Depth = 0.0f;
    EXPECT_EQ(read, expected);
    // Secrets are protected in the JSON, so this shows that they were opened again on reading and
    // not just carried along.
    EXPECT_EQ(read.RestPendantAuths.value(0).secret, QStringLiteral("pendant-plain-secret"));
    EXPECT_EQ(read.RestAppApiAuths.value(0).secret, QStringLiteral("app-plain-secret"));
}

using DeviceSecrets = PreferencesTest;

TEST_F(DeviceSecrets, StoredProtectedAndOldPlainValuesUpgraded)
{
    // An older profile holds both secrets in the clear, and one pendant secret for every phone.
    UserDeviceDef d;
    ASSERT_TRUE(DeviceProfile::FromJson(d, parse(R"({"Type": "Serial", "RestPendantSecret": "old-pendant",
        "RestPendantAuths": [{"secret": "second-phone", "appName": "Pendant", "capabilities": ["state"]}],
        "RestAppApiAuths": [{"secret": "old-app", "appName": "A", "capabilities": ["state"]}]})")));
    // The single shared secret becomes an entry of its own, placed before the one already in the
    // list. The entry gets the pendant's full capabilities, so that phone keeps working.
    ASSERT_EQ(d.RestPendantAuths.size(), 2);
    EXPECT_EQ(d.RestPendantAuths[0].secret, QStringLiteral("old-pendant"))
        << "the shared secret is the first phone";
    EXPECT_EQ(d.RestPendantAuths[0].appName, QStringLiteral("Pendant"));
    EXPECT_EQ(d.RestPendantAuths[0].capabilities, RestAppAuth::PendantCapabilities());
    EXPECT_EQ(d.RestPendantAuths[1].secret, QStringLiteral("second-phone"));
    EXPECT_EQ(d.RestAppApiAuths.value(0).secret, QStringLiteral("old-app"));

    const QJsonObject o = written(d);
    const QByteArray bytes = QJsonDocument(o).toJson();
    // Searches the whole text, so a secret left behind under any key would be found, not just one
    // in its usual place.
    for (const char* secret : { "old-pendant", "second-phone", "old-app" })
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    // The old key must go: if it stayed next to the converted entry, the next reading would add
    // the same phone again.
    EXPECT_FALSE(o.contains(QStringLiteral("RestPendantSecret")));
    for (const char* list : { "RestPendantAuths", "RestAppApiAuths" }) {
        const QString stored = o.value(QLatin1String(list))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("secret"))
                                   .toString();
        EXPECT_TRUE(stored.startsWith(QLatin1String(SecretBox::Prefix))) << list;
    }

    UserDeviceDef back;
    ASSERT_TRUE(DeviceProfile::FromJson(back, o));
    ASSERT_EQ(back.RestPendantAuths.size(), 2) << "the old secret is not read twice";
    EXPECT_EQ(back.RestPendantAuths[0].secret, QStringLiteral("old-pendant"));
    EXPECT_EQ(back.RestPendantAuths[1].secret, QStringLiteral("second-phone"));
    EXPECT_EQ(back.RestAppApiAuths.value(0).secret, QStringLiteral("old-app"));
}

TEST_F(DeviceSecrets, SecretsOfAnotherKeyAreKeptAsTheyCame)
{
    // A box with its own key file, so the values it protects cannot be opened with the key used
    // when reading the profile.
    SecretBox other(path(QStringLiteral("other/secret.key")));
    const QString pendant = other.protect(QStringLiteral("p"));
    const QString app = other.protect(QStringLiteral("a"));
    // An empty text would stand for a missing secret and test something else, so the test stops
    // here.
    ASSERT_FALSE(pendant.isEmpty());
    QJsonObject profile
        = parse(R"({"Type": "Serial", "RestAppApiAuths": [{"appName": "A", "capabilities": ["state"]}]})");
    profile.insert(QStringLiteral("RestPendantSecret"), pendant);
    // Qt's JSON values are copies: the array and the object are taken out, changed, and each put
    // back into its parent. Changing them without putting them back would have no effect.
    QJsonArray auths = profile.value(QStringLiteral("RestAppApiAuths")).toArray();
    QJsonObject auth = auths.first().toObject();
    auth.insert(QStringLiteral("secret"), app);
    profile.insert(QStringLiteral("RestAppApiAuths"), QJsonArray { auth });

    UserDeviceDef d;
    ASSERT_TRUE(DeviceProfile::FromJson(d, profile));
    ASSERT_EQ(d.RestPendantAuths.size(), 1);
    // The entry stays, with an empty secret. An entry whose stored secret is empty from the start
    // is dropped instead, as the read cases show.
    EXPECT_TRUE(d.RestPendantAuths[0].secret.isEmpty());
    ASSERT_EQ(d.RestAppApiAuths.size(), 1);
    EXPECT_TRUE(d.RestAppApiAuths[0].secret.isEmpty()) << "a locked secret matches no request";

    // The protected text must come out exactly as it went in. Otherwise loading and saving under
    // another key would destroy a secret that its own key can still open.
    const QJsonObject o = written(d);
    EXPECT_EQ(o.value(QStringLiteral("RestPendantAuths"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("secret"))
                  .toString(),
        pendant);
    EXPECT_EQ(o.value(QStringLiteral("RestAppApiAuths"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("secret"))
                  .toString(),
        app);
}

using DeviceListFiles = PreferencesTest;

TEST_F(DeviceListFiles, ImportedProfilesBringNoRestAccessButOwnPreferencesKeepIt)
{
    const char* profile
        = R"({"Name": "Custom GCode", "Type": "TCP", "DisplayName": "Gift", "GUID": "abcdefghij",
        "RestAppApiEnabled": true, "RestAppApiPort": 20005, "RestPendantEnabled": true, "RestPendantSecret": "shared",
        "RestAppApiAuths": [{"secret": "stranger", "appName": "Remote", "capabilities": ["control"]}]})";
    // The same object is used for both routes below, so any difference comes from the route and
    // not from the content.
    const QJsonObject file { { QStringLiteral("DeviceList"), QJsonArray { parse(profile) } } };

    QFile qndev(path(QStringLiteral("gift.qndev")));
    ASSERT_TRUE(qndev.open(QIODevice::WriteOnly));
    qndev.write(QJsonDocument(file).toJson());
    // Closed first so that the bytes are on disk when the loader opens the file by name.
    qndev.close();
    Preferences p;
    UserDeviceDef* imported = p.LoadDeviceProfile(qndev.fileName());
    ASSERT_NE(imported, nullptr);
    EXPECT_FALSE(imported->RestAppApiEnabled);
    EXPECT_FALSE(imported->RestPendantEnabled);
    EXPECT_TRUE(imported->RestAppApiAuths.isEmpty());
    EXPECT_TRUE(imported->RestPendantAuths.isEmpty());
    // Importing clears the two switches and both authorisation lists, while the port number and
    // the transport stay as given.
    EXPECT_EQ(imported->RestAppApiPort, 20005);
    EXPECT_EQ(imported->ConnectionType, 3);

    Preferences own;
    // Preferences are the user's own data, so the access settings that an import drops are kept
    // here, including the old shared pendant secret.
    own.FromJson(file);
    ASSERT_EQ(own.DeviceList.size(), 1);
    EXPECT_TRUE(own.DeviceList[0]->RestAppApiEnabled);
    EXPECT_EQ(own.DeviceList[0]->RestPendantAuths.value(0).secret, QStringLiteral("shared"));
    ASSERT_EQ(own.DeviceList[0]->RestAppApiAuths.size(), 1);
    EXPECT_EQ(own.DeviceList[0]->RestAppApiAuths[0].secret, QStringLiteral("stranger"));
}

TEST_F(DeviceListFiles, IdentifiersThatAreNotPlainAreReplaced)
{
    const struct
    {
        // UTF-8 bytes. The one literal beyond ASCII is split in two because a hex escape takes in
        // as many hex digits as follow, and would swallow the "bc123".
        const char* guid;
        bool kept;
    } cases[] = {
        { "a1B2c3D4e5", true },
        { "../../etc", false },
        { "abc def", false },
        { "", false },
        { "a\\b", false },
        { "\xc3\xa4"
          "bc123",
            false },
        { "x/y", false },
    };
    for (const auto& c : cases) {
        Preferences p;
        QJsonObject o = parse(R"({"Name": "Custom GCode", "Type": "Serial"})");
        o.insert(QStringLiteral("GUID"), QString::fromUtf8(c.guid));
        p.FromJson(QJsonObject { { QStringLiteral("DeviceList"), QJsonArray { o } } });
        ASSERT_EQ(p.DeviceList.size(), 1) << c.guid;
        const QString guid = p.DeviceList[0]->GUID;
        // A GUID of plain letters and digits passes unchanged. Path parts, blanks, backslashes,
        // the letter beyond ASCII and the empty text each lead to a new one of ten letters or
        // digits.
        if (c.kept)
            EXPECT_EQ(guid, QString::fromUtf8(c.guid));
        else
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(guid).hasMatch())
                << c.guid;
    }
}

TEST_F(DeviceListFiles, PreferencesAndProfileFilesSaveTheFullProfile)
{
    Preferences p;
    p.DeviceList.append(new UserDeviceDef(distinctDevice()));
    ASSERT_TRUE(p.Save(path(QStringLiteral("prefs.ini"))));
    QFile file(path(QStringLiteral("prefs.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The bytes on disk are searched, not the loaded record, where the secrets are plain again.
    EXPECT_FALSE(bytes.contains("pendant-plain-secret"));
    EXPECT_FALSE(bytes.contains("app-plain-secret"));

    Preferences loaded;
    ASSERT_EQ(loaded.Load(file.fileName()), Preferences::Loaded);
    ASSERT_EQ(loaded.DeviceList.size(), 1);
    // The comparison covers the whole record. A new stored member should therefore also be set in
    // distinctDevice(), or a loss in saving would go unnoticed.
    EXPECT_EQ(*loaded.DeviceList[0], distinctDevice());

    // A profile file holds the same objects under "DeviceList".
    QFile qndev(path(QStringLiteral("router.qndev")));
    ASSERT_TRUE(qndev.open(QIODevice::WriteOnly));
    qndev.write(QJsonDocument(
        QJsonObject { { QStringLiteral("DeviceList"), Preferences::DevicesToJson(loaded.DeviceList) } })
                    .toJson());
    qndev.close();
    Preferences other;
    UserDeviceDef* imported = other.LoadDeviceProfile(qndev.fileName());
    ASSERT_NE(imported, nullptr);
    UserDeviceDef expected = distinctDevice();
    // An imported profile comes without REST access, so the expected record loses it in the same
    // way before the comparison.
    DeviceProfile::DropRestAccess(expected);
    EXPECT_EQ(*imported, expected);
}

TEST_F(DeviceListFiles, AuthorisationsGoToTheCurrentDeviceOrThePreferences)
{
    const QSet<QString> caps { QStringLiteral("state") };
    // With no current device the call must simply return; there is nothing to add the entry to.
    AddDeviceAppAuthorization(QStringLiteral("Nobody"), QStringLiteral("s"), caps); // no device: nothing

    UserDeviceDef device;
    Preferences prefs;
    theApp.currentDevice = &device;
    theApp.preferences = &prefs;
    AddDeviceAppAuthorization(QStringLiteral("Phone"), QStringLiteral("s1"), caps);
    AddAppAuthorization(QStringLiteral("Desk"), QStringLiteral("s2"), caps);
    // Both pointers refer to locals. They are cleared before the first ASSERT, since a failing one
    // leaves the test at once and would otherwise leave them dangling.
    theApp.currentDevice = nullptr;
    theApp.preferences = nullptr;

    ASSERT_EQ(device.RestAppApiAuths.size(), 1);
    EXPECT_EQ(device.RestAppApiAuths[0].appName, QStringLiteral("Phone"));
    EXPECT_EQ(device.RestAppApiAuths[0].secret, QStringLiteral("s1"));
    EXPECT_EQ(device.RestAppApiAuths[0].capabilities, caps);
    // The caller passes no time, so the function has to set it.
    EXPECT_TRUE(device.RestAppApiAuths[0].authorizedAt.isValid());
    ASSERT_EQ(prefs.RestAppAuths.size(), 1);
    EXPECT_EQ(prefs.RestAppAuths[0].appName, QStringLiteral("Desk"));
}

TEST_F(DeviceSecrets, TheReceiverLinkValueIsStoredProtected)
{
    // An older profile holds the value as a plain number.
    UserDeviceDef d;
    ASSERT_TRUE(DeviceProfile::FromJson(d, parse(R"({"Type": "Serial",
        "Settings": {"FerryloftName": "Shop PC", "FerryloftSecureToken": 2756401}})")));
    // Reading leaves the old plain number as it is; the protection is applied on writing.
    EXPECT_EQ(d.Settings.value(QStringLiteral("FerryloftSecureToken")).toInt(), 2756401);

    const QJsonObject o = written(d);
    const QJsonObject settings = o.value(QStringLiteral("Settings")).toObject();
    // What was a number in the settings is now a protected text. The record itself is not changed
    // by this, as the check on d below shows.
    const QString stored = settings.value(QStringLiteral("FerryloftSecureToken")).toString();
    EXPECT_TRUE(stored.startsWith(QLatin1String(SecretBox::Prefix)));
    EXPECT_FALSE(QJsonDocument(o).toJson().contains("2756401"));
    EXPECT_EQ(d.Settings.value(QStringLiteral("FerryloftSecureToken")).toInt(), 2756401)
        << "the record keeps its number";

    UserDeviceDef back;
    ASSERT_TRUE(DeviceProfile::FromJson(back, o));
    // The text is opened and turned back into a number, so code that uses the setting sees the
    // same type as before.
    EXPECT_EQ(back.Settings.value(QStringLiteral("FerryloftSecureToken")).toInt(), 2756401);

    // Protected with another key: kept as it came, and no number.
    SecretBox other(path(QStringLiteral("other/secret.key")));
    // Protects the digits as text, the form in which the value is stored.
    const QString locked = other.protect(QStringLiteral("2756401"));
    QJsonObject profile = parse(R"({"Type": "Serial"})");
    profile.insert(
        QStringLiteral("Settings"), QJsonObject { { QStringLiteral("FerryloftSecureToken"), locked } });
    UserDeviceDef elsewhere;
    ASSERT_TRUE(DeviceProfile::FromJson(elsewhere, profile));
    // What cannot be opened must not look like a usable number. It stays in the settings as text,
    // and writing passes it on without protecting it a second time.
    EXPECT_FALSE(elsewhere.Settings.value(QStringLiteral("FerryloftSecureToken")).isDouble());
    EXPECT_EQ(written(elsewhere)
                  .value(QStringLiteral("Settings"))
                  .toObject()
                  .value(QStringLiteral("FerryloftSecureToken"))
                  .toString(),
        locked);
}

TEST(DeviceProfileExport, TheFerryloftPairingIsLeftOut)
{
    QJsonObject settings { { QStringLiteral("EnableFerryloft"), true },
        { QStringLiteral("FerryloftName"), QStringLiteral("Shop") },
        { QStringLiteral("ferryloftNetworkAddress"), QStringLiteral("10.0.0.2") },
        { QStringLiteral("FerryloftSecureToken"), 123 }, { QStringLiteral("BaudRate"), 115200 } };
    // Works on the given object in place. One key begins with a small letter and another has the
    // name in the middle, so both spellings must be caught, while the unrelated baud rate stays.
    DeviceProfile::DropFerryloftPairing(settings);
    EXPECT_EQ(settings, (QJsonObject { { QStringLiteral("BaudRate"), 115200 } }));
}
