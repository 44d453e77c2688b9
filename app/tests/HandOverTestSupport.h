#pragma once

#include "app/HandOverServer.h"
#include "app/SingleInstance.h"

#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What a hand-over sender saw, as a child of another user tells it.
enum RawSent
{
    AnsweredOk = 0,
    AnsweredOtherwise = 1,
    ClosedUnanswered = 2,
    NoAnswer = 3,
    ConnectRefused = 4,
    ConnectDenied = 5,
    SendFailed = 6,
};

// The hand-over's sending side in system calls alone, for a child process.
inline int RawHandOver(const char* path, const char* message, size_t size, int waitMs)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == EACCES ? ConnectDenied : ConnectRefused;
    if (::send(fd, message, size, MSG_NOSIGNAL) != ssize_t(size)) return SendFailed;
    pollfd readable { fd, POLLIN, 0 };
    if (::poll(&readable, 1, waitMs) <= 0) return NoAnswer;
    char answer[4];
    const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
    ::close(fd);
    if (got <= 0) return ClosedUnanswered;
    return got == 2 && answer[0] == 'O' && answer[1] == 'K' ? AnsweredOk : AnsweredOtherwise;
}

// A hand-over server in a folder of its own, recording what it took.
class HandOverFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        socketPath = dir.filePath(QLatin1String(HandOverSocketName));
        server.canTake = [this] { return !busy; };
        server.take = [this](const QString& path) { taken << path; };
    }

    // The second start's hand-over, run in a thread of its own while this
    // one serves it.
    bool Forward(const QStringList& arguments, int waitMs = HandOverReplyWaitMs, bool lockNotTaken = true)
    {
        const QString path = socketPath;
        std::future<bool> done = std::async(std::launch::async,
            [=] { return ForwardToRunningInstance(arguments, lockNotTaken, path, waitMs); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return done.get();
    }
    // A file taken is opened from the event loop after the answer.
    bool Took(const QStringList& paths)
    {
        return QTest::qWaitFor([&] { return taken.size() >= paths.size(); }, 10000) && taken == paths;
    }

    QTemporaryDir dir;
    QString socketPath;
    HandOverServer server;
    QStringList taken;
    bool busy = false;
};
