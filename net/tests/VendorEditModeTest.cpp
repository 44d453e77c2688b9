// Vendor bundle edit mode without its windows: entering, the start of an
// edit instance, saving over the bundle, leaving, and the edit folder left
// behind. Restarts are recorded by the host, never made.
#include "net/bundles/VendorEditMode.h"

#include "SerialConnectionNames.h"

#include "app/DeviceProfileServices.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/tests/HomeSandbox.h"
#include "core/AppContext.h"
#include "net/bundles/BundleExport.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Plays the user and the program around the edit mode. Answers are set before a call, and
// messages, questions and restarts are collected for the test to read. Assigning a fresh object
// clears the records and restores the default answers.
class RecordingHost : public BundleImportHost
{
public:
    void CommitPreferences() override { }
    void ForgetCurrentDevice() override { }
    void SendEvent(unsigned) override { }
    void ApplyHotkeys(const QString&) override { }
    void ShowArtLibrary(ArtLibrary*) override { }
    // Decides which devices of a bundle are usable: an empty list makes them all unknown.
    bool IsKnownProtocol(const QString& name) override { return knownProtocols.contains(name); }
    bool CloseProject() override { return true; }
    void RestartInSettingsFolder(const QString& folder) override { restarts.append(folder); }
    void Warning(const QString& title, const QString& text) override { warnings.append(title + ": " + text); }
    void Critical(const QString& title, const QString& text) override
    {
        criticals.append(title + ": " + text);
    }
    // Gives the same answer to each question until the test changes it.
    bool Question(const QString&, const QString& text, bool) override
    {
        questions.append(text);
        return answer;
    }
    // An empty path is what a cancelled file dialog returns.
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return chosen; }

    QStringList warnings, criticals, questions, restarts;
    QStringList knownProtocols { QStringLiteral("Custom GCode") };
    bool answer = true;
    QString chosen;
};

// A missing or unreadable file gives an empty object, so a test fails on the value it expects and
// not on the reading.
QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Makes the parent folders first, so tests can write into an edit folder that does not exist yet.
// A failed ASSERT leaves this helper but not the calling test.
void WriteJson(const QString& path, const QJsonObject& object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

// Fills the fields that a save insists on. Tests that need an incomplete set start from this one
// and blank a field.
QJsonObject CompleteVendorInfo()
{
    QImage banner(256, 128, QImage::Format_ARGB32);
    banner.fill(Qt::darkBlue);
    return { { "vendor_name", "Acme Routers" }, { "vendor_about", "Routers since 1990" },
        { "vendor_url", "https://acme.example" }, { "support_url", "https://acme.example/help" },
        { "support_email", "help@acme.example" }, { "banner_png", ImageToPngBase64(banner) } };
}

// Gives each test a user settings folder, preferences of its own and a recording host. The helpers
// set up the situations a test starts from: a bundle on disk, a state file, or a program already
// running on the edit folder.
class VendorEditModeTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so everything the fixture does itself
        // happens inside the sandbox.
        HomeSandbox::SetUp();
        UseSerialConnectionNames();
        savedPreferences = theApp.preferences;
        theApp.preferences = &prefs;
        // Taken before RunInEditFolder changes theApp.settingsDir, so it keeps naming the user's
        // own folder, the one that leaving must return to.
        userSettings = GetSettingsDir();
        QDir().mkpath(userSettings);
    }
    void TearDown() override
    {
        theApp.preferences = savedPreferences;
        ClearConnectionNames();
        HomeSandbox::TearDown();
    }

    // The program as restarted on the edit folder.
    void RunInEditFolder()
    {
        theApp.settingsDir = VendorEditFolder();
        QDir().mkpath(VendorEditFolder());
    }
    // Writes the state file that carries the mode across a restart. With imported false the bundle
    // still has to be read in; with true the edit folder already holds the user's work.
    void WriteState(const QString& bundle, bool imported)
    {
        WriteJson(VendorEditFolder() + "/vendor-edit.json",
            { { "bundle", bundle }, { "imported", imported }, { "returnFolder", userSettings } });
    }
    // A vendor bundle of one device, written as the export writes it.
    QString MakeVendorBundle(const QString& name)
    {
        // Kept apart from prefs, so a device found in prefs later must have come out of the
        // bundle.
        Preferences source;
        auto* device = new UserDeviceDef;
        device->Name = "Custom GCode";
        device->DisplayName = "Acme 6040";
        device->GUID = "ACME000001";
        source.DeviceList.append(device);
        const QString folder = dir.path() + "/vendor-source";
        // The vendor information is needed twice: as a file, which WriteBundle takes by path, and
        // as an object in the sources.
        WriteJson(folder + "/vendor.json", CompleteVendorInfo());
        ZipActionModel model;
        BundleExportSources sources;
        sources.preferences = &source;
        sources.settingsDir = folder;
        sources.vendor = true;
        sources.vendorInfo = CompleteVendorInfo();
        PopulateBundleItems(model, sources);
        SetAllChecked(model, true);
        const QString path = dir.path() + "/" + name;
        QString error;
        // ASSERT_TRUE cannot be used here, since it returns without a value and this function
        // returns the path.
        EXPECT_TRUE(WriteBundle(model, path, folder + "/vendor.json", {}, &error)) << error.toStdString();
        return path;
    }
    // What the edit panel's save exports: the edit folder's devices and vendor information.
    std::function<void(const QString&)> Exporter()
    {
        // Preferences and vendor information are read when the save calls this, not when Exporter
        // runs, so edits made in between are included. The lambda holds the fixture's pointer and
        // must not outlive the test.
        return [this](const QString& path) {
            ZipActionModel model;
            BundleExportSources sources;
            sources.preferences = &prefs;
            sources.settingsDir = GetSettingsDir();
            sources.vendor = true;
            sources.vendorInfo = ReadJson(GetSettingsDir() + "/vendor.json");
            PopulateBundleItems(model, sources);
            SetAllChecked(model, true);
            QString error;
            // The callback returns nothing, so the code that saves can judge the export only by
            // the file it finds at the path.
            WriteBundle(model, path, GetSettingsDir() + "/vendor.json", {}, &error);
        };
    }

    Preferences prefs;
    Preferences* savedPreferences = nullptr;
    RecordingHost host;
    QString userSettings;
};

