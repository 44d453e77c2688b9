// The settings and vendor bundle export over a small settings folder made
// here: what is offered and checked, the exported forms, entry names, links,
// and the archive as Info-ZIP and the manifest reader see it.
#include "net/bundles/BundleExport.h"

#include "app/DeviceProfileServices.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "net/bundles/BundleManifest.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The colour is of no importance; the tests look only at image sizes after encoding and scaling.
QImage Filled(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// Runs the external unzip program and returns its output as lines without the empty ones. Archives
// are thus checked by a reader independent of ZipReader. It blocks for up to 30 seconds, and a
// crashed process is reported as -1 so that it cannot pass for exit code 0.
QStringList Unzip(const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), arguments);
    unzip.waitForFinished(30000);
    if (exitCode) *exitCode = unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : -1;
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each test gets its own temporary folder, preferences and two devices, so it may change or delete
// them freely. The connection name callback and the open art libraries belong to the whole
// process, however, and have to be undone in TearDown.
class BundleExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile writes its full form only for a registered transport.
        DeviceProfileServices::Get().connectionTypeName = [](int, QString& name) {
            name = QStringLiteral("Serial");
            return true;
        };
        settings = path("settings");
        write(settings + "/hotkeys.json", "{}");
        write(settings + "/presets/image_presets.kximg", "[]");
        write(settings + "/presets/material_test_presets.kxmt", "[]");
        // The names are chosen to collide. Three libraries share one file name, two are called
        // like files that the bundle itself may contain, and "my.lib.tools" has a second dot,
        // which shows where a number is inserted.
        for (const char* lib : { "a/Default.tools", "b/Default.tools", "c/Default.tools", "d/vendor.json",
                 "d/KestrixSoftware.json", "e/my.lib.tools", "f/my.lib.tools" })
            prefs.ToolLibraries << path(lib);
        for (const QString& lib : prefs.ToolLibraries)
            write(lib, "{}");
        // One library exists but is not valid JSON and the other does not exist. Neither may
        // appear among the offered items.
        write(path("g/Broken.tools"), "{ not json");
        prefs.ToolLibraries << path("g/Broken.tools") << path("missing/Gone.tools");
        write(path("ops/Cut.qnops"), "{\"operations\": []}");
        write(path("ops/Other.qnops"), "{\"operations\": []}");
        write(path("corr/table.csv"), "0,0.1\n1,0.2\n");

        auto* a = new UserDeviceDef;
        a->Name = "Custom GCode";
        a->DisplayName = "Router A";
        a->GUID = "DEVAAAAAA1";
        // The second of the three equally named libraries, so that a link found by name alone
        // would point at the wrong file.
        a->LastDevLibraryPath = path("b/Default.tools");
        a->LastMachineExportPath = path("exports");
        // The third library does not exist; it has to vanish from the link rows and from the
        // exported device.
        a->OperationsLibraries
            = { path("ops/Cut.qnops"), path("ops/Other.qnops"), path("ops/Missing.qnops") };
        // A mix of what has to be dropped, rewritten and kept. "myFERRYLOFTthing" has the word in
        // the middle and in capitals, so a case-sensitive or prefix test would miss it. "Units" is
        // the ordinary setting that has to survive.
        a->Settings = QJsonObject {
            { "CorrectionFile", path("corr/table.csv") },
            { "EnableFerryloft", true },
            { "FerryloftName", "shop" },
            { "FerryloftNetworkAddress", "10.0.0.2" },
            { "FerryloftSecureToken", "token" },
            { "myFERRYLOFTthing", 1 },
            { "XToolClientToken", "t" },
            { "XToolLicenseName", "n" },
            { "Units", 1 },
        };
        a->RestPendantEnabled = true;
        RestAppAuth pendant;
        pendant.secret = "pendant-secret";
        pendant.appName = "Phone";
        pendant.authorizedAt = QDateTime::currentDateTime();
        pendant.capabilities = { "state" };
        a->RestPendantAuths = { pendant };
        // Both secrets contain the word "secret", so a single search of the exported text finds
        // either one.
        RestAppAuth app = pendant;
        app.secret = "app-secret";
        app.appName = "App";
        a->RestAppApiAuths = { app };
        auto* b = new UserDeviceDef;
        b->Name = "Custom GCode";
        b->DisplayName = "Router B";
        b->GUID = "DEVBBBBBB2";
        b->LastDevLibraryPath = path("e/my.lib.tools");
        b->OperationsLibraries = { path("ops/Cut.qnops") };
        // Not square and larger than 64 pixels, so any rescaling of a device's own icon would show
        // in its size.
        b->Settings = QJsonObject { { "DeviceIcon", ImageToPngBase64(Filled(100, 50)) } };
        prefs.DeviceList = { a, b };

        ASSERT_TRUE(ArtLibrary().Create(path("art/Shapes.kxart")));
        ASSERT_TRUE(ArtLibraries::open(path("art/Shapes.kxart")));
    }
    // Runs before the fixture's members are destroyed, so the art library is closed while its
    // folder still exists.
    void TearDown() override
    {
        ArtLibraries::closeAll();
        DeviceProfileServices::Get().connectionTypeName = nullptr;
    }

    // Absolute and cleaned, so that the result can be compared directly with paths found in
    // exported data.
    QString path(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }
    // Creates the parent folders first, which lets callers name nested files freely. An existing
    // file is replaced.
    void write(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The result only points at the preferences and the filter, so both have to outlive its use. A
    // null filter offers all devices.
    BundleExportSources sources(bool vendor = false, const UserDeviceDef* filter = nullptr) const
    {
        BundleExportSources s;
        s.preferences = &prefs;
        s.settingsDir = settings;
        s.vendor = vendor;
        s.deviceFilter = filter;
        return s;
    }
    // Index 0 is Router A and index 1 is Router B. The reference is writable, so a test can alter
    // a device before exporting it.
    UserDeviceDef& device(int i) { return *prefs.DeviceList.at(i); }

    // The items of the tree in pre-order: "group/name:checked" for items,
    // "group" for groups, "  link:name:link-checked" for link rows.
    static QStringList Outline(const ZipActionModel& model)
    {
        QStringList out;
        model.Root().Visit([&](ZipAction* item) {
            const QString cls = item->value("class").toString();
            if (cls == "group")
                out << item->value("name").toString();
            else if (cls == "link")
                out << QStringLiteral("  link:%1:%2")
                           .arg(item->value("link-name").toString(),
                               item->value("link-checked").toBool() ? "on" : "off");
            else
                out << QStringLiteral("%1:%2").arg(
                    item->value("name").toString(), item->value("checked").toBool() ? "on" : "off");
        });
        return out;
    }
    // Returns the nth match in tree order, or null if there are fewer. Names repeat, so the
    // default picks the first: for "my.lib" that is the library in folder e, the one Router B
    // uses.
    static ZipAction* ItemNamed(const ZipActionModel& model, const QString& name, int nth = 0)
    {
        QList<ZipAction*> found;
        model.Root().FindAll("name", name, found);
        return found.value(nth);
    }
    // The records of the bundle's manifest.
    static QList<QVariantMap> Records(const QString& bundle)
    {
        ZipReader reader(bundle);
        QList<QVariantMap> records;
        EXPECT_TRUE(ReadBundleManifest(reader, "1.0.00", {}, [&](ZipAction* item, int, int) {
            // The callback receives ownership of the item, so it is freed here once its properties
            // have been copied.
            std::unique_ptr<ZipAction> owned(item);
            if (item) records << item->properties;
        }));
        return records;
    }

    // Declared first and therefore destroyed last; the folder is deleted with it.
    QTemporaryDir dir;
    QString settings;
    Preferences prefs;
};

