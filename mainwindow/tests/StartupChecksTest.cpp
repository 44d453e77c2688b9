#include "mainwindow/window/StartupChecks.h"
#include "mainwindow/StartupPrompts.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "net/UsageUpload.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/HelpDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The licence viewer as its dialog would behave: accepted or not before, and
// what the user answers.
struct LicenceStub
{
    bool alreadyAccepted = true;
    int answer = QDialog::Accepted;
    int made = 0;
    int shown = 0;
};

// The window as the checks see it: its preferences, a parent for the
// questions, and records of what the checks asked of it.
class FakeStartupHost : public StartupChecksHost
{
public:
    QWidget* StartupParent() override { return &parent; }
    Preferences& StartupPreferences() override { return preferences; }
    void ScheduleTask(int delayMs, std::function<void()> task) override
    {
        tasks.push_back({ delayMs, task });
    }
    void ExitProgram(int code) override { exitCodes << code; }
    // The job-control dock installs the real device list; here it only
    // records that it was offered.
    void OpenDeviceManager() override { ++deviceLists; }
    void ApplySimpleMode(bool simple) override { simpleModes << simple; }
    bool ProjectLoaded() const override { return projectLoaded; }
    bool OfferRestoreFromBackup() override
    {
        ++restoreOffers;
        return false;
    }
    void ForgoRestoreOffer() override { ++restoreOffersForgone; }
    void NewProjectSetup() override { ++projectSetUps; }
    void StartVendorEditSession() override { ++vendorSessions; }
    void CleanVendorEditFolder() override { ++vendorFoldersCleaned; }
    void SetUpVendorEditProject() override { ++vendorProjects; }
    void UpdateWebFiles() override { }
    void StartAutoUpdateCheck() override { }

    QWidget parent;
    Preferences preferences;
    std::vector<std::pair<int, std::function<void()>>> tasks;
    QList<int> exitCodes;
    int deviceLists = 0;
    QList<bool> simpleModes;
    bool projectLoaded = false;
    int restoreOffers = 0;
    int restoreOffersForgone = 0;
    int projectSetUps = 0;
    int vendorSessions = 0;
    int vendorFoldersCleaned = 0;
    int vendorProjects = 0;
};

class StartupChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFirstInstance(true);
        // The agreement's viewer reads what was accepted from the record.
        savedPreferences = theApp.preferences;
        theApp.preferences = &host.preferences;
        checks.telemetryMandatory = [this] { return mandatory; };
        checks.runStartupDialog = [this](QDialog& dialog) {
            deviceDialogs << dialog.metaObject()->className();
            return deviceAnswer;
        };
        DialogFactory& factory = DialogFactory::instance();
        savedRunModal = factory.runModal;
        factory.addDialog<>(QLatin1String(DialogNames::LicenceAgreement), [this](QWidget* parent) {
            ++licence.made;
            auto* dialog = new QDialog(parent);
            dialog->setProperty("alreadyAccepted", licence.alreadyAccepted);
            return dialog;
        });
        factory.runModal = [this](QDialog&) {
            ++licence.shown;
            return licence.answer;
        };
        cncToolLibrary::App().Clear();
    }
    void TearDown() override
    {
        DialogFactory& factory = DialogFactory::instance();
        factory.remove(QLatin1String(DialogNames::LicenceAgreement));
        factory.remove(QLatin1String(DialogNames::UnsentCrashReports));
        factory.runModal = savedRunModal;
        theApp.preferences = savedPreferences;
        cncToolLibrary::App().Clear();
        theApp.currentDevice = nullptr;
        SetFirstInstance(true);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }

    Preferences& prefs() const { return *theApp.preferences; }
    QString settings(const QString& name) const { return dir.filePath(QStringLiteral("settings/") + name); }
    QStringList asked() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }
    QList<int> delays() const
    {
        QList<int> list;
        for (const auto& task : tasks)
            list << task.first;
        return list;
    }
    // Runs the first queued task of the delay and forgets it.
    void RunTask(int delay)
    {
        for (auto it = tasks.begin(); it != tasks.end(); ++it) {
            if (it->first != delay) continue;
            const std::function<void()> task = it->second;
            tasks.erase(it);
            task();
            return;
        }
        ADD_FAILURE() << "no task at " << delay << " ms";
    }
    // A user who has seen the usage-data question and has a machine.
    void SettledUser()
    {
        prefs().TelemetryLastMsgVersion = GetAppVersion().text;
        auto* device = new UserDeviceDef;
        device->DisplayName = QStringLiteral("Router");
        prefs().DeviceList.append(device);
    }
    void WriteUnsentCrashReport()
    {
        QDir().mkpath(settings(QStringLiteral("crash_reports")));
        QFile f(settings(QStringLiteral("crash_reports/Quenmark_Crash_20260101-120000.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stack");
    }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    RecordingMessageBoxResponder answers;
    FakeStartupHost host;
    StartupChecks checks { host };
    std::vector<std::pair<int, std::function<void()>>>& tasks = host.tasks;
    QList<int>& exitCodes = host.exitCodes;
    int& deviceLists = host.deviceLists;
    bool mandatory = false;
    int deviceAnswer = 1;
    QStringList deviceDialogs;
    LicenceStub licence;
    std::function<int(QDialog&)> savedRunModal;
    Preferences* savedPreferences = nullptr;
};

} // namespace

