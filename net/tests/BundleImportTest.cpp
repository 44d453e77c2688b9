// The bundle import over a sandboxed home: a bundle packed by Info-ZIP from
// a manifest and files, its item checks against a settings folder made
// here, target names, and bundles crafted to write outside the data folders
// or to unpack to far more than they hold.
#include "net/bundles/BundleImport.h"

#include "SerialConnectionNames.h"

#include "app/DeviceProfileServices.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/tests/HomeSandbox.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "net/bundles/BundleEntryChecks.h"
#include "net/bundles/BundleExport.h"
#include "net/bundles/BundleImportFiles.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"
#include "net/bundles/ZipWriter.h"
#include "project/ArtLibraries.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what the program holds; GCC ships no
// header declaring it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Takes the place of the dialogs and program hooks the import calls. Calls are appended to a list
// or counted, so a test can compare exactly what was reported, and the answers come from fields a
// test can change. Nothing resets itself: a test that runs several imports against one host clears
// the warnings between them.
class RecordingHost : public BundleImportHost
{
public:
    void CommitPreferences() override { ++commits; }
    void ForgetCurrentDevice() override { ++forgotten; }
    void SendEvent(unsigned type) override { events.append(type); }
    void ApplyHotkeys(const QString& path) override { hotkeys.append(path); }
    void ShowArtLibrary(ArtLibrary*) override { }
    // PaddedDevice writes the one name listed here by default, so the devices built in these tests
    // count as connectable. A profile with another name is what makes a row an error.
    bool IsKnownProtocol(const QString& name) override { return knownProtocols.contains(name); }
    bool CloseProject() override { return closeProject; }
    void RestartInSettingsFolder(const QString& folder) override { restarts.append(folder); }
    // Title and text become one string, joined by a colon and a space. That is why the expected
    // warnings below begin with "Bundle Import: ".
    void Warning(const QString& title, const QString& text) override { warnings.append(title + ": " + text); }
    void Critical(const QString& title, const QString& text) override
    {
        criticals.append(title + ": " + text);
    }
    // Questions are kept for inspection and answered from the field, so no test waits for a
    // person. The last argument is ignored.
    bool Question(const QString& title, const QString& text, bool) override
    {
        questions.append(title + ": " + text);
        return answer;
    }
    QString ChooseOpenFile(const QString&, const QString&, const QString& filter) override
    {
        filters.append(filter);
        return chosen;
    }

    int commits = 0;
    int forgotten = 0;
    QList<unsigned> events;
    QStringList hotkeys, warnings, criticals, questions, filters, restarts;
    QStringList knownProtocols { QStringLiteral("Custom GCode") };
    // Both answers start as yes, so an import is not stopped by a question or an open project
    // unless a test asks for that.
    bool closeProject = true;
    bool answer = true;
    // Null until a test sets it, which is also what Qt's own file dialog returns when it is
    // cancelled.
    QString chosen;
};

// The fixture script packs and crafts the bundles into the folder.
bool MakeBundles(const QString& folder)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(QM_TEST_DATA_DIR "/bundles/make-bundles.py"), folder });
    // The order matters: waitForFinished returns false on a timeout or when Python did not start,
    // and the exit code means something only after a normal exit. A script that crashes or ends
    // with an error therefore fails the fixture instead of leaving half a set of bundles.
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit
        && python.exitCode() == 0;
}

// Every file under the folder with its bytes.
std::map<QString, QByteArray> Tree(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden brings in dot files, and on Unix System brings in links whose target does not exist,
    // so a stray link or temporary file shows up as a difference. Folders are not listed: a new
    // empty folder leaves two trees equal.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened still gets an entry, with a marker for its bytes. Otherwise
        // a dangling link would look the same as an empty file.
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// Creates the parent folders first, so callers can name a file in a folder that is not there yet.
// The QFile closes when the function returns, so the bytes are on disk by the time the caller goes
// on.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT needs a function returning void, and it leaves this function, not the calling test.
    // After a failed open the test is marked failed but still runs on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array. Where that difference matters, as with
// Empty.tools, tests ask QFileInfo instead.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the heap holds now, to see what opening a bundle keeps.
size_t AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped separately by glibc and are not part of uordblks, so both fields are
    // added; with one alone, big buffers could go uncounted. The fields of mallinfo2 are size_t,
    // so the sum does not wrap at 2 GB as the int fields of mallinfo can.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A manifest record of the fixture's form.
QJsonObject Record(const QString& action, const QString& name, const QString& filename, qint64 size)
{
    // The size is what the manifest claims and is not checked here against the entry's bytes. The
    // group is "Devices" whatever the action, also for settings and libraries.
    return { { "action", action }, { "name", name }, { "filename", filename }, { "group", "Devices" },
        { "size", size } };
}

// A bundle made with the program's own writer: the entries, then the
// manifest listing the records.
bool WriteBundleFile(
    const QString& path, const QJsonArray& records, const QList<std::pair<QString, QByteArray>>& entries)
{
    // Stops at the first entry that cannot be added. The result also takes in close(), so a bundle
    // that could not be finished fails the caller's assertion instead of turning up later as a
    // puzzling import error.
    ZipWriter writer(path);
    for (const auto& [name, bytes] : entries)
        if (!writer.AddData(name, bytes)) return false;
    const QJsonObject version { { "Bundle", "1.0" }, { "Quenmark", "0.0.1" } };
    const QJsonObject manifest { { "KestrixSoftware",
        QJsonObject { { "version", version }, { "manifest", records }, { "guid", "bounds0001" } } } };
    return writer.AddData("KestrixSoftware.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact))
        && writer.close();
}

// A device profile file whose text is exactly size bytes, the rest of it
// one padding string as a crafted bundle carries.
QByteArray PaddedDevice(const QString& guid, qsizetype size, const QJsonObject& settings = {})
{
    QJsonObject profile { { "Name", "Custom GCode" }, { "DisplayName", "Padded Router" }, { "GUID", guid },
        { "Type", "Serial" }, { "Settings", settings }, { "Pad", "" } };
    // The lambda holds the profile by reference, so a call gives the text of the profile as it is
    // at that moment: first with the empty padding to measure it, then with the padding in place.
    const auto text = [&] {
        return QJsonDocument(QJsonObject { { "DeviceList", QJsonArray { profile } } })
            .toJson(QJsonDocument::Compact);
    };
    // An "x" takes one byte in the JSON, so the gap is the padding's length: if the text with
    // empty padding were 150 bytes and size 2000, 1850 letters go in. The size must be at least
    // the unpadded length, settings included, or the result comes out longer than asked.
    profile.insert("Pad", QString(size - text().size(), QLatin1Char('x')));
    return text();
}

QString PngBase64(const QSize& size)
{
    // One flat colour compresses to very little, so even wide pictures add few bytes to the
    // profile that carries them.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Gives the tests a sandboxed home, freshly packed bundles, and preferences and a host of their
// own. Code under test reaches the preferences through theApp, so theApp points at this fixture's
// object while a test runs.
class BundleImportTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        // The base goes first because the temporary folder and the settings folder used below
        // depend on it; TearDown calls it last for the same reason.
        HomeSandbox::SetUp();
        UseSerialConnectionNames();
        // The old pointer is kept because theApp outlives the fixture, whose prefs object is
        // destroyed after the test.
        savedPreferences = theApp.preferences;
        theApp.preferences = &prefs;
        bundles = dir.path() + QStringLiteral("/bundles");
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the preferences pointer is put back even when the bundles could not be packed.
        ASSERT_TRUE(MakeBundles(bundles));
        settings = GetSettingsDir();
        QDir().mkpath(settings);
    }
    void TearDown() override
    {
        // This also covers the test that points theApp at a local Preferences object: by now that
        // object is gone and the pointer must be replaced.
        theApp.preferences = savedPreferences;
        ClearConnectionNames();
        HomeSandbox::TearDown();
    }

    QString bundle(const char* name) const { return bundles + QLatin1Char('/') + QLatin1String(name); }
    // The folder comes with its closing slash; callers append a file name directly.
    QString tools() const { return DataFolder(QStringLiteral("ToolLibraries")); }

    // Item by manifest file name.
    static ZipAction* Item(BundleImport& import, const QString& filename)
    {
        // Gives one row even where several records share a file name, and null when no row has it.
        // Tests that expect many rows for one entry use FindAll or Visit instead.
        return import.Model().Root().Find(QStringLiteral("filename"), filename);
    }
    static QString Status(BundleImport& import, const QString& filename)
    {
        const ZipAction* item = Item(import, filename);
        // A missing row gives a marker string, so a comparison fails with a readable message
        // instead of crashing on a null pointer.
        return item ? item->value(QStringLiteral("status")).toString() : QStringLiteral("<missing>");
    }

    Preferences prefs;
    Preferences* savedPreferences = nullptr;
    RecordingHost host;
    QString bundles;
    QString settings;
};

TEST(ReserveTargetPath, CountsPastNamesHandedOutAndFilesOnDisk)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    struct Case
    {
        QStringList onDisk;
        QStringList requests;
        QStringList expected;
    };
    // The number goes before the first dot, hence set_1.tar.gz. No file is created between
    // requests, so the second "tool.json" is numbered because the model remembers the first. In
    // the fourth case "tool.json" is free and goes out, then "tool_1.json" is found on disk and
    // the next request gets "tool_2.json".
    const Case cases[] = {
        { {}, { "tool.json", "tool.json", "tool.json" }, { "tool.json", "tool_1.json", "tool_2.json" } },
        { { "set.tar.gz" }, { "set.tar.gz" }, { "set_1.tar.gz" } },
        { {}, { "README", "README" }, { "README", "README_1" } },
        { { "tool_1.json" }, { "tool.json", "tool.json" }, { "tool.json", "tool_2.json" } },
        { { "tool.json", "tool_1.json" }, { "tool.json", "tool.json" }, { "tool_2.json", "tool_3.json" } },
    };
    for (const Case& c : cases) {
        // The folder is emptied for every case, and the model below is new each time. Leftover
        // files or remembered names from one case would shift the numbers of the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const QString& name : c.onDisk)
            Write(folder + name, "x");
        ZipActionModel model;
        QStringList got;
        for (const QString& name : c.requests)
            got << QFileInfo(ReserveTargetPath(model, folder, name)).fileName();
        EXPECT_EQ(got, c.expected) << c.requests.join(',').toStdString();
    }
}