TEST_F(BundleExportTest, AFullExportRoundTrips)
{
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    // The broken and missing libraries are absent. Tool libraries lose the .tools ending in their
    // name, while the .json ones keep theirs.
    const QStringList expected {
        "Application",
        "Settings:on",
        "Hotkeys:on",
        "Image Presets:on",
        "Material Test Presets:on",
        "Devices",
        "Router A:on",
        "  link:Cut:on",
        "  link:Other:on",
        "Router B:on",
        "  link:Cut:on",
        "Operation Libraries",
        "Cut:on",
        "Other:on",
        "Cut:on", // one item per device that uses it
        "Tool Libraries",
        "Default:on",
        "Default:on",
        "Default:on",
        "vendor.json:on",
        "KestrixSoftware.json:on",
        "my.lib:on",
        "my.lib:on",
        "Art Libraries",
        "Shapes:on",
    };
    EXPECT_EQ(Outline(model).join("\n").toStdString(), expected.join("\n").toStdString());

    const QString bundle = path("out/full.qnzip");
    // The folder has to exist beforehand, because WriteBundle fails when it does not.
    QDir().mkpath(path("out"));
    QList<int> progress;
    QString error;
    ASSERT_TRUE(WriteBundle(
        model, bundle, {}, [&](int v) { progress << v; }, &error))
        << error.toStdString();
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    // Progress runs up to 1000. For an empty list value(-1) gives 0, so a callback that was never
    // called fails the check instead of reading out of bounds.
    EXPECT_EQ(progress.value(progress.size() - 1), 1000);

    int status = -1;
    // The -t option makes unzip verify the stored data of every entry; -Z1 below lists the bare
    // entry names, one to a line.
    Unzip({ "-tqq", bundle }, &status);
    EXPECT_EQ(status, 0);
    const QStringList entries = Unzip({ "-Z1", bundle });
    // A repeated name gets a number before its first dot, hence "my_1.lib.tools". "vendor.json"
    // and "KestrixSoftware.json" are reserved, so libraries with those names are numbered even at
    // their first use. The manifest is written last under its plain name.
    const QStringList expectedEntries {
        "settings.qnprefs",
        "hotkeys.json",
        "image_presets.kximg",
        "material_test_presets.kxmt",
        "DEVAAAAAA1.qndev",
        "DEVBBBBBB2.qndev",
        "Cut.qnops",
        "Other.qnops",
        "Cut_1.qnops",
        "Default.tools",
        "Default_1.tools",
        "Default_2.tools",
        "vendor_1.json",
        "KestrixSoftware_1.json",
        "my.lib.tools",
        "my_1.lib.tools",
        "Shapes.kxart",
        "KestrixSoftware.json",
    };
    EXPECT_EQ(entries.join(" ").toStdString(), expectedEntries.join(" ").toStdString());

    const QList<QVariantMap> records = Records(bundle);
    // One fewer than the entries, because the manifest does not list itself. The other records
    // follow the order of the archive, which is what makes the fixed indexes below valid: 4 and 5
    // are the routers, 16 is the art library.
    ASSERT_EQ(records.size(), expectedEntries.size() - 1);
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(records.at(i).value("filename"), expectedEntries.at(i));
    const QVariantMap routerA = records.at(4);
    EXPECT_EQ(routerA.value("name"), "Router A");
    EXPECT_EQ(routerA.value("action"), "import-device");
    EXPECT_EQ(routerA.value("group"), "Devices");
    EXPECT_EQ(routerA.value("icon"), "protocol:Custom GCode");
    // Linked to the second of the three Default.tools.
    EXPECT_EQ(routerA.value("link-name"), "Default");
    EXPECT_EQ(routerA.value("link-filename"), "Default_1.tools");
    EXPECT_EQ(records.at(5).value("link-filename"), "my.lib.tools");
    EXPECT_EQ(records.at(0).value("action"), "import-settings");
    EXPECT_EQ(records.at(16).value("action"), "import-artlib");
    EXPECT_EQ(records.at(16).value("size").toLongLong(), QFileInfo(path("art/Shapes.kxart")).size());

    // The manifest's own members, and that paths stay on this computer.
    ZipReader reader(bundle);
    const QByteArray manifestText = reader.ReadFile(BundleManifestName, 1 << 20);
    const QJsonObject manifest
        = QJsonDocument::fromJson(manifestText).object().value("KestrixSoftware").toObject();
    EXPECT_EQ(manifest.value("guid").toString().size(), 10);
    EXPECT_EQ(manifest.value("version").toObject().value("Bundle").toString(), "1.0");
    // Every library and export path of the fixture lies under this folder, so one search covers
    // them all.
    EXPECT_FALSE(manifestText.contains(dir.path().toUtf8()));

    // The device entry is a device profile file with the bundle's library names.
    const QJsonObject deviceFile
        = QJsonDocument::fromJson(reader.ReadFile("DEVAAAAAA1.qndev", 1 << 20)).object();
    const QJsonObject profile = deviceFile.value("DeviceList").toArray().at(0).toObject();
    // Full paths are reduced to entry names, and the library that does not exist is gone.
    EXPECT_EQ(profile.value("OperationsLibraries").toArray(), QJsonArray({ "Cut.qnops", "Other.qnops" }));
    EXPECT_FALSE(deviceFile.isEmpty());
    EXPECT_FALSE(reader.ReadFile("DEVAAAAAA1.qndev", 1 << 20).contains(dir.path().toUtf8()));
}

