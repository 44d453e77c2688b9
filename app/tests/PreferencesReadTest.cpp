/*
 * Checks how a Preferences record is read from JSON and how it is saved to and loaded from disk. A
 * table of cases drives one parameterised test: an optional step changes a fresh record, the JSON
 * text is applied with FromJson, and a check looks at the members. The file tests then go through
 * Save and Load inside the fixture's folder and cover library paths, the previous version, failed
 * writes and the telemetry identifier. The closing test runs Load against a thread that frees a
 * blocked path after a delay.
 */
#include "PreferencesTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <functional>
#include <thread>

namespace {

// A typo in a test's JSON is reported here together with the text. Otherwise FromJson would get an
// empty object and the mistake would look like a member that kept its default.
QJsonObject parse(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

struct ReadCase
{
    const char* name;
    const char* json;
    // Null when the values of a fresh record will do as the starting point.
    std::function<void(Preferences&)> before;
    // Runs after FromJson. The lambdas return void, which the ASSERT_ macros need; a failed one
    // leaves the lambda, not the whole test.
    std::function<void(const Preferences&)> check;
};

// A before step moves a member off its default where a row must tell a reset from a member left
// alone. CameraOverlayMaxMB is held between 10 and 1000: 5000 gives 1000, 0 and -3 give 10, and 11
// stays. For WindowState a number empties the bytes, but null leaves them as they were. A null
// LoadDefaultLayers counts as absent, so LoadDefaultCutLayers is then read as usual.
const ReadCase readCases[] = {
    { "string for an int keeps the default", R"({"GridShade": "12"})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.GridShade, 224); } },
    { "numbers truncate toward zero", R"({"GridShade": 3.9, "AnchorH": -3.9})", nullptr,
        [](const Preferences& p) {
            // The fraction is dropped: 3.9 gives 3, and -3.9 gives -3 where a floor would give -4.
            EXPECT_EQ(p.GridShade, 3);
            EXPECT_EQ(p.AnchorH, -3);
        } },
    { "empty file derives units and SimpleProjectSetting", R"({})",
        [](Preferences& p) {
            p.units = 4;
            p.SimpleProjectSetting = false;
        },
        [](const Preferences& p) {
            // Both members are worked out again when their keys are missing, so neither the 4 nor
            // the false set beforehand survives the read.
            EXPECT_EQ(p.units, 0);
            EXPECT_TRUE(p.SimpleProjectSetting);
            EXPECT_EQ(p.DefaultFontName, QStringLiteral("Arial"));
        } },
    { "string SimpleProjectSetting becomes true", R"({"SimpleProjectSetting": "no"})",
        [](Preferences& p) { p.SimpleProjectSetting = false; },
        [](const Preferences& p) { EXPECT_TRUE(p.SimpleProjectSetting); } },
    { "handles ignored unless their states are saved",
        R"({"SaveDragHandleStates": false, "ShowMoveHandles": false})", nullptr,
        [](const Preferences& p) { EXPECT_TRUE(p.ShowMoveHandles); } },
    { "handles read when their states are saved",
        R"({"SaveDragHandleStates": true, "ShowShearHandles": false})", nullptr,
        [](const Preferences& p) { EXPECT_FALSE(p.ShowShearHandles); } },
    { "camera overlay above range", R"({"CameraOverlayMaxMB": 5000})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.CameraOverlayMaxMB, 1000); } },
    { "camera overlay zero", R"({"CameraOverlayMaxMB": 0})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.CameraOverlayMaxMB, 10); } },
    { "camera overlay negative", R"({"CameraOverlayMaxMB": -3})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.CameraOverlayMaxMB, 10); } },
    { "camera overlay lower bounds kept", R"({"CameraOverlayMaxMB": 11})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.CameraOverlayMaxMB, 11); } },
    { "legacy default layers key", R"({"LoadDefaultLayers": true, "LoadDefaultCutLayers": true})", nullptr,
        [](const Preferences& p) { EXPECT_FALSE(p.LoadDefaultCutLayers); } },
    { "legacy key null is absent", R"({"LoadDefaultLayers": null, "LoadDefaultCutLayers": true})", nullptr,
        [](const Preferences& p) { EXPECT_TRUE(p.LoadDefaultCutLayers); } },
    { "recent files capped, non-strings skipped",
        R"({"RecentFiles": [1, "f0","f1","f2","f3","f4","f5","f6","f7","f8","f9","f10","f11","f12","f13","f14","f15",
          "f16","f17","f18","f19","f20","f21","f22","f23","f24","f25","f26","f27","f28","f29"]})",
        nullptr,
        [](const Preferences& p) {
            // The array has 31 entries. The number is skipped without using up a place, so the cap
            // of 24 keeps f0 to f23 and cuts f24 to f29.
            ASSERT_EQ(p.RecentFiles.size(), 24);
            EXPECT_EQ(p.RecentFiles.first(), QStringLiteral("f0"));
            EXPECT_EQ(p.RecentFiles.last(), QStringLiteral("f23"));
        } },
    { "serial port excludes emptied without the key", R"({})",
        [](Preferences& p) { p.SerialPortExcludes = { QStringLiteral("ttyS0") }; },
        [](const Preferences& p) { EXPECT_TRUE(p.SerialPortExcludes.isEmpty()); } },
    { "window state number empties it", R"({"WindowState": 5})",
        [](Preferences& p) { p.WindowState = "abc"; },
        [](const Preferences& p) { EXPECT_TRUE(p.WindowState.isEmpty()); } },
    { "window state null keeps it", R"({"WindowState": null})", [](Preferences& p) { p.WindowState = "abc"; },
        [](const Preferences& p) { EXPECT_EQ(p.WindowState, QByteArray("abc")); } },
    { "window state hex decoded", R"({"WindowState": "00ff10"})", nullptr,
        [](const Preferences& p) { EXPECT_EQ(p.WindowState, QByteArray("\x00\xff\x10", 3)); } },
    { "fonts without flags and duplicates",
        R"({"FontFavorites": [{"name": "Arial"}, {"name": "Arial", "flags": 0}, {"name": "Mono", "flags": 3}, 7]})",
        nullptr,
        [](const Preferences& p) {
            // Missing flags count as 0, which makes the second Arial a duplicate of the first, and
            // the 7 is not an object. Four entries therefore leave two.
            ASSERT_EQ(p.FontFavorites.size(), 2);
            EXPECT_EQ(p.FontFavorites[0].flags, 0);
            EXPECT_EQ(p.FontFavorites[1].name, QStringLiteral("Mono"));
        } },
    { "misc as array keeps the object", R"({"Misc": [1, 2]})",
        [](Preferences& p) {
            // An array is the wrong type for this member, so it must neither replace nor clear
            // what is already there.
            p.Misc = { { QStringLiteral("k"), 1 } };
        },
        [](const Preferences& p) { EXPECT_EQ(p.Misc.value(QStringLiteral("k")).toInt(), 1); } },
    { "pairings: unknown capability, empty and missing capabilities",
        R"({"RestAppAuths": [
            {"secret": "a", "app_name": "Bad", "capabilities": ["state", "fly"]},
            {"secret": "b", "app_name": "Empty", "capabilities": []},
            {"secret": "c", "app_name": "Missing"},
            {"secret": "d", "app_name": "Good", "authorized_at": "2026-01-02T03:04:05Z", "capabilities": ["upload"]}]})",
        nullptr,
        [](const Preferences& p) {
            // One unknown capability, "fly", drops the whole pairing and not just that word. A
            // missing capabilities key drops it too, but an empty array is accepted and stays
            // empty.
            ASSERT_EQ(p.RestAppAuths.size(), 2);
            EXPECT_EQ(p.RestAppAuths[0].appName, QStringLiteral("Empty"));
            EXPECT_TRUE(p.RestAppAuths[0].capabilities.isEmpty());
            EXPECT_EQ(p.RestAppAuths[1].secret, QStringLiteral("d"));
            EXPECT_TRUE(p.RestAppAuths[1].authorizedAt.isValid());
        } },
    { "devices: renamed types, homing switch, GUIDs",
        R"J({"DeviceList": [
            {"Name": "Cohesion3D (GRBL)", "Type": "Serial", "GUID": "same", "Width": 1},
            {"Name": "cohesion3d (grbl)", "Type": "TCP", "GUID": "same"},
            {"Name": "Rureredi 2", "Type": "Serial", "HomeOnStartup": true},
            {"Name": "Unknown link", "Type": "Carrier pigeon", "GUID": "pigeon"},
            "not a profile"]})J",
        nullptr,
        [](const Preferences& p) {
            // Five entries give three devices: the one with an unknown type and the plain string
            // are dropped, and the rest keep their order.
            ASSERT_EQ(p.DeviceList.size(), 3);
            EXPECT_EQ(p.DeviceList[0]->Name, QStringLiteral("GRBL-LPC"));
            EXPECT_EQ(p.DeviceList[0]->GUID, QStringLiteral("same"));
            EXPECT_EQ(p.DeviceList[1]->Name, QStringLiteral("cohesion3d (grbl)"));
            // The first holder of "same" keeps it. The second gets a new identifier of ten
            // characters, as does the third, which came without one.
            EXPECT_NE(p.DeviceList[1]->GUID, QStringLiteral("same"));
            EXPECT_EQ(p.DeviceList[1]->GUID.size(), 10);
            EXPECT_EQ(p.DeviceList[2]->Name, QStringLiteral("Rureredi 2 / Core"));
            // The JSON says true, but reading this renamed device switches homing off.
            EXPECT_FALSE(p.DeviceList[2]->HomeOnStartup);
            EXPECT_EQ(p.DeviceList[2]->GUID.size(), 10);
        } },
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferencesRead : public PreferencesTest, public ::testing::WithParamInterface<ReadCase>
{
};

} // namespace

