#pragma once

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A process of a second user, for tests of what one user's programs may do
// to another's. Only a run as root can make one: the child of a fork drops
// to the other user's ids. The child may use system calls on its own stack
// and nothing else, since the test's other threads may have held locks at
// the fork that the child would wait on for ever.
class OtherUserChild
{
public:
    // The user the child runs as: "nobody", whether or not it is named.
    static constexpr uid_t Uid = 65534;
    static bool Possible() { return ::geteuid() == 0; }

    // Runs body in the child. Its result (0 to 125; 126 says the child could
    // not become the other user) is told once it returns; the child then
    // waits, with whatever it holds still open, until this object goes.
    explicit OtherUserChild(const std::function<int()>& body)
    {
        int result[2];
        int release[2];
        if (::pipe2(result, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(result[0]);
            ::close(result[1]);
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(result[0]);
            ::close(release[1]);
            char told = 126;
            // Groups first: with the user's id gone, so is the right to change them.
            if (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, Uid, Uid, Uid) == 0
                && ::syscall(SYS_setresuid, Uid, Uid, Uid) == 0)
                told = char(body());
            (void)!::write(result[1], &told, 1);
            char any;
            (void)!::read(release[0], &any, 1);
            ::_exit(0);
        }
        ::close(result[1]);
        ::close(release[0]);
        resultRead = result[0];
        releaseWrite = release[1];
        if (pid < 0) Release();
    }
    ~OtherUserChild() { Release(); }
    OtherUserChild(const OtherUserChild&) = delete;
    OtherUserChild& operator=(const OtherUserChild&) = delete;

    // The body returned (or the child is gone); without waiting.
    bool Finished() { return Look(0); }
    // The body's result once it returned, waiting for it; -1 when the child
    // could not run it.
    int Result()
    {
        Look(-1);
        return result;
    }
    // Lets the child end and waits for it.
    void Release()
    {
        if (releaseWrite >= 0) ::close(releaseWrite);
        releaseWrite = -1;
        if (pid > 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        }
        pid = -1;
        if (resultRead >= 0) ::close(resultRead);
        resultRead = -1;
    }

private:
    bool Look(int waitMs)
    {
        if (told || resultRead < 0) return true;
        pollfd readable { resultRead, POLLIN, 0 };
        int ready = 0;
        while ((ready = ::poll(&readable, 1, waitMs)) < 0 && errno == EINTR) { }
        if (ready <= 0) return false;
        unsigned char byte = 0;
        if (::read(resultRead, &byte, 1) == 1) result = byte;
        told = true;
        return true;
    }

    pid_t pid = -1;
    int resultRead = -1;
    int releaseWrite = -1;
    bool told = false;
    int result = -1;
};