TEST_F(BundleExportTest, LinksFollowWhatIsInTheBundle)
{
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    // Router B's library is left out; an operation library unchecked shows in its link row.
    ZipAction* myLib = ItemNamed(model, "my.lib");
    myLib->set("checked", false);
    // Called after each change of a check mark so that the link rows under the devices follow it.
    UpdateLinkedItems(model, myLib);
    ZipAction* other = ItemNamed(model, "Other");
    other->set("checked", false);
    UpdateLinkedItems(model, other);
    // Child 1 is the row for "Other"; child 0 is the one for "Cut".
    EXPECT_EQ(ItemNamed(model, "Router A")->children.at(1)->value("link-checked"), QVariant(false));

    const QString bundle = path("links.qnzip");
    QString error;
    ASSERT_TRUE(WriteBundle(model, bundle, {}, {}, &error));
    for (const QVariantMap& record : Records(bundle)) {
        // Another library named "my.lib" is still in the bundle, but it is not the one Router B
        // uses. The link has to disappear rather than fall to its namesake.
        if (record.value("name") == "Router B") {
            EXPECT_FALSE(record.contains("link-name"));
            EXPECT_FALSE(record.contains("link-filename"));
        }
        // The second my.lib.tools is now the first checked one of that name.
        if (record.value("action") == "import-toollib" && record.value("name") == "my.lib") {
            // Numbers are given out only among checked items. With the library from folder e left
            // out, the one from folder f no longer collides and needs no "_1".
            EXPECT_EQ(record.value("filename"), "my.lib.tools");
        }
    }
    // An unchecked library keeps its own name in the device's list.
    ZipReader reader(bundle);
    const QJsonObject profile = QJsonDocument::fromJson(reader.ReadFile("DEVAAAAAA1.qndev", 1 << 20))
                                    .object()
                                    .value("DeviceList")
                                    .toArray()
                                    .at(0)
                                    .toObject();
    EXPECT_EQ(profile.value("OperationsLibraries").toArray(), QJsonArray({ "Cut.qnops", "Other.qnops" }));
}