TEST_P(PreferencesRead, AppliesTheKeyRules)
{
    Preferences p;
    // Calling an empty std::function throws, and many rows pass nullptr here.
    if (GetParam().before) GetParam().before(p);
    // Values of the wrong type do not make the read as a whole fail; the result is true for the
    // rows with bad members too.
    EXPECT_TRUE(p.FromJson(parse(GetParam().json)));
    GetParam().check(p);
}

INSTANTIATE_TEST_SUITE_P(Keys, PreferencesRead, ::testing::ValuesIn(readCases),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // googletest allows letters, digits and underscores in these names and needs them to be
        // unique. Two rows whose names differ in punctuation alone would therefore clash.
        QString n = QString::fromLatin1(info.param.name);
        n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return n.toStdString();
    });

using PreferencesFile = PreferencesTest;

TEST_F(PreferencesFile, ToolLibrariesAreNormalisedAndDeduplicated)
{
    QFile lib(path(QStringLiteral("lib.tools")));
    // The file has to exist, since canonicalFilePath() returns an empty string for a path that
    // does not.
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.close();
    // A second spelling of the same file; the folder "sub" is created below so that the path can
    // be resolved on disk.
    const QString twice = dir.path() + QStringLiteral("/sub/../lib.tools");
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    Preferences p;
    const QJsonObject json { { QStringLiteral("ToolLibraries"),
        QJsonArray { twice, lib.fileName(), QString() } } };
    p.FromJson(json);
    // Three entries leave one: both spellings resolve to the same path, and the empty string is
    // dropped.
    ASSERT_EQ(p.ToolLibraries.size(), 1);
    EXPECT_EQ(p.ToolLibraries.first(), QFileInfo(lib.fileName()).canonicalFilePath());
}

