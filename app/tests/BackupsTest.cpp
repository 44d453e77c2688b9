/*
 * Checks the backup lists for machine settings and preferences, and the offer to copy release
 * preferences into a pre-release's own folder. The tests lay out small files, call the handler or
 * transfer function, and look at the returned text or the resulting files. The transfer tests run
 * on HomeSandbox and steer the outcome through the shared theApp, an environment variable and the
 * files present in the two settings folders.
 */
#include "app/MachineBackupHandler.h"
#include "app/PreReleaseTransfer.h"
#include "app/PrefsBackupHandler.h"
#include "app/SettingsPaths.h"

#include "app/tests/HomeSandbox.h"

#include <QFile>
#include <QJsonValue>

namespace {

// Makes missing parent folders first, so tests can name deep paths directly. A failed open ends
// just this helper, not the calling test; the file is closed and flushed when the helper returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with non-empty expected bytes also
// proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MachineBackupTest, ValueTexts)
{
    // Whole numbers print without decimals, even when given as -3.0; fractions get five decimals,
    // so 0.125 becomes "0.12500"; strings pass through unchanged.
    const struct
    {
        QJsonValue value;
        const char* text;
    } cases[] = {
        { QJsonValue(0.5), "0.50000" },
        { QJsonValue(250), "250" },
        { QJsonValue(1), "1" },
        { QJsonValue(0.125), "0.12500" },
        { QJsonValue(-3.0), "-3" },
        { QJsonValue("$100"), "$100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MachineBackupHandler::ValueText(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(MachineBackupTest, DescribeListsSettingsAndReportsParseErrors)
{
    QTemporaryDir dir;
    // Three entries for three outcomes: a full one, one without a description, which is listed
    // with an empty label, and one without an ID, which is left out.
    writeFile(dir.filePath("20240102_030405.qnset"),
        R"({"Settings":[{"ID":"$100","Desc":"X steps","Value":250},{"ID":"$1","Value":0.5},{"Desc":"no id"}]})");
    writeFile(dir.filePath("20240102_030406.qnset"), "{ broken");
    const MachineBackupHandler handler(dir.path(), true);
    const QFileInfoList files = handler.List();
    // The checks below rely on the list order: the earlier time stamp, which is the readable file,
    // comes first.
    ASSERT_EQ(files.size(), 2);
    const QString good = handler.Describe(files.at(0));
    EXPECT_TRUE(good.contains("<li><b>X steps:</b> 250</li>"));
    EXPECT_TRUE(good.contains("<li><b>:</b> 0.50000</li>"));
    EXPECT_FALSE(good.contains("no id"));
    EXPECT_TRUE(handler.Describe(files.at(1)).contains("Machine settings parse error:\n"));
}

TEST(PrefsBackupTest, OnlyTimeStampedFilesAreBackups)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("20240102_030405.qnprefs"), "{}");
    writeFile(dir.filePath("notes.qnprefs"), "{}");
    writeFile(dir.filePath("20240103_000000.qnprefs"), "{}");
    writeFile(dir.filePath("20240104_000000.txt"), "{}");
    const PrefsBackupHandler handler(dir.path());
    const QFileInfoList files = handler.List();
    // List() goes by extension, so notes.qnprefs is among the three and the .txt file is not. The
    // time stamp test is the separate DateText() call, which gives an empty text for a name that
    // is no date.
    ASSERT_EQ(files.size(), 3);
    QStringList dated;
    for (const QFileInfo& file : files)
        if (!BackupHandler::DateText(file).isEmpty()) dated << file.fileName();
    EXPECT_EQ(dated, (QStringList { "20240102_030405.qnprefs", "20240103_000000.qnprefs" }));
    EXPECT_TRUE(handler.Describe(files.at(0)).contains("No configured devices found."));
}

class PreReleaseTransferTest : public HomeSandbox
{
protected:
    QString release() { return GetSettingsDir(true); }
    QString current() { return GetSettingsDir(); }
};

TEST_F(PreReleaseTransferTest, AsksOnlyForAFreshPreReleaseWithReleasePreferences)
{
    writeFile(release() + "/prefs.ini", "{\"a\":1}");
    QString r, c;
    EXPECT_TRUE(PreReleaseTransferWanted(r, c));
    EXPECT_EQ(r, release());
    EXPECT_TRUE(c.endsWith("_PreRelease"));

    // Backups of its own: never asks.
    writeFile(GetPrefsBackupDir() + "/20240101_000000.qnprefs", "{}");
    EXPECT_FALSE(PreReleaseTransferWanted(r, c));
    // Removing the backup brings the question back, so the answer follows the files on disk and is
    // not remembered from the previous call.
    QFile::remove(GetPrefsBackupDir() + "/20240101_000000.qnprefs");
    EXPECT_TRUE(PreReleaseTransferWanted(r, c));

    // Preferences in both folders.
    writeFile(current() + "/prefs.ini", "{}");
    EXPECT_FALSE(PreReleaseTransferWanted(r, c));
    QFile::remove(current() + "/prefs.ini");

    // A release build never asks.
    theApp.releaseMode = true;
    EXPECT_FALSE(PreReleaseTransferWanted(r, c));
    theApp.releaseMode = false;
}

TEST_F(PreReleaseTransferTest, ExplicitFolderNeverAsks)
{
    writeFile(release() + "/prefs.ini", "{}");
    qputenv("KX_SETTINGSFOLDER", QFile::encodeName(dir.filePath("explicit")));
    // Clears any folder kept from the release() call above, so that the variable just set can take
    // effect.
    theApp.settingsDir.clear();
    QString r, c;
    EXPECT_FALSE(PreReleaseTransferWanted(r, c));
}

TEST_F(PreReleaseTransferTest, YesCopiesTheTreeAndKeepsExistingFiles)
{
    writeFile(release() + "/prefs.ini", "release");
    writeFile(release() + "/themes/mine.json", "theme");
    writeFile(release() + "/presets/deep/p.kximg", "preset");
    // The pre-release folder already has a theme but no prefs.ini. The question must still be
    // asked, and this file must survive the copy.
    writeFile(current() + "/themes/mine.json", "kept");
    int asked = 0;
    QString told;
    PreReleaseTransferUi ui;
    ui.ask = [&](const QString&, const QString& text) {
        ++asked;
        EXPECT_TRUE(text.contains("pre-release version of Quenmark"));
        return true;
    };
    ui.tell = [&](const QString&, const QString& text) { told = text; };
    TransferReleasePreferences(ui);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readFile(current() + "/prefs.ini"), QByteArray("release"));
    EXPECT_EQ(readFile(current() + "/presets/deep/p.kximg"), QByteArray("preset"));
    EXPECT_EQ(readFile(current() + "/themes/mine.json"), QByteArray("kept"));
    EXPECT_TRUE(told.contains(release()));

    // Now it has preferences of its own: asked once only.
    TransferReleasePreferences(ui);
    // The first transfer copied prefs.ini, which now counts as the pre-release's own preferences,
    // so the count stays at one.
    EXPECT_EQ(asked, 1);
}

TEST_F(PreReleaseTransferTest, NoCopiesNothing)
{
    writeFile(release() + "/prefs.ini", "release");
    PreReleaseTransferUi ui;
    ui.ask = [](const QString&, const QString&) { return false; };
    bool told = false;
    ui.tell = [&](const QString&, const QString&) { told = true; };
    TransferReleasePreferences(ui);
    EXPECT_FALSE(QFile::exists(current() + "/prefs.ini"));
    // After a refusal there is no closing message either.
    EXPECT_FALSE(told);
}