TEST_F(BundleExportTest, TheDeviceListOffersOneDeviceChecked)
{
    ZipActionModel model;
    // A copy, not the object in the list, so the filter has to recognise the device by its
    // contents and not by its address.
    const UserDeviceDef filter = device(1);
    PopulateBundleItems(model, sources(false, &filter));
    // Router A is gone, and with it the second "Cut" and "Other". Only the device and its
    // operation library start checked; its tool library "my.lib" stays off although the device
    // refers to it.
    const QStringList expected {
        "Application",
        "Settings:off",
        "Hotkeys:off",
        "Image Presets:off",
        "Material Test Presets:off",
        "Devices",
        "Router B:on",
        "  link:Cut:on",
        "Operation Libraries",
        "Cut:on",
        "Tool Libraries",
        "Default:off",
        "Default:off",
        "Default:off",
        "vendor.json:off",
        "KestrixSoftware.json:off",
        "my.lib:off",
        "my.lib:off",
        "Art Libraries",
        "Shapes:off",
    };
    EXPECT_EQ(Outline(model).join("\n").toStdString(), expected.join("\n").toStdString());
}

TEST_F(BundleExportTest, VendorModeStartsUncheckedWithoutApplicationAndArt)
{
    ZipActionModel model;
    BundleExportSources s = sources(true);
    // Twice the size of the 64 x 64 box, so the export has to shrink it.
    s.vendorInfo = QJsonObject { { "device_png", ImageToPngBase64(Filled(128, 128)) } };
    PopulateBundleItems(model, s);
    const QStringList outline = Outline(model);
    EXPECT_FALSE(outline.contains("Application"));
    EXPECT_FALSE(outline.contains("Art Libraries"));
    // The filter looks for the text anywhere in a row, so it covers link rows as well as items.
    EXPECT_EQ(outline.filter(":on").size(), 0);
    EXPECT_FALSE(HasCheckedDevice(model));

    SetAllChecked(model, true);
    EXPECT_TRUE(HasCheckedDevice(model));
    const QStringList all = Outline(model);
    EXPECT_EQ(all.filter(":off").size(), 0) << all.join("\n").toStdString();

    // Router A has no icon of its own and takes the vendor's, fitted into 64 x 64.
    const QJsonObject formA = ItemNamed(model, "Router A")->value("json").toJsonObject();
    EXPECT_EQ(PngFromBase64(formA.value("Settings").toObject().value("DeviceIcon").toString()).size(),
        QSize(64, 64));
    // The picture shown in the tree is a separate, smaller one, 32 pixels high, while the exported
    // icon keeps 64.
    EXPECT_EQ(ItemNamed(model, "Router A")->value("icon-pixmap").value<QImage>().height(), 32);
    const QJsonObject formB = ItemNamed(model, "Router B")->value("json").toJsonObject();
    // Router B's own icon takes precedence over the vendor's and is not scaled.
    EXPECT_EQ(PngFromBase64(formB.value("Settings").toObject().value("DeviceIcon").toString()).size(),
        QSize(100, 50));

    SetAllChecked(model, false);
    EXPECT_FALSE(HasCheckedDevice(model));
}