TEST_F(PreferencesFile, DeviceLibraryPathFilledFromLastLibraryPath)
{
    Preferences p;
    // These paths do not exist, so they can be tidied as text alone: "a/../lib.tools" becomes
    // "lib.tools".
    p.FromJson(parse(R"({"LastLibraryPath": "/nonexistent-qm/a/../lib.tools",
                         "DeviceList": [{"Name": "GRBL", "Type": "Serial"}, {"Name": "GRBL", "Type": "Serial", "LastDevLibraryPath": "/nonexistent-qm/dev.tools"}]})"));
    EXPECT_EQ(p.LastLibraryPath, QStringLiteral("/nonexistent-qm/lib.tools"));
    ASSERT_EQ(p.DeviceList.size(), 2);
    // The first device has no library path and takes over the cleaned LastLibraryPath; the second
    // brings its own.
    EXPECT_EQ(p.DeviceList[0]->LastDevLibraryPath, QStringLiteral("/nonexistent-qm/lib.tools"));
    // The JSON has no "ToolLibraries" key, so the list is built from the other paths, the general
    // one first. The path that the first device took over is not added twice.
    EXPECT_EQ(p.ToolLibraries,
        QStringList(
            { QStringLiteral("/nonexistent-qm/lib.tools"), QStringLiteral("/nonexistent-qm/dev.tools") }));
}

