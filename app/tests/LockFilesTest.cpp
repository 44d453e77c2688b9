#include "app/LockFiles.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The hook for one test: reset whatever the test's end.
struct MomentHook
{
    explicit MomentHook(std::function<void(LockFiles::Moment, const QString&)> hook)
    {
        LockFiles::SetMomentHookForTests(std::move(hook));
    }
    ~MomentHook() { LockFiles::SetMomentHookForTests({}); }
    MomentHook(const MomentHook&) = delete;
    MomentHook& operator=(const MomentHook&) = delete;
};

} // namespace

TEST(LockFilesTest, ALockNamingThisProcessThatNobodyHoldsIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.lock"));
    ASSERT_FALSE(LeftByADeadHolder(path).isEmpty());
    {
        QLockFile qt(path);
        qt.setStaleLockTime(0);
        ASSERT_FALSE(qt.tryLock(0)) << "the process id alone reads as a live holder";
    }
    LockFiles::Lock lock(path);
    EXPECT_TRUE(lock.tryLock());
    EXPECT_TRUE(lock.isLocked());

    // Held now, by this process: no second holder, here or anywhere.
    LockFiles::Lock again(path);
    EXPECT_FALSE(again.tryLock());
    EXPECT_EQ(again.error(), LockFiles::Lock::Error::Held);
    EXPECT_FALSE(LockFiles::FailureText(again).isEmpty());
    lock.unlock();
    EXPECT_FALSE(QFile::exists(path)) << "a lock let go of leaves no file";
    EXPECT_TRUE(again.tryLock());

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

    LockFiles::Lock lock(path);
    EXPECT_FALSE(lock.tryLock(50));
    EXPECT_EQ(lock.error(), LockFiles::Lock::Error::Held);
    EXPECT_TRUE(QFile::exists(path));

    // Its end lets go of the flock: the lock is free to take.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(lock.tryLock());
}

TEST(LockFilesTest, ALockThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    LockFiles::Lock lock(dir.filePath(QStringLiteral("no/such/folder/record.lock")));
    EXPECT_FALSE(lock.tryLock(50));
    EXPECT_NE(lock.error(), LockFiles::Lock::Error::Held);
    EXPECT_TRUE(LockFiles::FailureText(lock).contains(QStringLiteral("record.lock")));
    EXPECT_TRUE(LockFiles::FailureText(lock).contains(QStringLiteral("No such file")))
        << LockFiles::FailureText(lock).toStdString();
}

namespace {

// A lock file as a holder on some machine wrote it.
struct WrittenByCase
{
    const char* name;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
    bool takenOver;
};

class WrittenByTest : public ::testing::TestWithParam<WrittenByCase>
{
};

} // namespace