TEST_F(BundleExportTest, TheExportedDeviceCarriesNoSecrets)
{
    const QJsonObject form = ExportedDeviceForm(device(0), false, {});
    for (const char* key :
        { "RestPendantSecret", "RestAppApiAuths", "RestPendantAuths", "LastMachineExportPath" })
        EXPECT_FALSE(form.contains(key)) << key;
    // The settings are filtered by their own rules, separately from the device's top-level keys
    // checked above.
    const QJsonObject settingsForm = form.value("Settings").toObject();
    for (const QString& key : settingsForm.keys()) {
        EXPECT_FALSE(key.contains("ferryloft", Qt::CaseInsensitive)) << key.toStdString();
        EXPECT_NE(key, "XToolClientToken");
        EXPECT_NE(key, "XToolLicenseName");
    }
    // Guards against a filter that removes too much.
    EXPECT_EQ(settingsForm.value("Units").toInt(), 1);
    // The table travels inside the device: the path shrinks to a file name and the file's bytes
    // are added as base64.
    EXPECT_EQ(settingsForm.value("CorrectionFile").toString(), "table.csv");
    EXPECT_EQ(QByteArray::fromBase64(settingsForm.value("CorrectionData").toString().toLatin1()),
        QByteArray("0,0.1\n1,0.2\n"));
    EXPECT_EQ(form.value("LastDevLibraryPath").toString(), "Default.tools");
    EXPECT_EQ(form.value("DisplayName").toString(), "Router A");
    EXPECT_FALSE(QJsonDocument(form).toJson().contains("secret"));

    // Vendor mode without a vendor icon: an empty icon.
    EXPECT_EQ(ExportedDeviceForm(device(0), true, {}).value("Settings").toObject().value("DeviceIcon"),
        QJsonValue(""));
    // A correction file that cannot be read is left as it was.
    device(0).Settings.insert("CorrectionFile", path("corr/none.csv"));
    const QJsonObject unread = ExportedDeviceForm(device(0), false, {}).value("Settings").toObject();
    EXPECT_EQ(unread.value("CorrectionFile").toString(), path("corr/none.csv"));
    EXPECT_FALSE(unread.contains("CorrectionData"));
}

TEST_F(BundleExportTest, AnIconThatDoesNotDecodeGivesNoPixmap)
{
    device(1).Settings.insert("DeviceIcon", "bm90IGEgcG5n");
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    // The device itself is still offered; the property has to be absent altogether, not present
    // with an empty image.
    EXPECT_FALSE(ItemNamed(model, "Router B")->has("icon-pixmap"));
}