TEST(UsageDataConsentTest, AsksWhenTheMajorOrMinorVersionChanged)
{
    const struct
    {
        const char* stored;
        bool asks;
    } cases[] = {
        { "1.0.07", false },
        { "1.0.00-Beta-3", false },
        { "0.9.05", true },
        { "1.1.00", true },
        { "", true },
        { "not a version", true },
    };
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    const Version program = Version::Parse(QStringLiteral("1.0.00"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const bool mandatory : { false, true }) {
            Preferences prefs;
            prefs.TelemetryLastMsgVersion = QString::fromLatin1(c.stored);
            prefs.TelemetryEnabled = true;
            answers.requests.clear();
            answers.reply = 1; // "&No"
            EXPECT_EQ(AskUsageDataConsent(nullptr, prefs, program, mandatory), !c.asks);
            ASSERT_EQ(answers.requests.size(), c.asks ? 1 : 0);
            if (!c.asks) {
                EXPECT_EQ(prefs.TelemetryLastMsgVersion, QString::fromLatin1(c.stored));
                continue;
            }
            const MessageRequest& r = answers.requests.first();
            EXPECT_EQ(r.title, QStringLiteral("Send Anonymous Usage Data"));
            EXPECT_EQ(r.defaultIndex, 0); // Yes
            EXPECT_EQ(r.text.startsWith(QStringLiteral("This is pre-release software")), mandatory);
            EXPECT_EQ(prefs.TelemetryLastMsgVersion, QStringLiteral("1.0.00"));
            // Only an optional choice is stored.
            EXPECT_EQ(prefs.TelemetryEnabled, mandatory);
        }
    }
    SetMessageBoxResponder(nullptr);
}

TEST_F(StartupChecksTest, RefusingMandatoryUsageDataClosesTheProgramAndOptionalGoesOn)
{
    SettledUser();
    prefs().TelemetryLastMsgVersion.clear();
    mandatory = true;
    answers.reply = 1;
    checks.Run();
    EXPECT_EQ(asked(), (QStringList { "Send Anonymous Usage Data", "Send Anonymous Usage Data" }));
    EXPECT_TRUE(answers.requests.at(1).text.contains("you must send anonymous usage data"));
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    EXPECT_TRUE(tasks.empty());

    prefs().TelemetryLastMsgVersion.clear();
    prefs().TelemetryEnabled = true;
    mandatory = false;
    answers.requests.clear();
    exitCodes.clear();
    checks.Run();
    EXPECT_EQ(asked(), QStringList { "Send Anonymous Usage Data" });
    EXPECT_FALSE(prefs().TelemetryEnabled);
    EXPECT_TRUE(exitCodes.isEmpty());
    // The set-up of a new project follows.
    EXPECT_EQ(delays(), QList<int> { 0 });
}

// A pre-release build with no usage service configured (as a build from
// source is) would send nothing: "No" is stored and the program goes on.
TEST_F(StartupChecksTest, WithoutAUsageServiceNoIsStoredAndTheProgramGoesOn)
{
    if (!UsageSubmitUrl().isEmpty()) GTEST_SKIP() << "this build names a usage service";
    const bool savedMode = theApp.releaseMode;
    const auto restore = qScopeGuard([savedMode] { theApp.releaseMode = savedMode; });
    theApp.releaseMode = false;
    SettledUser();
    prefs().TelemetryLastMsgVersion.clear();
    prefs().TelemetryEnabled = true;
    checks.telemetryMandatory = nullptr; // the build's own answer
    answers.reply = 1; // "&No"
    checks.Run();
    EXPECT_EQ(asked(), QStringList { "Send Anonymous Usage Data" });
    EXPECT_FALSE(answers.requests.first().text.contains("exit"))
        << answers.requests.first().text.toStdString();
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(prefs().TelemetryEnabled);
    EXPECT_EQ(prefs().TelemetryLastMsgVersion, GetAppVersion().text);
    EXPECT_EQ(delays(), QList<int> { 0 });
}