// Nobody here holds the flock of any of these files. One that another
// machine wrote may be held there with a flock this machine does not see
// (NFS with local locks): never taken. The same boot of this kernel sees
// every flock, whatever host name a container gave itself.
TEST_P(WrittenByTest, OnlyAFileOfThisMachineIsJudgedByItsFlock)
{
    const WrittenByCase& c = GetParam();
    const auto value
        = [](const QByteArray& text, const QByteArray& ours) { return text == "ours" ? ours : text; };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.lock"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\nQuenmark\n" + value(c.host, QSysInfo::machineHostName().toUtf8()) + '\n');
        if (!c.machine.isEmpty())
            file.write(value(c.machine, QSysInfo::machineUniqueId()) + '\n'
                + value(c.boot, QSysInfo::bootUniqueId()) + '\n');
    }
    LockFiles::Lock lock(path);
    EXPECT_EQ(lock.tryLock(), c.takenOver);
    if (!c.takenOver) {
        EXPECT_EQ(lock.error(), LockFiles::Lock::Error::Held);
        EXPECT_TRUE(LockFiles::FailureText(lock).contains(
            QString::fromUtf8(value(c.host, QSysInfo::machineHostName().toUtf8()))))
            << LockFiles::FailureText(lock).toStdString();
        EXPECT_TRUE(QFile::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, WrittenByTest,
    ::testing::Values(WrittenByCase { "ThisHostByNameOnly", "ours", {}, {}, true },
        WrittenByCase { "AnotherHostByNameOnly", "cutter.example", {}, {}, false },
        WrittenByCase { "ThisMachineAnEarlierBoot", "ours", "ours", "an-earlier-boot", true },
        WrittenByCase {
            "ThisKernelAContainersHostName", "container.example", "another-machine-id", "ours", true },
        WrittenByCase { "AnotherMachineOfTheSameName", "ours", "another-machine-id", "another-boot", false },
        WrittenByCase { "AnotherMachine", "cutter.example", "another-machine-id", "another-boot", false }),
    [](const ::testing::TestParamInfo<WrittenByCase>& info) { return std::string(info.param.name); });

namespace {

// A take cut short at its moments: the holder lets go once the name is open,
// and a third takes the lock at the moment of the case.
struct BetweenCase
{
    const char* name;
    LockFiles::Moment moment;
};

class BetweenTest : public ::testing::TestWithParam<BetweenCase>
{
};

} // namespace

// The second holds the file it opened once its holder let go, but the name
// no longer names that file and the third took the lock under it: at every
// point one holder at most, the third.
TEST_P(BetweenTest, ATakeThatAReleaseAndAnotherTakeCameBetweenDoesNotHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restore.qn.lock"));
    LockFiles::Lock first(path);
    LockFiles::Lock second(path);
    LockFiles::Lock third(path);
    ASSERT_TRUE(first.tryLock());
    bool letGo = false;
    bool cameBetween = false;
    {
        MomentHook hook([&](LockFiles::Moment moment, const QString&) {
            if (!letGo && moment == LockFiles::Moment::Opened) {
                letGo = true;
                first.unlock();
            }
            if (letGo && !cameBetween && moment == GetParam().moment) {
                cameBetween = true;
                EXPECT_TRUE(third.tryLock());
            }
        });
        EXPECT_FALSE(second.tryLock());
    }
    ASSERT_TRUE(cameBetween);
    EXPECT_TRUE(third.isLocked());
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(second.error(), LockFiles::Lock::Error::Held);
    third.unlock();
    EXPECT_TRUE(second.tryLock());
}

INSTANTIATE_TEST_SUITE_P(Moments, BetweenTest,
    ::testing::Values(BetweenCase { "OpenedBeforeItsFlock", LockFiles::Moment::Opened },
        BetweenCase { "FlockedBeforeTheNameIsChecked", LockFiles::Moment::Flocked }),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

// The holder has removed the name and not yet let go of its flock: another
// takes the lock anew, and the first's end takes nothing from it.
TEST(LockFilesTest, AReleaseCutShortLeavesTheNextHolderItsLock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restore.qn.lock"));
    LockFiles::Lock first(path);
    LockFiles::Lock second(path);
    LockFiles::Lock third(path);
    ASSERT_TRUE(first.tryLock());
    bool cameBetween = false;
    {
        MomentHook hook([&](LockFiles::Moment moment, const QString&) {
            if (cameBetween || moment != LockFiles::Moment::Released) return;
            cameBetween = true;
            EXPECT_TRUE(second.tryLock());
        });
        first.unlock();
    }
    ASSERT_TRUE(cameBetween);
    EXPECT_TRUE(second.isLocked());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(third.tryLock());
    second.unlock();
    EXPECT_TRUE(third.tryLock());
}

// ---- Many contenders at once.

// Run by the stress test: takes the lock QM_LOCK_CONTENDER_ROUNDS times,
// each time making a mark only one holder can make at once, and says how
// often the mark was there already (another held the lock too). With
// QM_LOCK_CONTENDER_JITTER every moment of its takes and releases is
// stretched by a pause of up to half a millisecond.
TEST(LockContenderChild, TakesTheLockAgainAndAgain)
{
    const QString path = qEnvironmentVariable("QM_LOCK_CONTENDER_PATH");
    if (path.isEmpty()) GTEST_SKIP() << "only run as a contender by the stress test";
    const int rounds = qEnvironmentVariableIntValue("QM_LOCK_CONTENDER_ROUNDS");
    std::unique_ptr<MomentHook> jitter;
    if (qEnvironmentVariableIsSet("QM_LOCK_CONTENDER_JITTER")) {
        jitter = std::make_unique<MomentHook>([](LockFiles::Moment, const QString&) {
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(500)));
        });
    }
    const QByteArray mark = QFile::encodeName(path) + ".holder";
    int doubles = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        LockFiles::Lock lock(path);
        while (!lock.tryLock(1000)) {
            if (lock.error() != LockFiles::Lock::Error::Held) {
                ++failures;
                break;
            }
        }
        if (!lock.isLocked()) continue;
        const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) ++doubles;
            continue;
        }
        ::close(fd);
        QThread::yieldCurrentThread();
        ::unlink(mark.constData());
    }
    std::printf("rounds=%d doubles=%d failures=%d\n", rounds, doubles, failures);
    std::fflush(stdout);
}

