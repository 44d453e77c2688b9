#include "app/LockFiles.h"
#include "app/SingleInstance.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a holder that died without a word leaves: its lock file, whole, with
// nobody's flock on it. Made by this process, it names this process's id, as
// a copy in a PID namespace of its own leaves it to the next copy there.
QByteArray LeftByADeadHolder(const QString& path)
{
    QByteArray content;
    {
        QLockFile taken(path);
        if (!taken.tryLock(0)) return {};
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
    return content;
}

} // namespace

TEST(LockFilesTest, ALockNamingThisProcessThatNobodyHoldsIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.lock"));
    ASSERT_FALSE(LeftByADeadHolder(path).isEmpty());
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    ASSERT_FALSE(lock.tryLock(0)) << "the process id alone reads as a live holder";
    EXPECT_TRUE(LockFiles::TryLock(lock));
    EXPECT_TRUE(lock.isLocked());

    // Held now, by this process: no second holder, here or anywhere.
    QLockFile again(path);
    again.setStaleLockTime(0);
    EXPECT_FALSE(LockFiles::TryLock(again));
    EXPECT_EQ(again.error(), QLockFile::LockFailedError);
    EXPECT_FALSE(LockFiles::FailureText(again).isEmpty());
    lock.unlock();
    EXPECT_TRUE(LockFiles::TryLock(again));

    // The single-instance lock has the same blind spot.
    const QString instance = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    ASSERT_FALSE(LeftByADeadHolder(instance).isEmpty());
    InstanceLock first(instance);
    EXPECT_TRUE(first.acquire());
    InstanceLock second(instance);
    EXPECT_FALSE(second.acquire());
}

// Another live process holds the flock, under whatever id the file names
// (here this process's own, the worst case for a judgement by the id).
TEST(LockFilesTest, ALockAnotherLiveProcessHoldsIsNotTaken)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) GTEST_SKIP() << "util-linux's flock is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.lock"));
    ASSERT_FALSE(LeftByADeadHolder(path).isEmpty());
    QProcess holder;
    holder.start(
        flock, { QStringLiteral("-n"), path, QStringLiteral("-c"), QStringLiteral("echo held; exec cat") });
    ASSERT_TRUE(holder.waitForStarted(30000));
    QByteArray said;
    while (!said.contains("held") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("held")) << said.constData();

    QLockFile lock(path);
    lock.setStaleLockTime(0);
    EXPECT_FALSE(LockFiles::TryLock(lock));
    EXPECT_EQ(lock.error(), QLockFile::LockFailedError);
    EXPECT_TRUE(QFile::exists(path));

    // Its end lets go of the flock: the lock is free to take.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(LockFiles::TryLock(lock));
}

TEST(LockFilesTest, ALockThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    QLockFile lock(dir.filePath(QStringLiteral("no/such/folder/record.lock")));
    EXPECT_FALSE(LockFiles::TryLock(lock, 50));
    EXPECT_NE(lock.error(), QLockFile::LockFailedError);
    EXPECT_TRUE(LockFiles::FailureText(lock).contains(QStringLiteral("record.lock")));
}