TEST(ReserveTargetPath, ADanglingLinkCountsAsTaken)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The link's target does not exist, so a plain existence test, which follows links, would call
    // the name free. Writing to it could then create a file wherever the link points.
    ASSERT_TRUE(
        QFile::link(dir.path() + QStringLiteral("/nowhere/target"), folder + QStringLiteral("tool.json")));
    ZipActionModel model;
    EXPECT_EQ(ReserveTargetPath(model, folder, QStringLiteral("tool.json")),
        folder + QStringLiteral("tool_1.json"));
}

TEST(FreeKeyName, TheKeyOrTheFirstFreeNumberedOne)
{
    // "Photo" and "Photo (1)" are taken and "Photo (3)" does not matter: the first gap, 2, wins.
    // The last argument is the highest number tried, so with 1 the one candidate is taken and the
    // result is empty.
    const QJsonObject object { { "Photo", 1 }, { "Photo (1)", 2 }, { "Photo (3)", 3 } };
    EXPECT_EQ(FreeKeyName(object, "Line", 999), "Line");
    EXPECT_EQ(FreeKeyName(object, "Photo", 999), "Photo (2)");
    EXPECT_EQ(FreeKeyName(object, "Photo", 1), "");
}

TEST(BundleFileNames, OnlyBareNamesPass)
{
    // A leading dot is fine; what counts is that the name has no folder part and is not one of the
    // special names "." and "..".
    for (const char* bare : { "Default.tools", "my lib.v2.tools", ".hidden" })
        EXPECT_TRUE(IsBareFileName(QString::fromUtf8(bare))) << bare;
    // The backslash and the colon are ordinary characters in a Linux file name, but they separate
    // folders and drives on Windows, so names holding them are refused on every platform. The
    // empty string is refused too, since it would name the folder itself.
    for (const char* other :
        { "", ".", "..", "../evil.tools", "a/b.tools", "/etc/passwd", "..\\evil", "C:evil" })
        EXPECT_FALSE(IsBareFileName(QString::fromUtf8(other))) << other;
}