TEST_F(VendorEditModeTest, EnteringWritesTheStateAndRestartsOnTheEditFolder)
{
    const QString bundle = MakeVendorBundle("acme.qnvendor");
    // Something left from an earlier session, which entering has to clear away.
    WriteJson(VendorEditFolder() + "/leftover.json", {});
    host.chosen = bundle;
    EnterVendorEditMode(host);
    EXPECT_EQ(host.restarts, QStringList { VendorEditFolder() });
    const QJsonObject state = ReadJson(VendorEditFolder() + "/vendor-edit.json");
    EXPECT_EQ(state.value("bundle").toString(), bundle);
    // Entering does not import anything itself; the flag leaves that to the instance started on
    // the edit folder.
    EXPECT_EQ(state.value("imported"), QJsonValue(false));
    EXPECT_EQ(state.value("returnFolder").toString(), userSettings);
    // The edit folder starts empty.
    EXPECT_FALSE(QFileInfo::exists(VendorEditFolder() + "/leftover.json"));
}

TEST_F(VendorEditModeTest, NothingHappensWhenCancelledOrOpenElsewhere)
{
    // First way out: no file is chosen. The second, below, has a file but a refused question.
    host.chosen.clear();
    EnterVendorEditMode(host);
    host.chosen = MakeVendorBundle("acme.qnvendor");
    host.answer = false;
    EnterVendorEditMode(host);
    EXPECT_TRUE(host.restarts.isEmpty());

    // A live edit instance (a lock this process holds through another object) blocks entering.
    host.answer = true;
    WriteJson(VendorEditFolder() + "/keep.json", {});
    QLockFile other(VendorEditFolder() + "/vendor-edit.lock");
    // Zero means no waiting: the lock is either free now or the test stops.
    ASSERT_TRUE(other.tryLock(0));
    EnterVendorEditMode(host);
    // A count of one also shows that the two cancelled attempts before gave no warning.
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings.first().contains("already open in another Quenmark window"));
    // The lock has to be tested before the folder is emptied, or a running instance would lose its
    // files.
    EXPECT_TRUE(QFileInfo::exists(VendorEditFolder() + "/keep.json"));
    EXPECT_TRUE(host.restarts.isEmpty());
    // Once that instance is gone, entering works.
    other.unlock();
    // File and answer are still set from before, so the released lock is the only difference from
    // the refused attempt.
    EnterVendorEditMode(host);
    EXPECT_EQ(host.restarts, QStringList { VendorEditFolder() });
}

TEST_F(VendorEditModeTest, TheEditInstanceImportsOnceAndResumesWithoutImporting)
{
    const QString bundle = MakeVendorBundle("acme.qnvendor");
    RunInEditFolder();
    WriteState(bundle, false);
    ASSERT_TRUE(PrepareVendorEditInstance(host));
    // The flag must reach the disk, because the next start knows of the finished import from this
    // file alone.
    EXPECT_TRUE(ReadJson(VendorEditFolder() + "/vendor-edit.json").value("imported").toBool());
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_EQ(prefs.DeviceList.first()->DisplayName, "Acme 6040");
    EXPECT_EQ(ReadJson(VendorEditFolder() + "/vendor.json").value("vendor_name").toString(), "Acme Routers");
    // Libraries of the mode stay inside the edit folder.
    EXPECT_TRUE(host.criticals.isEmpty());

    // A second start on the same folder, as after a crash. The flag is now true, so the folder's
    // contents are used as they are and the device count stays at 1.
    ASSERT_TRUE(PrepareVendorEditInstance(host));
    EXPECT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_TRUE(host.restarts.isEmpty());
}