TEST_F(StartupChecksTest, RejectedAgreementClosesTheProgramAndAnAcceptedOneIsNotShown)
{
    SettledUser();
    checks.Run();
    EXPECT_EQ(licence.made, 1);
    EXPECT_EQ(licence.shown, 0);
    EXPECT_TRUE(exitCodes.isEmpty());

    licence.alreadyAccepted = false;
    licence.answer = QDialog::Rejected;
    tasks.clear();
    checks.Run();
    EXPECT_EQ(licence.shown, 1);
    EXPECT_EQ(asked(), QStringList { "Quenmark EULA" });
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    EXPECT_TRUE(tasks.empty());
}

TEST_F(StartupChecksTest, AnAgreementClosedByTheProgramsEndAsksNothingMore)
{
    SettledUser();
    licence.alreadyAccepted = false;
    // A termination request closes every window, the agreement with them.
    DialogFactory::instance().runModal = [this](QDialog&) {
        ++licence.shown;
        theApp.mainWindowClosing = true;
        return int(QDialog::Rejected);
    };
    const auto reopen = qScopeGuard([] { theApp.mainWindowClosing = false; });
    checks.Run();
    EXPECT_EQ(licence.shown, 1);
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_TRUE(tasks.empty());
}

TEST_F(StartupChecksTest, TheAgreementIsShownUntilAcceptedAndAgainOnceItsTextChanged)
{
    RegisterHelpDialogs();
    const auto unregister = qScopeGuard([] { UnregisterHelpDialogs(); });
    SettledUser();
    QStringList shown;
    DialogFactory::instance().runModal = [&shown](QDialog& dialog) {
        shown << QLatin1String(dialog.metaObject()->className());
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        return dialog.result();
    };
    ASSERT_TRUE(prefs().LastAcceptedEULA.isEmpty());
    checks.Run();
    EXPECT_EQ(shown, QStringList { "EULAViewer" });
    EXPECT_EQ(prefs().LastAcceptedEULA.size(), 24);
    EXPECT_TRUE(exitCodes.isEmpty());

    tasks.clear();
    checks.Run();
    EXPECT_EQ(shown.size(), 1);

    // What was accepted before is another text.
    prefs().LastAcceptedEULA[0]
        = prefs().LastAcceptedEULA[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    tasks.clear();
    checks.Run();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(StartupChecksTest, DefaultToolLibraryIsInstalledOnceAndTakesOverFromADeletedOne)
{
    SettledUser();
    const QString folder = GetToolLibrariesDir();
    const QString installed = QDir(folder).filePath(QStringLiteral("QuenmarkDefault.tools"));
    ASSERT_FALSE(QFile::exists(installed));
    checks.Run();
    ASSERT_TRUE(QFile::exists(installed));
    EXPECT_EQ(QDir::cleanPath(prefs().LastLibraryPath), QDir::cleanPath(installed));
    EXPECT_TRUE(cncToolLibrary::App().loaded);

    // The user's own changes to the installed copy survive later starts, and
    // a library that was deleted falls back to it.
    {
        QFile f(installed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    const QString gone = QDir(folder).filePath(QStringLiteral("Mine.tools"));
    prefs().LastLibraryPath = gone;
    cncToolLibrary::App().Clear();
    checks.Run();
    EXPECT_EQ(QDir::cleanPath(prefs().LastLibraryPath), QDir::cleanPath(installed));
    QFile f(installed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{}"));
}

TEST_F(StartupChecksTest, WithoutADeviceTheSetUpDialogDecides)
{
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    prefs().SimpleMode = true;

    // "Go back": every check runs again from the agreement on.
    deviceAnswer = 0;
    checks.Run();
    EXPECT_EQ(deviceLists, 1) << "the device list comes before the set-up question";
    EXPECT_EQ(deviceDialogs, QStringList { "InitialDeviceDialog" });
    EXPECT_EQ(delays(), QList<int> { 0 });
    EXPECT_TRUE(prefs().DeviceList.isEmpty());
    RunTask(0);
    EXPECT_EQ(licence.made, 2);
    EXPECT_EQ(deviceDialogs.size(), 2);

    // "Quit".
    tasks.clear();
    deviceAnswer = 2;
    checks.Run();
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    EXPECT_TRUE(tasks.empty());

    // "Create a dummy machine".
    deviceAnswer = 1;
    checks.Run();
    ASSERT_EQ(prefs().DeviceList.size(), 1);
    const UserDeviceDef* device = prefs().DeviceList.first();
    EXPECT_EQ(device->Name, QStringLiteral("Custom GCode"));
    EXPECT_EQ(device->DisplayName, QStringLiteral("Custom GCode"));
    EXPECT_EQ(device->ConnectionType, 13);
    EXPECT_EQ(device->Width, 300.0f);
    EXPECT_EQ(device->Height, 300.0f);
    EXPECT_FALSE(prefs().SimpleMode);
    EXPECT_EQ(prefs().units, 1);
    // The new project's set-up and the update tasks follow; a backup of the
    // last run is not offered now and no longer holds the auto-save.
    EXPECT_EQ(delays(), (QList<int> { 0, 1500, 2000 }));
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(host.restoreOffers, 0);
    EXPECT_EQ(host.restoreOffersForgone, 1);
}

TEST_F(StartupChecksTest, StartupDeviceListRunsBeforeTheSetUpQuestion)
{
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    int opened = 0;
    checks.openStartupDeviceManager = [&](QWidget* parent) {
        ++opened;
        EXPECT_EQ(parent, &host.parent);
        prefs().DeviceList.append(new UserDeviceDef);
    };
    checks.Run();
    EXPECT_EQ(opened, 1);
    // A device was made there: no set-up question.
    EXPECT_TRUE(deviceDialogs.isEmpty());
    checks.Run();
    EXPECT_EQ(opened, 1);
}

TEST_F(StartupChecksTest, VendorEditModeSkipsAgreementConsentLibraryAndDevices)
{
    QFile marker(settings(QStringLiteral("vendor-edit.json")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    checks.Run();
    EXPECT_EQ(licence.made, 0);
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_TRUE(prefs().LastLibraryPath.isEmpty());
    EXPECT_FALSE(
        QFile::exists(QDir(GetToolLibrariesDir()).filePath(QStringLiteral("QuenmarkDefault.tools"))));
    EXPECT_TRUE(deviceDialogs.isEmpty());
    EXPECT_EQ(host.vendorSessions, 1);
    EXPECT_EQ(host.vendorFoldersCleaned, 0);
    // The project takes the device's set-up, then the update tasks queue.
    EXPECT_EQ(delays(), QList<int> { 0 });
    RunTask(0);
    EXPECT_EQ(host.vendorProjects, 1);
    EXPECT_EQ(host.projectSetUps, 0);
    EXPECT_EQ(delays(), (QList<int> { 1500, 2000 }));
}

TEST_F(StartupChecksTest, CrashReportPromptIsQueuedOnlyForTheFirstInstance)
{
    SettledUser();
    WriteUnsentCrashReport();
    QStringList reports;
    DialogFactory::instance().addRunner<QString>(
        QLatin1String(DialogNames::UnsentCrashReports), [&](QWidget* parent, QString report) {
            EXPECT_EQ(parent, &host.parent);
            reports << report;
        });
    checks.RunUpdateCheck();
    EXPECT_EQ(delays(), (QList<int> { 1500, 2000, 2500 }));
    RunTask(2500);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports.first().isEmpty());

    // "Don't ask me again" holds.
    tasks.clear();
    prefs().AskToSendCrashReports = false;
    checks.RunUpdateCheck();
    EXPECT_EQ(delays(), (QList<int> { 1500, 2000 }));

    // A second instance neither offers the reports nor reads the restore file.
    prefs().AskToSendCrashReports = true;
    tasks.clear();
    SetFirstInstance(false);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    QFile backup(settings(QStringLiteral("backup.qnpj")));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    {
        QFile f(restore);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AutoSaveFiles::RestoreText(QStringLiteral("<untitled>"), backup.fileName()));
    }
    checks.Run();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(host.restoreOffers, 0);
    EXPECT_TRUE(QFile::exists(restore));
    EXPECT_EQ(delays(), QList<int> { 0 });
    checks.RunUpdateCheck();
    EXPECT_EQ(delays(), (QList<int> { 0, 1500, 2000 }));
}

// The new project's set-up is queued once the checks are through; a file a
// second start handed over while their questions were open, opened before
// the set-up runs, needs none: the update tasks follow instead. Whether a
// dummy machine was just made or a machine was there.
TEST_F(StartupChecksTest, AFileOpenedBeforeTheQueuedSetUpRunsNeedsNoNewProject)
{
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    // No machine at first: the dummy one is made, and is there the next time.
    for (const bool dummyMachine : { true, false }) {
        SCOPED_TRACE(dummyMachine ? "a dummy machine made" : "a machine there");
        ASSERT_EQ(prefs().DeviceList.isEmpty(), dummyMachine);
        tasks.clear();
        host.projectSetUps = 0;
        host.projectLoaded = false;
        checks.Run();
        const auto queued
            = std::count_if(tasks.begin(), tasks.end(), [](const auto& task) { return task.first == 0; });
        ASSERT_EQ(queued, 1);
        host.projectLoaded = true;
        RunTask(0);
        EXPECT_EQ(host.projectSetUps, 0);
        EXPECT_TRUE(delays().contains(1500)) << "the update tasks follow";

        tasks.clear();
        host.projectLoaded = false;
        checks.Run();
        RunTask(0);
        EXPECT_EQ(host.projectSetUps, 1) << "without a file the set-up runs";
    }
}
