#include "app/SingleInstance.h"

#include "HandOverTestSupport.h"
#include "RuntimeFolderTestSupport.h"
#include "testsupport/OtherUserChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(InstanceLockTest, OnlyOneHolderAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    InstanceLock first(path);
    InstanceLock second(path);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.heldElsewhere());
    first.release();
    EXPECT_TRUE(second.acquire());
    EXPECT_FALSE(second.heldElsewhere());
    EXPECT_FALSE(first.acquire());
}

TEST(InstanceLockTest, LockOfADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // A process id far beyond the kernel's limit never runs.
    stale.write("99999999\nQuenmark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    InstanceLock lock(path);
    EXPECT_TRUE(lock.acquire());
}

// Only a holder says another instance may run; a lock that cannot be made
// says nothing of one, and the start goes on as a new instance.
TEST(InstanceLockTest, OnlyAHolderElsewhereCountsAsAnotherInstance)
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be made under it.
    QFile notAFolder(dir.filePath(QStringLiteral("run")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    InstanceLock unmade(dir.filePath(QStringLiteral("run/QuenmarkMutex.lock")));
    EXPECT_FALSE(unmade.acquire());
    EXPECT_FALSE(unmade.heldElsewhere());
    EXPECT_FALSE(unmade.failureText().isEmpty());

    if (::geteuid() != 0) {
        // Root writes into a folder without write permission all the same.
        const QString readOnly = dir.filePath(QStringLiteral("ro"));
        ASSERT_TRUE(QDir().mkdir(readOnly));
        ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
        InstanceLock denied(readOnly + QStringLiteral("/QuenmarkMutex.lock"));
        EXPECT_FALSE(denied.acquire());
        EXPECT_FALSE(denied.heldElsewhere()) << denied.failureText().toStdString();
        ::chmod(QFile::encodeName(readOnly).constData(), 0700);
    }

    // Another machine's lock left in the folder: its holder may run there.
    const QString otherMachine = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    QFile file(otherMachine);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("4242\nQuenmark\ncutter.example\nanother-machine-id\nanother-boot\n");
    file.close();
    InstanceLock elsewhere(otherMachine);
    EXPECT_FALSE(elsewhere.acquire());
    EXPECT_TRUE(elsewhere.heldElsewhere());
}

TEST(InstanceLockTest, LockAndHandOverSocketAreInTheRuntimeFolder)
{
    const QString lock = InstanceLock::DefaultPath();
    const QString socket = HandOverSocketPath();
    EXPECT_TRUE(lock.endsWith(QStringLiteral("/QuenmarkMutex.lock")));
    EXPECT_TRUE(socket.endsWith(QStringLiteral("/QuenmarkHandOver.socket")));
    EXPECT_EQ(QFileInfo(lock).path(), QFileInfo(socket).path());
    EXPECT_EQ(QFileInfo(socket).path(), RuntimeFolder());
}

namespace {

struct ForwardCase
{
    const char* name;
    QStringList arguments;
    bool lockNotTaken;
    // The path the window takes; none when nothing is handed over.
    QString handed;
};

class ForwardTest : public HandOverFixture, public ::testing::WithParamInterface<ForwardCase>
{
};

} // namespace

// The window runs in a folder of its own: a relative path goes as this start
// reads it from its working folder ("@" stands for that folder).
TEST_P(ForwardTest, HandsTheFileOfTheCommandLineToTheWindowWhenTheLockIsTaken)
{
    const ForwardCase& c = GetParam();
    ASSERT_TRUE(server.Listen(socketPath));
    EXPECT_EQ(Forward(c.arguments, HandOverReplyWaitMs, c.lockNotTaken), !c.handed.isEmpty());
    QCoreApplication::processEvents();
    QString handed = c.handed;
    handed.replace(QLatin1Char('@'), QDir::currentPath());
    EXPECT_TRUE(Took(c.handed.isEmpty() ? QStringList() : QStringList { handed }))
        << taken.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ForwardTest,
    ::testing::Values(ForwardCase { "ProgramOnly", { "Quenmark" }, true, {} },
        ForwardCase { "OneFile", { "Quenmark", "/home/u/a.qnpj" }, true, "/home/u/a.qnpj" },
        ForwardCase { "LastOfSeveral", { "Quenmark", "a.svg", "b.dxf" }, true, "@/b.dxf" },
        ForwardCase { "Utf8Path", { "Quenmark", QString::fromUtf8("/t/M\xc3\xbcller.qnpj") }, true,
            QString::fromUtf8("/t/M\xc3\xbcller.qnpj") },
        ForwardCase { "RelativeInAFolder", { "Quenmark", "other/./r.qnpj" }, true, "@/other/r.qnpj" },
        // Climbing is left to the system, which climbs from where a link leads.
        ForwardCase { "RelativeClimbing", { "Quenmark", "../r.qnpj" }, true, "@/../r.qnpj" },
        ForwardCase { "DebugFirst", { "Quenmark", "-d", "a.qnpj" }, true, {} },
        ForwardCase { "DashLFirst", { "Quenmark", "-l", "a.qnpj" }, true, {} },
        ForwardCase { "DashPFirst", { "Quenmark", "-p", "a.qnpj" }, true, {} },
        // The options a first start skips are no file here either.
        ForwardCase { "DebugLater", { "Quenmark", "a.qnpj", "-d" }, true, "@/a.qnpj" },
        ForwardCase { "SettingsFolderOnly", { "Quenmark", "--prefsdir", "/cfg" }, true, {} },
        ForwardCase { "ThisStartTookTheLock", { "Quenmark", "a.qnpj" }, false, {} }),
    [](const ::testing::TestParamInfo<ForwardCase>& info) { return std::string(info.param.name); });

TEST(HandOverTest, MessageIsTheCommandPortsLoadWithoutTerminator)
{
    const QByteArray message = HandOverMessage(QStringLiteral("x"));
    EXPECT_EQ(message, QByteArrayLiteral("LOADFILE:x"));
    EXPECT_EQ(message.size(), 10);
}

using HandOverAnswerTest = HandOverFixture;

// Only the window's "OK" ends the second start; every other outcome leaves
// the start to open its own window with the file.
TEST_F(HandOverAnswerTest, OnlyTheWindowsOkCountsAsHandedOver)
{
    const QStringList arguments { "Quenmark", "/t/a.qnpj" };
    // Nobody listens: no socket at all.
    EXPECT_FALSE(Forward(arguments));

    ASSERT_TRUE(server.Listen(socketPath));
    EXPECT_TRUE(Forward(arguments));
    EXPECT_TRUE(Took({ "/t/a.qnpj" }));

    // A window busy with a dialog answers "!" and opens nothing.
    busy = true;
    EXPECT_FALSE(Forward(arguments));
    busy = false;
    QCoreApplication::processEvents();
    EXPECT_EQ(taken.size(), 1);

    // A path longer than a hand-over carries stays with the start.
    EXPECT_FALSE(Forward({ "Quenmark", QString(MaxHandOverBytes, u'x') }));

    // A window that does not answer in time: the start gives up, and the
    // window, once it reads, finds nobody waiting and opens nothing.
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(ForwardToRunningInstance(arguments, true, socketPath, 200))
        << "the window reads only from the event loop, which this thread holds";
    EXPECT_GE(waited.elapsed(), 200);
    // The start that gave up opens the file itself, and the window, reading
    // it with the next starts', does not.
    EXPECT_TRUE(Forward({ "Quenmark", "/t/b.qnpj" }));
    EXPECT_TRUE(Forward({ "Quenmark", "/t/c.qnpj" }));
    EXPECT_TRUE(Took({ "/t/a.qnpj", "/t/b.qnpj", "/t/c.qnpj" })) << taken.join(' ').toStdString();

    // A window that ended without closing left its socket: nobody answers.
    server.Close();
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(
            address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
        const int left = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath));
    EXPECT_FALSE(Forward(arguments));
}

// The start follows no link at the socket's name and takes no file another
// user made there.
TEST_F(HandOverAnswerTest, ALinkOrAnotherUsersFileAtTheNameIsNotFollowed)
{
    const QString real = dir.filePath(QStringLiteral("real.socket"));
    ASSERT_TRUE(server.Listen(real));
    ASSERT_TRUE(QFile::link(real, socketPath));
    EXPECT_FALSE(Forward({ "Quenmark", "/t/a.qnpj" }));
    ASSERT_TRUE(QFile::remove(socketPath));

    QFile plain(socketPath);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(Forward({ "Quenmark", "/t/a.qnpj" }));
    ASSERT_TRUE(QFile::remove(socketPath));

    if (OtherUserChild::Possible()) {
        ASSERT_TRUE(server.Listen(socketPath));
        ASSERT_EQ(
            ::lchown(QFile::encodeName(socketPath).constData(), OtherUserChild::Uid, OtherUserChild::Uid), 0);
        EXPECT_FALSE(Forward({ "Quenmark", "/t/a.qnpj" }));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(taken.isEmpty());
}

// A socket of this user at the name whose listener is another user's (a
// name given away, or chowned to this user): the kernel's credentials of
// the listener decide, and the path never reaches it.
TEST_F(HandOverAnswerTest, AListenerOfAnotherUserIsNeverHandedThePath)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    // The other user makes its socket in a folder it may write.
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), OtherUserChild::Uid, OtherUserChild::Uid), 0);
    socketPath = folder + QLatin1Char('/') + QLatin1String(HandOverSocketName);
    const QByteArray name = QFile::encodeName(socketPath);
    int listening[2];
    ASSERT_EQ(::pipe(listening), 0);
    // 0: a connection came and said nothing; 1: it brought the path; 2: none came.
    OtherUserChild other([&] {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(fd, 4) != 0)
            return 3;
        (void)!::write(listening[1], "r", 1);
        pollfd incoming { fd, POLLIN, 0 };
        if (::poll(&incoming, 1, 30000) <= 0) return 2;
        const int connection = ::accept(fd, nullptr, nullptr);
        pollfd readable { connection, POLLIN, 0 };
        char message[64];
        if (::poll(&readable, 1, 30000) <= 0) return 2;
        return ::recv(connection, message, sizeof message, 0) > 0 ? 1 : 0;
    });
    char ready = 0;
    ASSERT_EQ(::read(listening[0], &ready, 1), 1);
    ::close(listening[0]);
    ::close(listening[1]);
    // The file now passes for this user's: only the listener's credentials tell.
    ASSERT_EQ(::lchown(name.constData(), ::getuid(), ::getgid()), 0);
    EXPECT_FALSE(Forward({ "Quenmark", "/t/secret.qnpj" }));
    EXPECT_EQ(other.Result(), 0) << "the listener was asked nothing";
}

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode;
}

} // namespace

