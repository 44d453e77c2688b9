#include "app/HandOverServer.h"

#include "HandOverTestSupport.h"
#include "testsupport/OtherUserChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A socket file left at the name by a window that ended without closing.
void LeaveSocket(const QString& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    const int left = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
}

using HandOverServerTest = HandOverFixture;

} // namespace

TEST_F(HandOverServerTest, ListensPrivatelyAndLeavesNoFileBehind)
{
    ASSERT_TRUE(server.Listen(socketPath));
    EXPECT_TRUE(server.IsListening());
    EXPECT_EQ(ModeOf(socketPath), mode_t(0600));
    server.Close();
    EXPECT_FALSE(QFileInfo::exists(socketPath));

    // A window that ended without closing left its socket: taken over.
    LeaveSocket(socketPath);
    ASSERT_TRUE(server.Listen(socketPath));
    EXPECT_TRUE(Forward({ "Quenmark", "/t/a.qnpj" }));
    EXPECT_TRUE(Took({ "/t/a.qnpj" }));
}

// What is at the name already is left as it is, and the window takes no
// hand-over: another window of the session that listens there keeps them.
TEST_F(HandOverServerTest, WhatIsAtTheNameIsNeitherFollowedNorReplaced)
{
    {
        HandOverServer first;
        QStringList firstTook;
        first.take = [&](const QString& path) { firstTook << path; };
        ASSERT_TRUE(first.Listen(socketPath));
        EXPECT_FALSE(server.Listen(socketPath));
        EXPECT_TRUE(Forward({ "Quenmark", "/t/a.qnpj" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !firstTook.isEmpty(); }, 10000));
        EXPECT_TRUE(taken.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(socketPath));

    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, socketPath));
    EXPECT_FALSE(server.Listen(socketPath));
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "the link was not followed";
    EXPECT_TRUE(QFileInfo(socketPath).isSymLink());
    ASSERT_TRUE(QFile::remove(socketPath));

    QFile plain(socketPath);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("kept");
    plain.close();
    EXPECT_FALSE(server.Listen(socketPath));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), QByteArray("kept"));
    plain.close();
    ASSERT_TRUE(QFile::remove(socketPath));

    if (OtherUserChild::Possible()) {
        // Another user's socket, though nobody listens on it.
        LeaveSocket(socketPath);
        const QByteArray name = QFile::encodeName(socketPath);
        ASSERT_EQ(::lchown(name.constData(), OtherUserChild::Uid, OtherUserChild::Uid), 0);
        EXPECT_FALSE(server.Listen(socketPath));
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(name.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, OtherUserChild::Uid);
    }

    // A window that closes after another took the name leaves the other's.
    QFile::remove(socketPath);
    ASSERT_TRUE(server.Listen(socketPath));
    ASSERT_TRUE(QFile::remove(socketPath));
    HandOverServer later;
    ASSERT_TRUE(later.Listen(socketPath));
    server.Close();
    EXPECT_TRUE(QFileInfo::exists(socketPath));
}

// Another user of the computer reaches neither the file (it is private) nor,
// where it could connect, the window: the kernel's credentials of the
// connection decide.
TEST_F(HandOverServerTest, AnotherUserCannotHandAFileOver)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    // The other user may pass through the folder to the socket.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_TRUE(server.Listen(socketPath));
    const QByteArray name = QFile::encodeName(socketPath);
    const QByteArray message = HandOverMessage(QStringLiteral("/tmp/theirs.qnpj"));
    const auto send
        = [&] { return RawHandOver(name.constData(), message.constData(), size_t(message.size()), 30000); };
    {
        OtherUserChild other(send);
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.Finished(); }, 60000));
        EXPECT_EQ(other.Result(), ConnectDenied) << "the socket file is this user's alone";
    }
    // Opened to everyone, as a careless umask or a shared folder would.
    ASSERT_EQ(::chmod(name.constData(), 0666), 0);
    {
        OtherUserChild other(send);
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.Finished(); }, 60000));
        EXPECT_EQ(other.Result(), ClosedUnanswered);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(taken.isEmpty());
    // This user's own hand-over still goes through.
    EXPECT_TRUE(Forward({ "Quenmark", "/t/mine.qnpj" }));
    EXPECT_TRUE(Took({ "/t/mine.qnpj" }));
}

TEST_F(HandOverServerTest, AnythingButALoadIsNotUnderstood)
{
    ASSERT_TRUE(server.Listen(socketPath));
    const QByteArray name = QFile::encodeName(socketPath);
    // A relative path would be read from the window's folder, not the
    // sender's: the sender keeps it.
    for (const QByteArray& message : { QByteArray("FORCECLOSE"), QByteArray("FORCELOAD:/t/a.qnpj"),
             QByteArray("loadfile:/t/a.qnpj"), QByteArray("LOADFILE:r.qnpj"), QByteArray("LOADFILE:"),
             QByteArray(MaxHandOverBytes + 10, 'x') }) {
        SCOPED_TRACE(message.left(20).constData());
        std::future<int> sent = std::async(std::launch::async, [&] {
            return RawHandOver(name.constData(), message.constData(), size_t(message.size()), 30000);
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        EXPECT_EQ(sent.get(), AnsweredOtherwise);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(taken.isEmpty());
}
