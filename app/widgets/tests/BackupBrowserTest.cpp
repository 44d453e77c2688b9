/*
 * Runs the backup browser on temporary folders, once with preferences backups and once with an
 * empty machine settings folder. The checks follow a selection from the list to the selected path,
 * the details text and the clipboard.
 */
#include "app/widgets/BackupBrowser.h"

#include "app/MachineBackupHandler.h"
#include "app/PrefsBackupHandler.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
// failure here does not stop the calling test. The bytes are flushed when the file object closes
// on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(BackupBrowserTest, ListsOnlyTimeStampedFilesAndPreselectsTheNewest)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("20240102_030405.qnprefs"), "{}");
    writeFile(dir.filePath("notes.qnprefs"), "{}");
    // 12636 spaces and the two braces make 12638 bytes; divided by 1024 that is 12.34 KiB, the
    // size expected in the row's text.
    writeFile(dir.filePath("20240301_120000.qnprefs"), QByteArray(12636, ' ') + "{}");
    const PrefsBackupHandler handler(dir.path());
    BackupBrowser browser(handler);
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Load Preferences Backup"));
    ASSERT_EQ(browser.list()->count(), 2);
    ASSERT_EQ(browser.listedBackups().size(), 2);
    EXPECT_EQ(browser.listedBackups().at(1).fileName(), QStringLiteral("20240301_120000.qnprefs"));
    EXPECT_TRUE(browser.list()->item(1)->text().endsWith(QStringLiteral("(12.34 KiB)")))
        << browser.list()->item(1)->text().toStdString();
    // Nothing is selected until the dialog is shown; showing it picks the last row, which is the
    // newest as the list runs from oldest to newest.
    EXPECT_TRUE(browser.selectedPath.isEmpty());

    browser.show();
    EXPECT_EQ(browser.list()->currentRow(), 1);
    EXPECT_EQ(browser.selectedPath, dir.filePath("20240301_120000.qnprefs"));
    EXPECT_TRUE(browser.detailsHtml().contains("No configured devices found."));

    browser.list()->setCurrentRow(0);
    EXPECT_EQ(browser.selectedPath, dir.filePath("20240102_030405.qnprefs"));
    browser.on_CopyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir.filePath("20240102_030405.qnprefs"));
}

TEST(BackupBrowserTest, EmptyFolderSaysSoAndCopyDoesNothing)
{
    QTemporaryDir dir;
    const MachineBackupHandler handler(dir.path(), true);
    BackupBrowser browser(handler);
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Load Machine Settings Backup"));
    EXPECT_TRUE(browser.detailsHtml().contains("No valid backups found."));
    // A known text is put on the clipboard first, so that any write by the two copy actions would
    // show.
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    browser.on_CopyPath();
    browser.on_CopyContent();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"));
    browser.show();
    EXPECT_TRUE(browser.selectedPath.isEmpty());
}