// Only a lock held elsewhere makes this start a second instance (which then
// offers no backups or crash reports of its own): a lock that cannot be made
// proves no other instance.
TEST(InstanceLockTest, OnlyALockHeldElsewhereMakesASecondInstance)
{
    QTemporaryDir dir;
    const QString free = dir.filePath(QStringLiteral("QuenmarkMutex.lock"));
    const QString held = dir.filePath(QStringLiteral("held/QuenmarkMutex.lock"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(held).path()));
    InstanceLock holder(held);
    ASSERT_TRUE(holder.acquire());
    MakeFile(dir.filePath(QStringLiteral("run")));
    const QString otherMachine = dir.filePath(QStringLiteral("machine/QuenmarkMutex.lock"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherMachine).path()));
    {
        QFile file(otherMachine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\nQuenmark\ncutter.example\nanother-machine-id\nanother-boot\n");
    }
    const struct
    {
        const char* name;
        QString path;
        bool taken;
        bool first;
    } cases[] = {
        { "free", free, true, true },
        { "held by another instance", held, false, false },
        { "another machine's", otherMachine, false, false },
        { "cannot be made (a file where the folder should be)", dir.filePath(QStringLiteral("run/x.lock")),
            false, true },
        { "no runtime folder at all", QString(), false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFirstInstance(!c.first);
        InstanceLock lock(c.path);
        EXPECT_EQ(TakeInstanceLock(lock), c.taken);
        EXPECT_EQ(IsFirstInstance(), c.first);
    }
    SetFirstInstance(true);
}

// Without a runtime folder of the user's own the lock and the hand-over go to
// a folder of the user's own in the temporary folder, private, never to the
// shared folder itself, where another user's lock would stand for another
// instance of this user (and keep the crashed work from being offered); a
// folder of that name someone else made is not used.
TEST(RuntimeFolderTest, WithoutOneOfTheUsersOwnAPrivateFolderOfTheirsIsUsed)
{
    {
        SCOPED_TRACE("made private");
        NoRuntimeFolderOfTheirOwn user;
        ASSERT_EQ(RuntimeFolder(), user.own);
        EXPECT_EQ(ModeOf(user.own) & 07777, mode_t(0700));
        EXPECT_EQ(QFileInfo(InstanceLock::DefaultPath()).path(), user.own);
        EXPECT_EQ(QFileInfo(HandOverSocketPath()).path(), user.own);

        // Another instance's lock (another user's, where root can make one)
        // in the shared folder says nothing of this user's instances.
        const QString sharedLock = user.shared.filePath(QStringLiteral("QuenmarkMutex.lock"));
        std::unique_ptr<OtherUserChild> otherUser;
        InstanceLock ownOther(sharedLock);
        if (OtherUserChild::Possible()) {
            const QByteArray name = QFile::encodeName(sharedLock);
            otherUser = std::make_unique<OtherUserChild>([&] {
                const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1;
            });
            ASSERT_EQ(otherUser->Result(), 0);
        } else {
            ASSERT_TRUE(ownOther.acquire());
        }
        InstanceLock lock;
        EXPECT_TRUE(TakeInstanceLock(lock));
        EXPECT_TRUE(IsFirstInstance());
        lock.release();

        // Opened to others meanwhile: made private again.
        ASSERT_EQ(::chmod(QFile::encodeName(user.own).constData(), 0777), 0);
        EXPECT_EQ(RuntimeFolder(), user.own);
        EXPECT_EQ(ModeOf(user.own) & 07777, mode_t(0700));
    }
    {
        SCOPED_TRACE("a link at the name");
        NoRuntimeFolderOfTheirOwn user;
        const QString elsewhere = user.shared.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkdir(elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, user.own));
        EXPECT_EQ(RuntimeFolder(), QString());
        EXPECT_EQ(InstanceLock::DefaultPath(), QString());
        EXPECT_EQ(HandOverSocketPath(), QString());
    }
    {
        SCOPED_TRACE("a file at the name");
        NoRuntimeFolderOfTheirOwn user;
        MakeFile(user.own);
        EXPECT_EQ(RuntimeFolder(), QString());
    }
    if (OtherUserChild::Possible()) {
        SCOPED_TRACE("another user's folder at the name");
        NoRuntimeFolderOfTheirOwn user;
        ASSERT_TRUE(QDir().mkdir(user.own));
        ASSERT_EQ(
            ::chown(QFile::encodeName(user.own).constData(), OtherUserChild::Uid, OtherUserChild::Uid), 0);
        EXPECT_EQ(RuntimeFolder(), QString());
        // No lock at all: the start is the first instance, with its own window.
        InstanceLock lock;
        SetFirstInstance(false);
        EXPECT_FALSE(TakeInstanceLock(lock));
        EXPECT_TRUE(IsFirstInstance());
    }
}