TEST_F(VendorEditModeTest, ABundleWithoutUsableDevicesLeavesTheModeWithoutAQuestion)
{
    // Two ways to end up without a device: a file that is no zip at all, and a good bundle whose
    // protocol the host does not know.
    struct Case
    {
        const char* name;
        bool zip;
        QStringList protocols;
    };
    const Case cases[] = {
        { "not a zip", false, { "Custom GCode" } },
        { "unknown protocols", true, {} },
    };
    for (const Case& c : cases) {
        // Both cases share prefs, and a device left in the list would count as usable.
        prefs.ClearDevices();
        host = RecordingHost();
        // Has to follow the reset above, which puts the default protocol back.
        host.knownProtocols = c.protocols;
        QString bundle = dir.path() + "/plain.qnvendor";
        if (c.zip) {
            bundle = MakeVendorBundle("acme.qnvendor");
        } else {
            QFile file(bundle);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("plain text\n");
        }
        RunInEditFolder();
        WriteState(bundle, false);
        EXPECT_FALSE(PrepareVendorEditInstance(host)) << c.name;
        ASSERT_EQ(host.criticals.size(), 1) << c.name;
        EXPECT_TRUE(host.criticals.first().contains(QFileInfo(bundle).fileName()
            + " could not be opened, or has no "
              "devices this version of Quenmark can use"))
            << host.criticals.first().toStdString();
        EXPECT_TRUE(host.questions.isEmpty()) << c.name;
        // A failed import must not strand the program on the edit folder, so it restarts on the
        // folder named in the state.
        EXPECT_EQ(host.restarts, QStringList { userSettings }) << c.name;
    }
}

TEST_F(VendorEditModeTest, SavingChecksTheDevicesAndTheVendorFields)
{
    const QString bundle = MakeVendorBundle("acme.qnvendor");
    RunInEditFolder();
    // Marked as imported although nothing was, which gives an edit instance with an empty device
    // list.
    WriteState(bundle, true);
    // Read before the first attempt, to compare byte for byte after both refused saves.
    const QByteArray original = [&] {
        QFile f(bundle);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // No vendor.json exists in the edit folder yet, but the single warning is about the devices:
    // that check comes first and ends the save.
    SaveVendorBundleAndExit(host, Exporter());
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings.first().contains("There are no devices to save"));

    auto* device = new UserDeviceDef;
    device->Name = "Custom GCode";
    device->DisplayName = "Acme 6040";
    device->GUID = "ACME000001";
    prefs.DeviceList.append(device);
    QJsonObject info = CompleteVendorInfo();
    // The banner is the one required field left empty, so it alone causes the warning.
    info.insert("banner_png", "");
    // The optional fields may be empty.
    info.insert("vendor_menu", "");
    info.insert("community_url", "");
    WriteJson(VendorEditFolder() + "/vendor.json", info);
    host.warnings.clear();
    SaveVendorBundleAndExit(host, Exporter());
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(
        host.warnings.first().startsWith("Vendor Info: Some vendor information fields are still empty."));

    QFile f(bundle);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_TRUE(host.restarts.isEmpty());
}

TEST_F(VendorEditModeTest, ASaveReplacesTheBundleInOneStepAndRestartsOnTheUsersFolder)
{
    const QString bundle = MakeVendorBundle("acme.qnvendor");
    RunInEditFolder();
    WriteState(bundle, false);
    ASSERT_TRUE(PrepareVendorEditInstance(host));
    // A name that the original bundle does not contain, so finding it later proves that the file
    // was replaced.
    prefs.DeviceList.first()->DisplayName = "Acme 6040 Pro";
    WriteJson(VendorEditFolder() + "/vendor.json", CompleteVendorInfo());

    SaveVendorBundleAndExit(host, Exporter());
    EXPECT_TRUE(host.criticals.isEmpty()) << host.criticals.join('\n').toStdString();
    EXPECT_EQ(host.restarts, QStringList { userSettings });
    // The export goes to a temporary file beside the bundle, and none may remain after a good save
    // or a failed one.
    EXPECT_FALSE(QFileInfo::exists(bundle + ".tmp"));
    EXPECT_TRUE(IsCompleteVendorBundle(bundle));
    ZipReader reader(bundle);
    const QJsonDocument device = QJsonDocument::fromJson(reader.ReadFile(reader.FileName(1), 1 << 20));
    QStringList names;
    for (int i = 0; i < reader.FileCount(); ++i)
        names << reader.FileName(i);
    EXPECT_TRUE(names.contains("vendor.json"));
    EXPECT_TRUE(names.contains("KestrixSoftware.json"));
    // Searches all entries, so the test does not depend on the name under which the device is
    // stored.
    bool renamed = false;
    for (const QString& name : names)
        if (reader.ReadFile(name, 1 << 20).contains("Acme 6040 Pro")) renamed = true;
    EXPECT_TRUE(renamed);
}