TEST_F(PreferencesFile, DeviceProfilesKeepMembersTheyDoNotKnow)
{
    // Mixes known members, nested values with a null inside, and a member the program does not
    // know, so that the loss of one of them on the way through the file shows up.
    const QJsonObject profile
        = parse(R"({"Name": "GRBL", "Type": "Serial", "DisplayName": "Mill", "GUID": "0123456789",
        "HomeOnStartup": true, "LastDevLibraryPath": "/nonexistent-qm/x.tools", "Info": "i", "Width": 812.5,
        "Settings": {"GridSnap": 2, "Custom": [1, {"a": null}]}, "Macros": [{"Label": "L", "Content": "G0"}],
        "FutureMember": {"nested": [true, "x"]}, "MirrorX": true})");
    Preferences p;
    p.FromJson(QJsonObject { { QStringLiteral("DeviceList"), QJsonArray { profile } } });
    ASSERT_TRUE(p.Save(path(QStringLiteral("prefs.ini"))));
    Preferences loaded;
    ASSERT_EQ(loaded.Load(path(QStringLiteral("prefs.ini"))), Preferences::Loaded);
    const QJsonArray written = Preferences::DevicesToJson(loaded.DeviceList);
    ASSERT_EQ(written.size(), 1);
    const QJsonObject out = written.first().toObject();
    // Walks the input and not the output, so keys that saving adds to the profile do not fail the
    // test.
    for (auto it = profile.begin(); it != profile.end(); ++it) {
        if (it.key() == QLatin1String("MirrorX"))
            EXPECT_EQ(out.value(it.key()), QJsonValue(false)) << "profiles never switch mirroring on";
        else
            EXPECT_EQ(out.value(it.key()), it.value()) << qPrintable(it.key());
    }
}

TEST_F(PreferencesFile, MissingMalformedAndEmptyFiles)
{
    Preferences p;
    // Differs from the default, so a failed load that reset the record would be noticed.
    p.GridShade = 5;
    EXPECT_EQ(p.Load(path(QStringLiteral("none.ini"))), Preferences::NoFile);

    QFile bad(path(QStringLiteral("bad.ini")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Cut off after a complete member: the 7 must not be taken over from a file that does not
    // parse as a whole.
    bad.write("{\"GridShade\": 7,");
    bad.close();
    EXPECT_EQ(p.Load(bad.fileName()), Preferences::Error);
    EXPECT_EQ(p.GridShade, 5);
}

TEST_F(PreferencesFile, SaveKeepsPreviousVersionAndCreatesFolders)
{
    // Neither folder exists yet, so Save has to create both levels.
    const QString file = path(QStringLiteral("a/b/prefs.ini"));
    Preferences p;
    p.GridShade = 1;
    ASSERT_TRUE(p.Save(file));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("a/b/telemetry.json"))));
    p.GridShade = 2;
    ASSERT_TRUE(p.Save(file));
    // The ".new" file is a stage of the write and must be gone after a successful save.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".new")));
    Preferences old;
    // The second save moved the first one's content here, so the older value 1 is still readable.
    ASSERT_EQ(old.Load(file + QStringLiteral(".old")), Preferences::Loaded);
    EXPECT_EQ(old.GridShade, 1);
    Preferences current;
    ASSERT_EQ(current.Load(file), Preferences::Loaded);
    EXPECT_EQ(current.GridShade, 2);
}