TEST_F(BundleExportTest, ThePreferencesKeepAllButTheLocalKeys)
{
    const QStringList local { "ArtLibraries", "DeviceList", "LastArtLibraryPath", "LastCSVPath",
        "LastExportPath", "LastImportPath", "LastLibraryPath", "LastMachineSettingsPath", "LastProjectPath",
        "LastUpdateCheck", "RecentFiles", "RecentTemplates", "RestAppAuths", "WindowPosX", "WindowPosY",
        "WindowSizeX", "WindowSizeY", "WindowState" };
    // Derived from the real preferences, so a new key is expected in the export unless it is added
    // to the local list here. QJsonObject returns its keys sorted, so both lists have the same
    // order.
    QStringList expected = prefs.ToJson().keys();
    for (const QString& key : local)
        expected.removeAll(key);
    EXPECT_EQ(ExportedPreferencesJson(prefs).keys(), expected);
    // Without this, two nearly empty lists would compare equal and prove nothing.
    EXPECT_GT(expected.size(), 20);
}

TEST_F(BundleExportTest, NothingCheckedWritesOnlyTheManifest)
{
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    SetAllChecked(model, false);
    const QString bundle = path("empty.qnzip");
    // Also shows that the vendor file, the progress callback and the error text may all be left
    // out.
    ASSERT_TRUE(WriteBundle(model, bundle, {}, {}, nullptr));
    EXPECT_EQ(Unzip({ "-Z1", bundle }), QStringList { "KestrixSoftware.json" });
    EXPECT_TRUE(Records(bundle).isEmpty());
}

TEST_F(BundleExportTest, AVendorBundleCarriesTheVendorFile)
{
    write(settings + "/vendor.json", "{\"vendor_name\": \"Acme\"}");
    ZipActionModel model;
    PopulateBundleItems(model, sources(true));
    // Only the check mark of the device is set. Its operation libraries stay unchecked and so do
    // not reach the archive.
    ItemNamed(model, "Router A")->set("checked", true);
    const QString bundle = path("v.qnvendor");
    ASSERT_TRUE(WriteBundle(model, bundle, settings + "/vendor.json", {}, nullptr));
    // The vendor file keeps its plain name and comes just before the manifest, which is why a
    // library called "vendor.json" cannot have that name in a bundle.
    EXPECT_EQ(
        Unzip({ "-Z1", bundle }), QStringList({ "DEVAAAAAA1.qndev", "vendor.json", "KestrixSoftware.json" }));
}

TEST_F(BundleExportTest, AFileNamedLikeADeviceEntryGetsANumber)
{
    write(path("h/DEVAAAAAA1.qndev"), "{}");
    // Device entries are named after the GUID, so this library collides with Router A's entry
    // although the two are different kinds of item.
    prefs.ToolLibraries.prepend(path("h/DEVAAAAAA1.qndev"));
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    const QString bundle = path("clash.qnzip");
    QString error;
    ASSERT_TRUE(WriteBundle(model, bundle, {}, {}, &error)) << error.toStdString();
    const QStringList entries = Unzip({ "-Z1", bundle });
    // Both entries have to survive under different names. A zip archive may hold the same name
    // twice, so the count matters as well as the presence.
    EXPECT_EQ(entries.count("DEVAAAAAA1.qndev"), 1);
    EXPECT_TRUE(entries.contains("DEVAAAAAA1_1.qndev"));
}

TEST_F(BundleExportTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    ZipActionModel model;
    PopulateBundleItems(model, sources());
    QString error;
    EXPECT_FALSE(WriteBundle(model, path("no such folder/x.qnzip"), {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());

    // A library removed after it was offered: the archive cannot be completed.
    QFile::remove(path("c/Default.tools"));
    // Emptied so that the message from the first failure cannot satisfy the check on the second.
    error.clear();
    const QString bundle = path("partial.qnzip");
    EXPECT_FALSE(WriteBundle(model, bundle, {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Entries that come before the missing library may already have been written; the incomplete
    // archive must not stay behind.
    EXPECT_FALSE(QFileInfo::exists(bundle));
}

} // namespace