TEST_F(VendorEditModeTest, AFailedExportLeavesTheBundleAsItWas)
{
    const QString bundle = MakeVendorBundle("acme.qnvendor");
    RunInEditFolder();
    WriteState(bundle, true);
    // A device and complete vendor information are needed to pass both checks, or the save would
    // stop before it calls the exporter.
    auto* device = new UserDeviceDef;
    device->Name = "Custom GCode";
    device->GUID = "ACME000001";
    prefs.DeviceList.append(device);
    WriteJson(VendorEditFolder() + "/vendor.json", CompleteVendorInfo());
    // Leaves a file that exists but is no zip. The save has to examine what was written, since
    // this exporter reports no error.
    SaveVendorBundleAndExit(host, [](const QString& path) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("half a zip");
    });
    ASSERT_EQ(host.criticals.size(), 1);
    EXPECT_TRUE(host.criticals.first().contains("The bundle was not changed."));
    EXPECT_FALSE(QFileInfo::exists(bundle + ".tmp"));
    EXPECT_TRUE(IsCompleteVendorBundle(bundle));
    // Without a restart the user stays in edit mode, with the edits at hand for another try.
    EXPECT_TRUE(host.restarts.isEmpty());
}

TEST_F(VendorEditModeTest, LeavingAsksOnlyWhenAsked)
{
    RunInEditFolder();
    // No bundle is made under this name; leaving needs the return folder from the state file and
    // nothing from the bundle.
    WriteState(dir.path() + "/acme.qnvendor", true);
    host.answer = false;
    ExitVendorEditMode(host, true);
    EXPECT_TRUE(host.restarts.isEmpty());
    host.answer = true;
    ExitVendorEditMode(host, true);
    EXPECT_EQ(host.restarts, QStringList { userSettings });
    // Both calls with true asked, the refused and the accepted one. The call with false below must
    // leave the count at 2.
    EXPECT_EQ(host.questions.size(), 2);
    ExitVendorEditMode(host, false);
    EXPECT_EQ(host.questions.size(), 2);
}

TEST_F(VendorEditModeTest, AStaleEditFolderGoesUnlessItHeldUnsavedEdits)
{
    // A lock held by a live instance outranks everything and keeps the folder. Without one the
    // folder goes, and the imported flag decides whether it is moved to the backup or just
    // removed.
    struct Case
    {
        const char* name;
        bool imported;
        bool locked;
        bool folderKept;
        bool backup;
    };
    const Case cases[] = {
        { "import pending", false, false, false, false },
        { "edited, never saved", true, false, false, true },
        { "a live instance", true, true, true, false },
    };
    for (const Case& c : cases) {
        QDir(VendorEditFolder()).removeRecursively();
        QDir(VendorEditBackupFolder()).removeRecursively();
        WriteState(dir.path() + "/acme.qnvendor", c.imported);
        // A marker that travels with the folder, so the place where it turns up shows what became
        // of the folder.
        WriteJson(VendorEditFolder() + "/prefs-edit.json", { { "name", c.name } });
        // Made anew in each pass. Its destructor releases the lock, so the folder can be removed
        // afterwards.
        QLockFile lock(VendorEditFolder() + "/vendor-edit.lock");
        if (c.locked) {
            ASSERT_TRUE(lock.tryLock(0));
        }
        RemoveStaleVendorEditFolder();
        EXPECT_EQ(QFileInfo::exists(VendorEditFolder()), c.folderKept) << c.name;
        EXPECT_EQ(QFileInfo::exists(VendorEditBackupFolder() + "/prefs-edit.json"), c.backup) << c.name;
    }
    // A later stale folder replaces the one backup.
    QDir(VendorEditFolder()).removeRecursively();
    WriteState(dir.path() + "/acme.qnvendor", true);
    WriteJson(VendorEditFolder() + "/second.json", {});
    RemoveStaleVendorEditFolder();
    EXPECT_TRUE(QFileInfo::exists(VendorEditBackupFolder() + "/second.json"));
    EXPECT_FALSE(QFileInfo::exists(VendorEditBackupFolder() + "/prefs-edit.json"));
}

} // namespace