TEST_F(PreferencesFile, SaveFailureIsReportedAndKeepsTheFile)
{
    const QString file = path(QStringLiteral("prefs.ini"));
    Preferences p;
    p.GridShade = 1;
    ASSERT_TRUE(p.Save(file));
    // A folder where the ".new" file should go makes the write fail.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral(".new")));
    p.GridShade = 2;
    EXPECT_FALSE(p.Save(file));
    Preferences current;
    ASSERT_EQ(current.Load(file), Preferences::Loaded);
    // The record in memory has 2, but the file still reads 1: a failed save does not cost the last
    // good version.
    EXPECT_EQ(current.GridShade, 1);
}

TEST_F(PreferencesFile, TelemetryIdTravelsInItsOwnFile)
{
    Preferences p;
    p.telemetryInstallId = QStringLiteral("id-123");
    ASSERT_TRUE(p.Save(path(QStringLiteral("prefs.ini"))));
    // ToJson leaves the identifier out, so what Load returns below must come from the separate
    // file that Save writes beside the preferences.
    EXPECT_FALSE(p.ToJson().contains(QStringLiteral("TelemetryInstallId")));
    Preferences loaded;
    ASSERT_EQ(loaded.Load(path(QStringLiteral("prefs.ini"))), Preferences::Loaded);
    EXPECT_EQ(loaded.telemetryInstallId, QStringLiteral("id-123"));
}

TEST_F(PreferencesFile, VersionMembersGoToTheGlobalRecord)
{
    Preferences global;
    // ToJson puts the version members into the record that theApp points to, not into the one it
    // is called on, so this must be set first. It is cleared again because global is a local of
    // this test.
    theApp.preferences = &global;
    Preferences other;
    const QJsonObject json = other.ToJson();
    theApp.preferences = nullptr;
    EXPECT_TRUE(json.value(QStringLiteral("Version")).toObject().isEmpty());
    EXPECT_EQ(global.VersionInfo.value(QStringLiteral("AppName")).toString(), QStringLiteral("Quenmark"));
    EXPECT_EQ(global.VersionInfo.value(QStringLiteral("PrefFormat")).toString(), QStringLiteral("1.0"));
}

TEST_F(PreferencesFile, AssignmentWithoutSavedHandleStatesKeepsHandles)
{
    Preferences source;
    source.ShowMoveHandles = false;
    Preferences target;
    // The handle states are copied only if the source has SaveDragHandleStates on. At first it is
    // off, so the target keeps its own true; after the switch is set, the same assignment brings
    // over false.
    target = source;
    EXPECT_TRUE(target.ShowMoveHandles);
    source.SaveDragHandleStates = true;
    target = source;
    EXPECT_FALSE(target.ShowMoveHandles);
}

// A folder at the path cannot be opened as a file: it stands in for a file
// that another program holds locked.
class PreferencesLockedFile : public PreferencesTest,
                              public ::testing::WithParamInterface<std::pair<int, int>>
{
};

// The pair holds the delay in milliseconds before the path is freed, and the result expected from
// Load.
TEST_P(PreferencesLockedFile, RetriesForFiveSeconds)
{
    const QString file = path(QStringLiteral("prefs.ini"));
    {
        // Written under another name beforehand, so that the thread has a complete file to copy
        // into place.
        Preferences p;
        p.GridShade = 9;
        ASSERT_TRUE(p.Save(path(QStringLiteral("good.ini"))));
    }
    ASSERT_TRUE(QDir().mkpath(file));
    // Captures by reference, so the thread must be joined while file is still in scope.
    std::thread unlock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().first));
        QDir().rmdir(file);
        QFile::copy(path(QStringLiteral("good.ini")), file);
    });
    Preferences p;
    const int result = p.Load(file);
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program. With 7500 ms, Load has given up by then and this waits for the remaining time.
    unlock.join();
    EXPECT_EQ(result, GetParam().second);
    if (result == Preferences::Loaded) {
        EXPECT_EQ(p.GridShade, 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Lock, PreferencesLockedFile,
    ::testing::Values(
        // Well inside and well past the five seconds, so that a loaded machine
        // moves neither side across.
        std::make_pair(3000, int(Preferences::Loaded)), std::make_pair(7500, int(Preferences::Error))));
