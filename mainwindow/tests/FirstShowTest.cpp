// The first show's work over a recording window.

#include "mainwindow/window/FirstShow.h"

#include "testsupport/RecordingMessageBoxResponder.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Records what the first show asks of the window, in order.
class RecordingFirstShowHost : public FirstShowHost
{
public:
    QWidget* FirstShowParent() override { return &parent; }
    void ApplyStartupFontScale() override { calls << "font"; }
    void SelectStartupDevice() override { calls << "device"; }
    void OpenStartupFile(const QString& path) override { calls << "open " + path; }
    bool PreferencesWereMissing() const override { return preferencesMissing; }
    void ForgetMissingPreferences() override { preferencesMissing = false; }
    void OpenFirstRunHelp() override { calls << "help"; }
    QString ShxFolder() const override { return QStringLiteral("/fonts/shx"); }
    void ScheduleChecks() override { calls << "checks"; }
    void RebuildProfilesMenu() override { calls << "profiles"; }
    void SetupRest() override { calls << "rest"; }

    QWidget parent;
    QStringList calls;
    bool preferencesMissing = false;
};

class FirstShowTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&answers); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    RecordingMessageBoxResponder answers;
    RecordingFirstShowHost host;
    FirstShow firstShow { host };
};

TEST_F(FirstShowTest, TheFileOfTheCommandLineOpensBeforeTheChecksAreQueued)
{
    firstShow.Run({ "Quenmark", "-d", "/p/a.qnpj" });
    EXPECT_EQ(host.calls, (QStringList { "font", "device", "open /p/a.qnpj", "checks", "profiles", "rest" }));
    EXPECT_TRUE(answers.requests.isEmpty());

    host.calls.clear();
    firstShow.Run({ "Quenmark", "--prefsdir", "/p/settings" });
    EXPECT_EQ(host.calls, (QStringList { "font", "device", "checks", "profiles", "rest" }));
}

// The help of a first run and the SHX folder's message come once each.
TEST_F(FirstShowTest, AFirstRunOpensTheHelpOnceAndAMissingShxFolderIsSaidOnce)
{
    host.preferencesMissing = true;
    firstShow.NoteShxFolderMissing();
    firstShow.Run({ "Quenmark" });
    EXPECT_EQ(host.calls, (QStringList { "font", "device", "help", "checks", "profiles", "rest" }));
    EXPECT_FALSE(host.preferencesMissing);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "SHX Font Load");
    EXPECT_EQ(answers.requests[0].text, "SHX Font directory unavailable or does not exist: /fonts/shx");
    EXPECT_EQ(answers.requests[0].parent, &host.parent);

    host.calls.clear();
    firstShow.Run({ "Quenmark" });
    EXPECT_FALSE(host.calls.contains("help"));
    EXPECT_EQ(answers.requests.size(), 1);
}

TEST(FileFromArgumentsTest, OnlyASecondPositionalArgumentIsAFile)
{
    EXPECT_EQ(FileFromArguments({}), QString());
    EXPECT_EQ(FileFromArguments({ "Quenmark" }), QString());
    EXPECT_EQ(FileFromArguments({ "Quenmark", "-l", "-p", "/p/a.qnpj" }), "/p/a.qnpj");
    EXPECT_EQ(FileFromArguments({ "Quenmark", "/p/a.qnpj", "/p/b.qnpj" }), "/p/b.qnpj");
}

} // namespace