namespace {

// The number after "name=" in what a contender said; -1 without one.
int Said(const QByteArray& said, const char* name)
{
    const QByteArray key = QByteArray(name) + '=';
    const qsizetype at = said.lastIndexOf(key);
    if (at < 0) return -1;
    qsizetype end = at + key.size();
    while (end < said.size() && said.at(end) >= '0' && said.at(end) <= '9')
        ++end;
    return said.mid(at + key.size(), end - at - key.size()).toInt();
}

bool PidNamespacesAvailable()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
        { QStringLiteral("-p"), QStringLiteral("-f"), QStringLiteral("--mount-proc"),
            QStringLiteral("true") });
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

} // namespace

// Eight processes take one lock in turn as fast as they can, half of them
// each in a PID namespace of its own, where every one is process 1 and
// writes that id: never do two hold it at once. The run is bounded by its
// rounds (QM_LOCK_STRESS_ROUNDS each, 150 unless given), half of the
// contenders with every moment of a take and a release stretched.
TEST(LockFilesTest, ContendersInAndOutOfPidNamespacesNeverHoldOneLockTwice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restore.qn.lock"));
    bool given = false;
    int rounds = qEnvironmentVariableIntValue("QM_LOCK_STRESS_ROUNDS", &given);
    if (!given || rounds <= 0) rounds = 150;
    const bool namespaces = PidNamespacesAvailable();
    std::vector<std::unique_ptr<QProcess>> contenders;
    for (int i = 0; i < 8; ++i) {
        auto contender = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_LOCK_CONTENDER_PATH"), path);
        env.insert(QStringLiteral("QM_LOCK_CONTENDER_ROUNDS"), QString::number(rounds));
        if (i % 4 >= 2) env.insert(QStringLiteral("QM_LOCK_CONTENDER_JITTER"), QStringLiteral("1"));
        contender->setProcessEnvironment(env);
        contender->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList test { QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=LockContenderChild.TakesTheLockAgainAndAgain") };
        if (namespaces && i % 2 == 1)
            contender->start(QStringLiteral("unshare"),
                QStringList { QStringLiteral("-p"), QStringLiteral("-f"), QStringLiteral("--mount-proc") }
                    + test);
        else
            contender->start(test.first(), test.mid(1));
        ASSERT_TRUE(contender->waitForStarted(30000));
        contenders.push_back(std::move(contender));
    }
    int doubles = 0;
    for (const auto& contender : contenders) {
        // Bounded by the rounds, not by a time: a loaded machine only slows it.
        ASSERT_TRUE(contender->waitForFinished(-1));
        const QByteArray said = contender->readAllStandardOutput();
        EXPECT_EQ(contender->exitCode(), 0) << said.constData();
        EXPECT_EQ(Said(said, "rounds"), rounds) << said.constData();
        EXPECT_EQ(Said(said, "failures"), 0) << said.constData();
        doubles += std::max(Said(said, "doubles"), 0);
    }
    EXPECT_EQ(doubles, 0);
    EXPECT_FALSE(QFile::exists(path));
    if (!namespaces) GTEST_SKIP() << "no PID namespace here (unshare -p -f --mount-proc refused): all plain";
}

// A lock held only for the moment of an edit, left by another machine (a
// shared home after that machine crashed mid-edit, a home copied from it):
// stale once older than its stated time, whatever machine wrote it; younger,
// it is not waited for, since no wait here sees that machine let go.
TEST(LockFilesTest, AnEditLockOfAnotherMachineIsStaleAfterItsTimeAndNeverWaitedFor)
{
    const struct
    {
        const char* name;
        qint64 ageSeconds;
        bool taken;
    } cases[] = {
        { "written an hour ago", 3600, true },
        { "written an hour ahead by another clock", -3600, true },
        { "written just now", 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("restore.qn.lock"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("4242\nQuenmark\nfarhost\nanother-machine-id\nanother-boot\n");
        }
        const timespec when { std::time(nullptr) - c.ageSeconds, 0 };
        const timespec times[2] = { when, when };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        int attempts = 0;
        MomentHook hook([&](LockFiles::Moment moment, const QString&) {
            if (moment == LockFiles::Moment::Opened) ++attempts;
        });
        LockFiles::Lock lock(path);
        lock.setStaleAfter(30000);
        EXPECT_EQ(lock.tryLock(5000), c.taken);
        if (c.taken) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains("farhost")) << "the file is this holder's now";
        } else {
            EXPECT_TRUE(LockFiles::FailureText(lock).contains(QStringLiteral("farhost")));
            EXPECT_EQ(attempts, 1) << "no wait for another machine's holder";
        }
        // A lock of a whole run is another machine's for ever.
        lock.unlock();
        if (!c.taken) {
            LockFiles::Lock runLock(path);
            EXPECT_FALSE(runLock.tryLock());
        }
    }
}