TEST_F(BundleImportTest, AnInfoZipBundleImportsIntoAFreshSettingsFolderAndIsDoneWhenOpenedAgain)
{
    // The bundle holds a different grid spacing, so the change to 25 below proves the merge, while
    // the export path must come through it untouched.
    prefs.GridSpacing = 10.0f;
    prefs.LastExportPath = QStringLiteral("/home/me/exports");
    // A local preset of the bundle's name with another value is kept aside.
    Write(settings + "/presets/image_presets.kximg", R"({"Photo": {"dpi": 150}})");
    {
        // The two flags are, in order, import devices and their tool libraries alone, and leave
        // the devices unchecked. The host is shared by both imports of this test.
        BundleImport import(bundle("normal.qnzip"), false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        EXPECT_EQ(Status(import, "prefs.json"), "merge");
        EXPECT_EQ(Status(import, "hotkeys.json"), "merge");
        EXPECT_EQ(Status(import, "image_presets.kximg"), "merge");
        EXPECT_EQ(Status(import, "device.json"), "merge");
        // Target names are settled while the manifest is checked, before a file is written: the
        // first record has already reserved Default.tools, so the second gets the numbered name.
        EXPECT_EQ(Item(import, "Default_1.tools")->value("path").toString(), tools() + "Default_1.tools");
        ASSERT_TRUE(import.ImportSelected());
        EXPECT_TRUE(import.FailedItems().isEmpty());
        EXPECT_TRUE(import.DevicesChanged());
    }
    // Two libraries of one source name: the name, then "_1" before the first dot.
    EXPECT_EQ(Read(tools() + "Default.tools"), R"({"tools": ["6mm flat"]})");
    EXPECT_EQ(Read(tools() + "Default_1.tools"), R"({"tools": ["3mm ball"]})");
    // Read() could not tell this empty library from a missing one, so the file's existence is
    // asked for directly.
    EXPECT_TRUE(QFileInfo(tools() + "Empty.tools").isFile());
    EXPECT_TRUE(prefs.ToolLibraries.contains(tools() + "Default.tools"));
    EXPECT_TRUE(prefs.ToolLibraries.contains(tools() + "Default_1.tools"));
    EXPECT_TRUE(QFileInfo(DataFolder("OperationLibraries") + "Cut.qnops").isFile());

    EXPECT_EQ(Read(settings + "/hotkeys.json"), R"({"actionZoom_In": "Ctrl+Shift+I"})");
    EXPECT_EQ(host.hotkeys, QStringList { settings + "/hotkeys.json" });
    const QJsonObject presets
        = QJsonDocument::fromJson(Read(settings + "/presets/image_presets.kximg")).object();
    // The bundle's preset takes the name "Photo" with 300 dpi, and the local one with 150 dpi
    // moves to "Photo (1)", the first free number. "Line Art" met no preset of its name and is
    // simply added.
    EXPECT_EQ(presets.value("Photo").toObject().value("dpi").toInt(), 300);
    EXPECT_EQ(presets.value("Photo (1)").toObject().value("dpi").toInt(), 150);
    EXPECT_EQ(presets.value("Line Art").toObject().value("dpi").toInt(), 600);

    // Settings merged, but this computer's paths and network and telemetry choices stay.
    EXPECT_FLOAT_EQ(prefs.GridSpacing, 25.0f);
    EXPECT_EQ(prefs.LastExportPath, "/home/me/exports");
    EXPECT_FALSE(prefs.RestAllowNetwork);
    EXPECT_FALSE(prefs.TelemetryEnabled);
    // Several items changed the preferences, but they are committed once for the whole import.
    EXPECT_EQ(host.commits, 1);
    EXPECT_EQ(host.forgotten, 1);
    EXPECT_TRUE(host.events.contains(LE_PREFS_RELOAD));
    EXPECT_TRUE(host.events.contains(LE_DEVICES_CHANGED));

    ASSERT_EQ(prefs.DeviceList.size(), 1);
    const UserDeviceDef* device = prefs.DeviceList.first();
    EXPECT_EQ(device->DisplayName, "Fixture Router");
    // The paths in an imported device point at the copies made here, not at where the files were
    // on the exporting computer.
    EXPECT_EQ(device->LastDevLibraryPath, tools() + "Default.tools");
    EXPECT_EQ(device->OperationsLibraries, QStringList { DataFolder("OperationLibraries") + "Cut.qnops" });
    // The bundle carries the correction table inside the profile, as base64 in "CorrectionData".
    // The import writes it to a file under "CorFiles", points "CorrectionFile" at that file and
    // drops the embedded copy.
    const QString correction = device->Settings.value("CorrectionFile").toString();
    EXPECT_TRUE(correction.startsWith(DataFolder("CorFiles"))) << correction.toStdString();
    EXPECT_EQ(Read(correction), "0,0.10\n100,0.25\n");
    EXPECT_FALSE(device->Settings.contains("CorrectionData"));
    // A pendant secret from elsewhere authorises nobody here.
    EXPECT_TRUE(device->RestPendantAuths.isEmpty());
    EXPECT_FALSE(device->RestPendantEnabled);
    EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();

    // Preferences and folders now hold what the first import brought, so a second look must find
    // nothing left to do. The device is not in this list: one whose GUID is already here is
    // offered as a clone, as the full export test shows.
    BundleImport again(bundle("normal.qnzip"), false, false, &host);
    ASSERT_TRUE(again.ParseBundleManifest());
    for (const char* name :
        { "hotkeys.json", "image_presets.kximg", "Default.tools", "Empty.tools", "Cut.qnops", "prefs.json" })
        EXPECT_EQ(Status(again, name), "done") << name;
}

TEST_F(BundleImportTest, ChecksAgainstWhatIsAlreadyHere)
{
    // The same library bytes already in the folder but not listed: only joins the list.
    Write(tools() + "Default.tools", R"({"tools": ["6mm flat"]})");
    // A different file under the name: the bundle's goes beside it.
    Write(tools() + "Empty.tools", "not empty");
    BundleImport import(bundle("normal.qnzip"), false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    ZipAction* library = Item(import, "Default.tools");
    EXPECT_EQ(library->value("status").toString(), "merge");
    // With equal bytes on disk the file need not be written again. The row is still a "merge", not
    // "done", because the library is missing from the preferences list.
    EXPECT_TRUE(library->isTrue("skip-file"));
    EXPECT_EQ(library->value("path").toString(), tools() + "Default.tools");
    // The second library of that source name differs from the file on disk.
    EXPECT_EQ(Item(import, "Default_1.tools")->value("path").toString(), tools() + "Default_1.tools");
    // A local file with other content is not overwritten. The bundle's library moves to the first
    // free number, and the last check of this test confirms that the local bytes are intact.
    EXPECT_EQ(Item(import, "Empty.tools")->value("path").toString(), tools() + "Empty_1.tools");

    // Unchecking the tool library the device links to leaves the device without one.
    library->set("checked", false);
    // The library's own check and the device's check for its linked library are separate values,
    // so both are cleared here as a user would leave them.
    Item(import, "device.json")->set("link-checked", false);
    ASSERT_TRUE(import.ImportSelected());
    EXPECT_FALSE(prefs.ToolLibraries.contains(tools() + "Default.tools"));
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    // The path is emptied instead of kept, so the device does not point at a library that was not
    // imported.
    EXPECT_TRUE(prefs.DeviceList.first()->LastDevLibraryPath.isEmpty());
    EXPECT_EQ(Read(tools() + "Empty.tools"), "not empty");
}

TEST_F(BundleImportTest, AFullExportImportsBackAsDoneAndItsDeviceAsAClone)
{
    // This installation: a device with its correction file and linked tool library, hotkeys, presets.
    const QString library = dir.path() + "/mine/Shop.tools";
    Write(library, R"({"tools": ["1/4in upcut"]})");
    Write(dir.path() + "/mine/table.csv", "0,0.5\n");
    Write(settings + "/hotkeys.json", R"({"actionZoom_Out": "Ctrl+-"})");
    Write(settings + "/presets/image_presets.kximg", R"({"Photo": {"dpi": 200}})");
    prefs.ToolLibraries << library;
    prefs.GridSpacing = 12.5f;
    auto* device = new UserDeviceDef;
    device->Name = "Custom GCode";
    device->DisplayName = "Shop Router";
    device->GUID = "SHOP000001";
    device->LastDevLibraryPath = library;
    device->Settings = QJsonObject { { "CorrectionFile", dir.path() + "/mine/table.csv" } };
    prefs.DeviceList.append(device);

    ZipActionModel exported;
    BundleExportSources sources;
    sources.preferences = &prefs;
    sources.settingsDir = settings;
    // Rows first, then the checks, then the file: SetAllChecked works on the rows that
    // PopulateBundleItems has put into the model.
    PopulateBundleItems(exported, sources);
    SetAllChecked(exported, true);
    const QString path = dir.path() + "/full.qnzip";
    QString error;
    ASSERT_TRUE(WriteBundle(exported, path, {}, {}, &error)) << error.toStdString();

    {
        BundleImport import(path, false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        QStringList statuses;
        import.Model().Root().Visit([&](ZipAction* item) {
            // Group rows carry no action and are passed over. The others are noted as
            // "action=status", so one list shows the state of the whole bundle when a check fails.
            if (item->has("action"))
                statuses << item->value("action").toString() + "=" + item->value("status").toString();
    });
    EXPECT_TRUE(statuses.contains("import-settings=done")) << statuses.join(' ').toStdString();
    EXPECT_TRUE(statuses.contains("import-hotkeys=done")) << statuses.join(' ').toStdString();
    EXPECT_TRUE(statuses.contains("import-imagepresets=done")) << statuses.join(' ').toStdString();
    // The library lives outside the data folder: a copy goes in.
    EXPECT_TRUE(statuses.contains("import-toollib=merge")) << statuses.join(' ').toStdString();
    ZipAction* clone = import.Model().Root().Find("action", "import-device");
    ASSERT_TRUE(clone);
    // The device's GUID is already in the preferences, so the row offers a copy and starts
    // unchecked. Importing your own export with the default choices therefore adds no second
    // device.
    ASSERT_EQ(clone->value("status").toString(), "clone");
    EXPECT_FALSE(clone->isTrue("checked"));
    clone->set("checked", true);
    ASSERT_TRUE(import.ImportSelected());
}
ASSERT_EQ(prefs.DeviceList.size(), 2);
const UserDeviceDef* copy = prefs.DeviceList.at(1);
// A clone needs a GUID of its own, as two devices with the same one could not be told apart. The
// display name gets a number for the same reason: "Shop Router" is taken, so "Shop Router (1)".
EXPECT_NE(copy->GUID, "SHOP000001");
EXPECT_EQ(copy->DisplayName, "Shop Router (1)");
EXPECT_EQ(copy->LastDevLibraryPath, tools() + "Shop.tools");
EXPECT_EQ(Read(copy->Settings.value("CorrectionFile").toString()), "0,0.5\n");
EXPECT_FLOAT_EQ(prefs.GridSpacing, 12.5f);

// Into a fresh settings folder: the same settings come back.
Preferences fresh;
// Preferences and settings folder are both replaced, as on a second installation. The data folders
// stay where they were, so Shop.tools from the clone's import is already there and must still be
// added to the fresh list.
theApp.preferences = &fresh;
theApp.settingsDir = dir.path() + "/fresh-settings";
QDir().mkpath(theApp.settingsDir);
{
    BundleImport import(path, false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    ASSERT_TRUE(import.ImportSelected());
}
EXPECT_FLOAT_EQ(fresh.GridSpacing, 12.5f);
ASSERT_EQ(fresh.DeviceList.size(), 1);
// No device with this GUID is known to the fresh preferences, so it keeps its GUID and its name
// without a number.
EXPECT_EQ(fresh.DeviceList.first()->GUID, "SHOP000001");
EXPECT_EQ(fresh.DeviceList.first()->DisplayName, "Shop Router");
EXPECT_EQ(Read(theApp.settingsDir + "/hotkeys.json"), R"({"actionZoom_Out": "Ctrl+-"})");
EXPECT_TRUE(fresh.ToolLibraries.contains(tools() + "Shop.tools"));
} // namespace

TEST_F(BundleImportTest, FlagsOfTheDeviceListImport)
{
    struct Case
    {
        bool devicesOnly;
        bool leaveDevicesUnchecked;
        QStringList listed;
        bool deviceChecked;
        int entriesRead; // the settings, presets and device entries, each once
    };
    const QStringList all { "prefs.json", "hotkeys.json", "image_presets.kximg", "device.json",
        "Default.tools", "Default_1.tools", "Empty.tools", "Cut.qnops" };
    // A device list import keeps the tool libraries, since a device can link to one, and drops the
    // settings, hotkeys, presets and operation library. The second flag changes the device's check
    // but not what is listed.
    const Case cases[] = {
        { false, false, all, true, 3 },
        { true, false, { "device.json", "Default.tools", "Default_1.tools", "Empty.tools" }, true, 2 },
        { true, true, { "device.json", "Default.tools", "Default_1.tools", "Empty.tools" }, false, 2 },
    };
    for (const Case& c : cases) {
        BundleImport import(bundle("normal.qnzip"), c.devicesOnly, c.leaveDevicesUnchecked, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        QStringList listed;
        import.Model().Root().Visit([&](ZipAction* item) {
            if (item->has("filename")) listed << item->value("filename").toString();
    });
    EXPECT_EQ(listed, c.listed);
    // The manifest counts as a read too, as the count of 1 in the test of refused bundles shows. A
    // device list import thus reads one entry beyond it, the device profile.
    EXPECT_EQ(import.Reader().EntryReads(), c.entriesRead)
        << "a device list import checks only what it lists";
    EXPECT_EQ(Item(import, "device.json")->isTrue("checked"), c.deviceChecked);
    // The linked library's state reaches the device row.
    EXPECT_TRUE(Item(import, "device.json")->isTrue("link-checked"));
}
}

TEST_F(BundleImportTest, CraftedBundlesWriteNothingOutsideTheDataFolders)
{
    struct Case
    {
        const char* bundle;
        const char* filename;
    };
    // The file name is the one the manifest gives, used to find the row. The cases cover a name
    // climbing out of the folder, an absolute path, a correction file and a link.
    const Case cases[] = {
        { "traversal.qnzip", "../../evil.tools" },
        { "absolute.qnzip", "abs.tools" },
        { "correction.qnzip", "device.json" },
        { "link.qnzip", "link.tools" },
    };
    const QString toolFolder = tools();
    DataFolder(QStringLiteral("CorFiles"));
    for (const Case& c : cases) {
        // The snapshot takes in the whole sandbox, including the folder with the bundles, so a
        // file written beside the data folders is noticed as well as one inside them.
        const auto before = Tree(dir.path());
        {
            BundleImport import(bundle(c.bundle), false, false, &host);
            ASSERT_TRUE(import.ParseBundleManifest()) << c.bundle;
            ZipAction* item = Item(import, QString::fromUtf8(c.filename));
            ASSERT_TRUE(item) << c.bundle;
            EXPECT_EQ(item->value("status").toString(), "error") << c.bundle;
            // An error row starts unchecked. Checking it anyway shows that the import refuses the
            // item itself and does not rely on the state of the check box.
            EXPECT_FALSE(item->isTrue("checked")) << c.bundle;
            // Even checked by hand.
            item->set("checked", true);
            import.ImportSelected();
        }
        const auto after = Tree(dir.path());
        EXPECT_EQ(after, before) << c.bundle;
        EXPECT_FALSE(QFileInfo::exists(bundles + "/outside/evil.tools")) << c.bundle;
        EXPECT_FALSE(QFileInfo::exists(bundles + "/outside/target.tools")) << c.bundle;
    }
    EXPECT_TRUE(prefs.ToolLibraries.isEmpty());
}

TEST_F(BundleImportTest, BundlesPromisingMoreThanTheyHoldAreRefusedBeforeAnEntryIsRead)
{
    struct Case
    {
        const char* bundle;
        const char* warning;
    };
    const Case cases[] = {
        { "huge.qnzip", "Bundle Import: The bundle would unpack to more than 2 GB." },
        { "shared.qnzip", "Bundle Import: The bundle is damaged: its entries overlap." },
    };
    for (const Case& c : cases) {
        // One host serves both cases, so the warnings are cleared for the exact comparison below.
        host.warnings.clear();
        const auto before = Tree(dir.path());
        BundleImport import(bundle(c.bundle), false, false, &host);
        EXPECT_FALSE(import.ParseBundleManifest()) << c.bundle;
        // A false result alone does not tell why, as a file that is no zip gives false too. A
        // refusal is marked on its own and comes with one warning.
        EXPECT_TRUE(import.Refused()) << c.bundle;
        EXPECT_EQ(import.Model().rowCount(), 0) << c.bundle;
        EXPECT_EQ(host.warnings, QStringList { c.warning }) << c.bundle;
        // Only the manifest was read: the directory told the rest.
        EXPECT_EQ(import.Reader().EntryReads(), 1) << c.bundle;
        // Import finds nothing to do.
        import.ImportSelected();
        // Equal trees show that neither the refused parse nor the import after it left anything
        // behind, not even a temporary file.
        EXPECT_EQ(Tree(dir.path()), before) << c.bundle;
        EXPECT_TRUE(prefs.ToolLibraries.isEmpty()) << c.bundle;
    }
    // A bundle that can be read is not refused.
    BundleImport import(bundle("normal.qnzip"), false, false, &host);
    EXPECT_TRUE(import.ParseBundleManifest());
    EXPECT_FALSE(import.Refused());
}

TEST_F(BundleImportTest, FailedWritesEndInOneWarningNamingTheItems)
{
    BundleImport import(bundle("normal.qnzip"), true, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    // Something took the targets' names after the check: no file can go there.
    ASSERT_TRUE(QDir().mkpath(tools() + "Default.tools/inside"));
    ASSERT_TRUE(QDir().mkpath(tools() + "Default_1.tools"));
    EXPECT_FALSE(import.ImportSelected());
    // Two items fail but the user gets one message for the whole import, not one for each file.
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings.first().contains("Default.tools")) << host.warnings.first().toStdString();
    EXPECT_EQ(import.FailedItems().size(), 2);
    // A library joins the preferences list after its file is in place, so a failed write leaves no
    // entry pointing at nothing.
    EXPECT_FALSE(prefs.ToolLibraries.contains(tools() + "Default.tools"));
    // The other items still went in.
    EXPECT_TRUE(prefs.ToolLibraries.contains(tools() + "Empty.tools"));
    // The device goes in although the library it links to could not be written: one failed item
    // does not hold back the others.
    EXPECT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_TRUE(QFileInfo(tools() + "Default.tools/inside").isDir());
}

TEST_F(BundleImportTest, ACorrectionFileThatCannotBeStoredKeepsItsData)
{
    // A file where the "CorFiles" folder belongs: the folder cannot be made.
    Write(GetDocumentsDir() + "/Quenmark/CorFiles", "in the way");
    BundleImport import(bundle("normal.qnzip"), true, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    // The result is false because something was lost on the way, yet the device itself is
    // imported, as the next check shows.
    EXPECT_FALSE(import.ImportSelected());
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    const QJsonObject settings = prefs.DeviceList.first()->Settings;
    // The file name stays the bundle's bare name and the table stays embedded as base64. Dropping
    // "CorrectionData" before the file is written would lose the correction for good.
    EXPECT_EQ(settings.value("CorrectionFile").toString(), "table.csv");
    EXPECT_EQ(
        QByteArray::fromBase64(settings.value("CorrectionData").toString().toLatin1()), "0,0.10\n100,0.25\n");
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings.first().contains("Fixture Router")) << host.warnings.first().toStdString();
}

TEST_F(BundleImportTest, NamesThatDifferInLetterCaseEachImportTheirOwnBytes)
{
    BundleImport import(bundle("cases.qnzip"), false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    EXPECT_TRUE(import.ImportSelected());
    // Two entries differ only in case and have different bytes, so a lookup that ignored case
    // would give both files the same content. The test needs a file system that tells the two
    // names apart.
    EXPECT_EQ(Read(tools() + "Case.tools"), R"({"up": 1})");
    EXPECT_EQ(Read(tools() + "case.tools"), R"({"low": 1})");
    ZipReader reader(bundle("cases.qnzip"));
    // The third spelling matches neither entry exactly and must find nothing. The second argument
    // is the most bytes the read may return.
    EXPECT_TRUE(reader.ReadFile(QStringLiteral("CASE.TOOLS"), 100).isEmpty());
}

TEST_F(BundleImportTest, ADeviceThisProgramCannotConnectIsNotReportedImported)
{
    BundleImport import(bundle("unknown-device.qnzip"), false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    EXPECT_EQ(Status(import, "device.json"), "error");
    EXPECT_FALSE(Item(import, "device.json")->isTrue("checked"));
    // The row says why.
    const QModelIndex state = import.Model().IndexOf(Item(import, "device.json"), 3);
    EXPECT_EQ(state.data().toString(), "error: this program cannot connect this kind of device");
    // Checked by hand: it still does not go in, and the user is told.
    Item(import, "device.json")->set("checked", true);
    EXPECT_FALSE(import.ImportSelected());
    EXPECT_TRUE(prefs.DeviceList.isEmpty());
    // Nothing was added, so neither the flag nor the event may claim a change; listeners would
    // otherwise reload devices for nothing.
    EXPECT_FALSE(import.DevicesChanged());
    EXPECT_FALSE(host.events.contains(LE_DEVICES_CHANGED));
    ASSERT_EQ(host.warnings.size(), 1);
    // The warning names the device as the user knows it, not by the entry's file name.
    EXPECT_TRUE(host.warnings.first().contains("Telepathic Router")) << host.warnings.first().toStdString();
}

TEST_F(BundleImportTest, AnArtLibraryIsCheckedBeforeAByteOfItIsWritten)
{
    const QString art = DataFolder(QStringLiteral("ArtLibraries"));
    {
        BundleImport import(bundle("art.qnzip"), false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        EXPECT_EQ(Status(import, "real.kxart"), "merge");
        EXPECT_EQ(Status(import, "bomb.kxart"), "error");
        EXPECT_EQ(Status(import, "filler.kxart"), "error");
        // Both rows are errors and unchecked by now. Checking them by hand sends them through the
        // import itself, which has to turn them down again and name them in its one warning.
        for (const char* name : { "bomb.kxart", "filler.kxart" })
            Item(import, QString::fromLatin1(name))->set("checked", true);
        EXPECT_FALSE(import.ImportSelected());
        ASSERT_EQ(host.warnings.size(), 1);
        EXPECT_TRUE(host.warnings.first().contains("Bomb")) << host.warnings.first().toStdString();
        EXPECT_TRUE(host.warnings.first().contains("Filler")) << host.warnings.first().toStdString();
    }
    // Only the real one is there, and it opened.
    EXPECT_EQ(QDir(art).entryList(QDir::Files | QDir::Hidden), QStringList { "real.kxart" });
    // The import also opens the library it placed; an index of 0 or more means it is among the
    // open ones.
    EXPECT_GE(ArtLibraries::indexOf(art + "real.kxart"), 0);
    // Open libraries are kept for the whole process, not in the fixture, so they are closed here
    // before the sandbox goes away and the next test begins.
    ArtLibraries::closeAll();

    // The header alone is no proof: a directory that claims the whole
    // filler is refused too, before anything is unpacked.
    ZipReader reader(bundle("art.qnzip"));
    EXPECT_TRUE(IsArtLibraryEntry(reader, QStringLiteral("real.kxart"), BundleImport::ArtLibraryLimit));
    EXPECT_FALSE(IsArtLibraryEntry(reader, QStringLiteral("bomb.kxart"), BundleImport::ArtLibraryLimit));
    EXPECT_FALSE(IsArtLibraryEntry(reader, QStringLiteral("filler.kxart"), BundleImport::ArtLibraryLimit));
    // The same library that passed above fails under a limit of 100 bytes, so size alone is enough
    // to turn an entry down.
    EXPECT_FALSE(IsArtLibraryEntry(reader, QStringLiteral("real.kxart"), 100));
    EXPECT_FALSE(IsArtLibraryEntry(reader, QStringLiteral("missing.kxart"), BundleImport::ArtLibraryLimit));
}

TEST_F(BundleImportTest, ABundleListingMoreItemsThanOneImportTakesIsRefusedAndChangesNothing)
{
    // This installation already has a device and settings of its own.
    prefs.GridSpacing = 7.5f;
    auto* mine = new UserDeviceDef;
    mine->Name = "Custom GCode";
    mine->DisplayName = "My Router";
    mine->GUID = "MINE000001";
    prefs.DeviceList.append(mine);
    const QString path = dir.path() + "/many.qnzip";
    // All records name the same entry, so the bundle stays small while the item count grows. The
    // number of records is what is being tested, not their bytes.
    const auto records = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(Record("import-device", QString("Padded %1").arg(i), "dev.json", 60000));
        return list;
    };
    ASSERT_TRUE(WriteBundleFile(
        path, records(BundleImport::RecordLimit + 1), { { "dev.json", PaddedDevice("PADDED0001", 60000) } }));
    const auto before = Tree(dir.path());
    {
        BundleImport import(path, true, false, &host);
        EXPECT_FALSE(import.ParseBundleManifest());
        EXPECT_EQ(import.Model().rowCount(), 0);
        // The warning gives both numbers, 1,001 listed and 1,000 allowed, so the user can see by
        // how much the bundle is over.
        ASSERT_EQ(host.warnings.size(), 1);
        EXPECT_EQ(host.warnings.first(),
            QString("Bundle Import: This bundle lists %1 items; one import takes at most %2.")
                .arg(BundleImport::RecordLimit + 1)
                .arg(BundleImport::RecordLimit));
        // Import finds nothing to do.
        import.ImportSelected();
    }
    EXPECT_EQ(Tree(dir.path()), before);
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_EQ(prefs.DeviceList.first()->DisplayName, "My Router");
    EXPECT_FLOAT_EQ(prefs.GridSpacing, 7.5f);
    EXPECT_TRUE(host.events.isEmpty());

    // At the bound it opens, the records share one check of their one
    // entry, and each imports a device as before.
    host.warnings.clear();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(WriteBundleFile(
        path, records(BundleImport::RecordLimit), { { "dev.json", PaddedDevice("PADDED0001", 60000) } }));
    // Measured right before the import is made and again right after the parse, so the difference
    // is what the open bundle keeps and not the fixture's own data.
    const size_t start = AllocatedBytes();
    BundleImport import(path, true, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    const size_t held = AllocatedBytes() - start;
    QList<ZipAction*> devices;
    import.Model().Root().FindAll("action", "import-device", devices);
    ASSERT_EQ(devices.size(), BundleImport::RecordLimit);
    for (const ZipAction* device : devices) {
        // The records share one GUID, but no device with it was here when they were checked, so
        // all of them are merges and none a clone.
        EXPECT_EQ(device->value("status").toString(), "merge");
        EXPECT_TRUE(device->isTrue("checked"));
    }
    // The records share one profile rather than hold 1,000 copies of it
    // (60 MB).
    EXPECT_LT(held, 8u << 20) << held;
    EXPECT_TRUE(import.ImportSelected());
    EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
    ASSERT_EQ(prefs.DeviceList.size(), BundleImport::RecordLimit + 1);
    // Position 0 is still the device that was here before, so the first imported one is at 1.
    EXPECT_EQ(prefs.DeviceList.at(1)->DisplayName, "Padded Router");
    // The first imported device keeps the plain name and the ones after it are numbered from 1, so
    // the thousandth ends at 999.
    EXPECT_EQ(prefs.DeviceList.last()->DisplayName,
        QString("Padded Router (%1)").arg(BundleImport::RecordLimit - 1));
}

TEST_F(BundleImportTest, JsonEntriesPastWhatOneImportReadsAreRefusedBeforeTheyAreRead)
{
    // Device records of entries within the item limit, together just over
    // what one import reads: distinct entries, or one entry that every
    // record names (each imported device would keep a copy).
    const qsizetype each = qsizetype(BundleImport::JsonEntryLimit);
    // The number of entries that fill the budget, plus one. An entry is 1 MB, so this count is
    // also the total in MB that the warning shows.
    const int over = int(BundleImport::JsonReadBudget / BundleImport::JsonEntryLimit) + 1;
    const QByteArray device = PaddedDevice("PADDED0001", each);
    const QString path = dir.path() + "/heavy.qnzip";
    const auto write = [&](int count, bool oneEntry) {
        QJsonArray records;
        QList<std::pair<QString, QByteArray>> entries;
        for (int i = 0; i < count; ++i) {
            const QString name = oneEntry ? QString("dev.json") : QString("dev%1.json").arg(i);
            records.append(Record("import-device", QString("Padded %1").arg(i), name, each));
            // With one entry for all records it is added on the first round only, while the
            // records still pile up. The budget counts what the records name, not the distinct
            // bytes in the zip.
            if (!oneEntry || i == 0) entries.append({ name, device });
        }
        QFile::remove(path);
        return WriteBundleFile(path, records, entries);
    };
    for (const bool oneEntry : { false, true }) {
        host.warnings.clear();
        ASSERT_TRUE(write(over, oneEntry));
        const auto before = Tree(dir.path());
        {
            BundleImport import(path, false, false, &host);
            EXPECT_FALSE(import.ParseBundleManifest()) << oneEntry;
            EXPECT_EQ(import.Model().rowCount(), 0) << oneEntry;
            ASSERT_EQ(host.warnings.size(), 1) << oneEntry;
            EXPECT_EQ(host.warnings.first(),
                QString("Bundle Import: The settings and device profiles of this bundle come to %1 MB; one "
                        "import reads at most %2 MB of them.")
                    .arg(over)
                    .arg(BundleImport::JsonReadBudget >> 20))
                << oneEntry;
            // Import finds nothing to do.
            import.ImportSelected();
        }
        EXPECT_EQ(Tree(dir.path()), before) << oneEntry;
        EXPECT_TRUE(prefs.DeviceList.isEmpty()) << oneEntry;

        // One record fewer is within the bound.
        host.warnings.clear();
        // Exactly the budget is still allowed, so the limit is inclusive. Testing both sides of it
        // would catch an off-by-one in either direction.
        ASSERT_TRUE(write(over - 1, oneEntry));
        BundleImport import(path, false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest()) << oneEntry;
        EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
        ZipAction* first = import.Model().Root().Find("name", "Padded 0");
        ASSERT_TRUE(first) << oneEntry;
        EXPECT_EQ(first->value("status").toString(), "merge") << oneEntry;
    }
}

TEST_F(BundleImportTest, LibraryRecordsNamingOneEntryEachCountTheFileTheyWrite)
{
    // Each record writes a library file of its own name: together they
    // unpack to more than one import may write, though the entry is small.
    const qsizetype each = 4 << 20;
    // How many 4 MB files fit into what one import may write: for 2 GB that is 2048 / 4 = 512, and
    // record 513 goes over.
    const int fit = int(BundleImport::ImportBudget / quint64(each));
    const QString path = dir.path() + "/copies.qnzip";
    const auto write = [&](int count, const QString& action) {
        QJsonArray records;
        for (int i = 0; i < count; ++i) {
            QJsonObject record = Record(action, "Big.tools", "Big.tools", each);
            // The records name the same source, and each gets its own numbered target. That is why
            // a single small entry can turn into so many files on disk.
            record.insert("source", "Big.tools");
            records.append(record);
        }
        QFile::remove(path);
        // Zero bytes compress to almost nothing, so the bundle itself is small although it stands
        // for gigabytes on disk.
        return WriteBundleFile(path, records, { { "Big.tools", QByteArray(each, '\0') } });
    };
    ASSERT_TRUE(write(fit + 1, "import-toollib"));
    const auto before = Tree(dir.path());
    // Tool libraries are listed in both kinds of import, so the total must be refused in both.
    for (const bool devicesOnly : { false, true }) {
        host.warnings.clear();
        BundleImport import(path, devicesOnly, false, &host);
        EXPECT_FALSE(import.ParseBundleManifest()) << devicesOnly;
        EXPECT_TRUE(import.Refused()) << devicesOnly;
        EXPECT_EQ(import.Model().rowCount(), 0) << devicesOnly;
        EXPECT_EQ(host.warnings, QStringList { "Bundle Import: The bundle would unpack to more than 2 GB." })
            << devicesOnly;
        // One read, the manifest: the total is worked out before a library is unpacked.
        EXPECT_EQ(import.Reader().EntryReads(), 1) << devicesOnly;
        import.ImportSelected();
    }
    EXPECT_EQ(Tree(dir.path()), before);
    EXPECT_TRUE(prefs.ToolLibraries.isEmpty());

    // At the bound it opens.
    host.warnings.clear();
    ASSERT_TRUE(write(fit, "import-toollib"));
    {
        BundleImport import(path, false, false, &host);
        EXPECT_TRUE(import.ParseBundleManifest());
        EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
        // All the rows share this file name; the lookup gives one of them, which is enough to show
        // that the check went through.
        EXPECT_EQ(Status(import, "Big.tools"), "merge");
    }
    // Items the device list's import leaves out write nothing and count nothing.
    ASSERT_TRUE(write(fit + 1, "import-oplib"));
    // A device list import leaves operation libraries out, so the same count that was refused
    // above opens here.
    BundleImport import(path, true, false, &host);
    EXPECT_TRUE(import.ParseBundleManifest());
    EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
}

TEST_F(BundleImportTest, RecordsNamingOneLibraryReadItOnceAndEachWriteACopyOfTheirOwn)
{
    // A real library is taken from the fixture's bundle, because an art library entry is checked
    // by its content and made-up bytes would be an error.
    const QByteArray library
        = ZipReader(bundle("art.qnzip")).ReadFile(QStringLiteral("real.kxart"), BundleImport::JsonEntryLimit);
    ASSERT_FALSE(library.isEmpty());
    const QByteArray toolLibrary(4096, 't');
    const QString art = DataFolder(QStringLiteral("ArtLibraries"));
    // Different files of the entries' sizes are here already: every record's
    // check compares its entry with them.
    Write(art + "lib.kxart", QByteArray(library.size(), '\0'));
    Write(tools() + "lib.tools", QByteArray(toolLibrary.size(), 'u'));
    const auto write = [&](const QString& path, int copies) {
        QJsonArray records;
        for (int i = 0; i < copies; ++i) {
            QJsonObject record = Record("import-artlib", "Art", "lib.kxart", library.size());
            record.insert("source", "lib.kxart");
            records.append(record);
            record = Record("import-toollib", "Tools", "lib.tools", toolLibrary.size());
            record.insert("source", "lib.tools");
            records.append(record);
        }
        return WriteBundleFile(path, records, { { "lib.kxart", library }, { "lib.tools", toolLibrary } });
    };
    const int copies = 7;
    const QString one = dir.path() + "/one.qnzip";
    const QString many = dir.path() + "/many.qnzip";
    // The bundle with one record of each kind sets the baseline. The one with seven must need no
    // more reads to open.
    ASSERT_TRUE(write(one, 1));
    ASSERT_TRUE(write(many, copies));
    int readsForOne = -1;
    {
        BundleImport import(one, false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        readsForOne = import.Reader().EntryReads();
    }
    BundleImport import(many, false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    // The manifest, the art library read through and compared, the tool
    // library compared: as for one record.
    EXPECT_EQ(import.Reader().EntryReads(), 4);
    EXPECT_EQ(import.Reader().EntryReads(), readsForOne);
    QStringList targets;
    import.Model().Root().Visit([&](ZipAction* item) {
        if (!item->has("filename")) return;
    EXPECT_EQ(item->value("status").toString(), "merge") << item->value("name").toString().toStdString();
    targets << item->value("path").toString();
});
// Seven records of two kinds make 14 targets. Putting them in a set shows that no two records were
// given the same path, which would let one file overwrite another.
ASSERT_EQ(targets.size(), 2 * copies);
EXPECT_EQ(QSet<QString>(targets.cbegin(), targets.cend()).size(), 2 * copies);

// The counter runs on from the parse, so its value is noted here and subtracted to get the reads
// of the import alone.
const int opened = import.Reader().EntryReads();
EXPECT_TRUE(import.ImportSelected());
EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
// One read for each file written; the art library is not read through again.
EXPECT_EQ(import.Reader().EntryReads() - opened, 2 * copies);
for (const QString& target : targets)
    EXPECT_EQ(Read(target), target.endsWith(".kxart") ? library : toolLibrary) << target.toStdString();
// The local file under the plain name still has its zero bytes: all copies went to numbered names
// beside it.
EXPECT_EQ(Read(art + "lib.kxart"), QByteArray(library.size(), '\0'));
EXPECT_EQ(prefs.ToolLibraries.size(), copies);
// Seven copies of the art library may now be open, and open libraries outlast the test, so they
// are closed here.
ArtLibraries::closeAll();
}

TEST_F(BundleImportTest, TheVendorsDevicePictureIsDecodedOnceABundle)
{
    const int devices = 40;
    const QJsonObject vendor { { "vendor_name", "Fixture Vendor" },
        { "device_png", PngBase64({ 400, 200 }) } };
    const QByteArray vendorJson = QJsonDocument(vendor).toJson(QJsonDocument::Compact);
    QJsonArray records;
    QList<std::pair<QString, QByteArray>> entries { { "vendor.json", vendorJson } };
    for (int i = 0; i < devices; ++i) {
        // Entry and GUID differ for every device, so the single decode below cannot come from the
        // profiles sharing one check.
        const QString name = QString("dev%1.json").arg(i);
        // The profile also brings an icon of its own. It has to give way to the vendor's picture,
        // so finding 16 x 16 later would mean the wrong one was used.
        const QByteArray device = PaddedDevice(QString("VENDOR%1").arg(i, 4, 10, QLatin1Char('0')), 2000,
            { { "DeviceIcon", PngBase64({ 16, 16 }) } });
        records.append(Record("import-device", QString("Router %1").arg(i), name, device.size()));
        entries.append({ name, device });
    }
    const QString path = dir.path() + "/vendor.qnzip";
    ASSERT_TRUE(WriteBundleFile(path, records, entries));
    BundleImport import(path, false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    // Forty devices use the picture but it is decoded and scaled once for the bundle; doing it per
    // device would make the cost grow with the number of records.
    EXPECT_EQ(import.Checks().PictureDecodes(), 1);
    QList<ZipAction*> items;
    import.Model().Root().FindAll("action", "import-device", items);
    ASSERT_EQ(items.size(), devices);
    for (const ZipAction* item : items) {
        EXPECT_EQ(item->value("status").toString(), "merge");
        // Every device shows and keeps the vendor's picture, not its own icon.
        EXPECT_EQ(item->value("icon-pixmap").value<QPixmap>().size(), QSize(64, 32));
        const QJsonObject settings = item->value("import-json").toJsonObject().value("Settings").toObject();
        EXPECT_FALSE(settings.contains("DeviceIcon"));
        const QJsonObject info = settings.value("VendorInfo").toObject();
        EXPECT_EQ(info.value("vendor_name").toString(), "Fixture Vendor");
        // What the device keeps is decoded again to see its real size. The stored picture is the
        // scaled one, so forty profiles do not each carry the 400 x 200 original.
        QImage picture;
        picture.loadFromData(QByteArray::fromBase64(info.value("device_png").toString().toLatin1()), "PNG");
        EXPECT_EQ(picture.size(), QSize(64, 32));
    }

    // A bundle without devices does not decode it at all.
    const QString libraryOnly = dir.path() + "/vendor-tools.qnzip";
    // The size of 2 is the length of the "{}" packed as the library's content.
    QJsonObject record = Record("import-toollib", "Tools", "lib.tools", 2);
    record.insert("source", "lib.tools");
    ASSERT_TRUE(
        WriteBundleFile(libraryOnly, { record }, { { "vendor.json", vendorJson }, { "lib.tools", "{}" } }));
    BundleImport tools(libraryOnly, false, false, &host);
    ASSERT_TRUE(tools.ParseBundleManifest());
    // The picture is decoded when a device first needs it, not when the bundle is opened.
    EXPECT_EQ(tools.Checks().PictureDecodes(), 0);
}

TEST_F(BundleImportTest, RecordsNamingOneSettingsEntryCheckAndApplyItOnce)
{
    // The padding makes the entry about 200 KB, so reading it again for each record would cost
    // something. This local hides the fixture's settings folder of the same name.
    const QByteArray settings
        = QJsonDocument(QJsonObject { { "GridSpacing", 25.0 }, { "Pad", QString(200000, QLatin1Char('x')) } })
              .toJson(QJsonDocument::Compact);
    const int copies = 30;
    QJsonArray records;
    for (int i = 0; i < copies; ++i)
        records.append(
            Record("import-settings", QString("Preferences %1").arg(i), "prefs.json", settings.size()));
    const QString path = dir.path() + "/settings.qnzip";
    ASSERT_TRUE(WriteBundleFile(path, records, { { "prefs.json", settings } }));
    BundleImport import(path, false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    // The manifest and one read of the settings.
    EXPECT_EQ(import.Reader().EntryReads(), 2);
    QList<ZipAction*> items;
    import.Model().Root().FindAll("action", "import-settings", items);
    ASSERT_EQ(items.size(), copies);
    // Sharing one check does not leave the later rows without a result: all thirty show the same
    // status.
    for (const ZipAction* item : items)
        EXPECT_EQ(item->value("status").toString(), "merge");

    const int opened = import.Reader().EntryReads();
    EXPECT_TRUE(import.ImportSelected());
    // Checked again once, for the import, and applied once.
    EXPECT_EQ(import.Reader().EntryReads() - opened, 1);
    EXPECT_EQ(host.commits, 1);
    // One reload event for thirty checked rows. Applying the entry per record would make every
    // listener reload thirty times for the same values.
    EXPECT_EQ(host.events.count(LE_PREFS_RELOAD), 1);
    EXPECT_FLOAT_EQ(prefs.GridSpacing, 25.0f);
}

TEST_F(BundleImportTest, AnEntryLargerThanOneItemReadsIsAnErrorThatSaysSo)
{
    // One byte more than one item may read. The settings and presets use it as the length of their
    // padding alone, so with the JSON around it they are over as well.
    const qsizetype over = qsizetype(BundleImport::JsonEntryLimit) + 1;
    const QByteArray settings
        = QJsonDocument(QJsonObject { { "GridSpacing", 25.0 }, { "Pad", QString(over, QLatin1Char('x')) } })
              .toJson(QJsonDocument::Compact);
    // The local variable hides the fixture's settings folder, so the member is reached through
    // this.
    Write(this->settings + "/presets/image_presets.kximg", R"({"Photo": {"dpi": 150}})");
    const QByteArray presets = QJsonDocument(QJsonObject { { "Pad", QString(over, QLatin1Char('x')) } })
                                   .toJson(QJsonDocument::Compact);
    const QString path = dir.path() + "/large.qnzip";
    // Three entries are too large and one device fits, which shows that the limit applies to the
    // item and does not refuse the whole bundle.
    ASSERT_TRUE(WriteBundleFile(path,
        { Record("import-device", "Large Router", "large.json", over),
            Record("import-device", "Fitting Router", "fits.json", 1000),
            Record("import-settings", "Preferences", "prefs.json", settings.size()),
            Record("import-imagepresets", "Image Presets", "presets.kximg", presets.size()) },
        { { "large.json", PaddedDevice("LARGE00001", over) },
            { "fits.json", PaddedDevice("FITS000001", 1000) }, { "prefs.json", settings },
            { "presets.kximg", presets } }));
    BundleImport import(path, false, false, &host);
    ASSERT_TRUE(import.ParseBundleManifest());
    EXPECT_TRUE(host.warnings.isEmpty()) << host.warnings.join('\n').toStdString();
    for (const char* name : { "large.json", "prefs.json", "presets.kximg" }) {
        ZipAction* item = Item(import, name);
        EXPECT_EQ(item->value("status").toString(), "error") << name;
        EXPECT_FALSE(item->isTrue("checked")) << name;
        // An error row holds no parsed JSON, so nothing of the large entry stays in memory or
        // could be applied by mistake.
        EXPECT_FALSE(item->has("import-json")) << name;
        EXPECT_EQ(import.Model().IndexOf(item, 3).data().toString(),
            "error: the entry is larger than 1 MB, the most one item may read")
            << name;
    }
    EXPECT_EQ(Status(import, "fits.json"), "merge");
    // The result is true because the error rows were unchecked: items that are not selected do not
    // count as failures.
    EXPECT_TRUE(import.ImportSelected());
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_EQ(prefs.DeviceList.first()->GUID, "FITS000001");
    // The settings entry asked for 25, so the default value still standing shows that none of it
    // was applied.
    EXPECT_FLOAT_EQ(prefs.GridSpacing, Preferences().GridSpacing);
}

TEST_F(BundleImportTest, ADeviceIconIsAtMostARowHighAndWide)
{
    struct Case
    {
        QSize icon;
        QSize shown;
    };
    // The picture is scaled to fit 256 x 32 with its shape kept. 20 x 40 shrinks by 0.8 to 16 x
    // 32. At 32 high, 2000 x 10 would be 6400 wide, so the width decides instead: 256 / 2000 is
    // 0.128, and a height of 1.28 becomes 1.
    const Case cases[] = {
        { { 64, 64 }, { 32, 32 } },
        { { 20, 40 }, { 16, 32 } },
        { { 512, 64 }, { 256, 32 } },
        { { 2000, 10 }, { 256, 1 } },
        // A thin strip would be gigabytes at 32 pixels high: it shows nothing.
        { { 20000, 1 }, {} },
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + "/icon.qnzip";
        // Every case writes its bundle to the same path, so the old file is removed first.
        QFile::remove(path);
        const QByteArray device = PaddedDevice("ICON000001", 2000, { { "DeviceIcon", PngBase64(c.icon) } });
        ASSERT_TRUE(
            WriteBundleFile(path, { Record("import-device", "Icon Router", "dev.json", device.size()) },
                { { "dev.json", device } }));
        BundleImport import(path, false, false, &host);
        ASSERT_TRUE(import.ParseBundleManifest());
        const ZipAction* item = Item(import, "dev.json");
        EXPECT_EQ(item->value("status").toString(), "merge");
        // An empty QSize is -1 x -1 and not valid, so the last case expects no picture at all. The
        // device itself is still a "merge": an icon that cannot be shown does not keep it out.
        EXPECT_EQ(item->has("icon-pixmap"), c.shown.isValid()) << c.icon.width() << "x" << c.icon.height();
        if (c.shown.isValid()) {
            EXPECT_EQ(item->value("icon-pixmap").value<QPixmap>().size(), c.shown)
                << c.icon.width() << "x" << c.icon.height();
        }
    }
}

TEST_F(BundleImportTest, ThousandsOfRecordsNamingOneLargeDeviceAreRefused)
{
    // 8 KB of zip: 2,000 device records naming one 0.9 MB profile.
    BundleImport import(
        QStringLiteral(QM_TEST_DATA_DIR "/bundles/many-records-one-device.qnzip"), true, false, &host);
    // Refused for its count of records, 2,000 against a limit of 1,000, so the large profile does
    // not have to be checked once for each of them.
    EXPECT_FALSE(import.ParseBundleManifest());
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings.first().contains("at most 1000")) << host.warnings.first().toStdString();
    EXPECT_EQ(import.Model().rowCount(), 0);
    import.ImportSelected();
    EXPECT_TRUE(prefs.DeviceList.isEmpty());
    EXPECT_TRUE(host.events.isEmpty());
}

TEST_F(BundleImportTest, AnUnreadableBundleShowsNothingAndImportsNothing)
{
    BundleImport import(bundle("not-a-zip.qnvendor"), false, false, &host);
    EXPECT_FALSE(import.ParseBundleManifest());
    EXPECT_EQ(import.Model().rowCount(), 0);
    EXPECT_FALSE(import.ImportSelected());
    // Unlike a bundle refused for its size or item count, a file that is no zip gives no warning
    // through the host. The caller learns of it from the false result alone.
    EXPECT_TRUE(host.warnings.isEmpty());
}

} // namespace
