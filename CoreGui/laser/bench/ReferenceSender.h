/*
 * Runs a child process and talks to it over two pipes, one to its standard input and one from its
 * standard output. The calls go in order: Start, WaitReady, Go, Finish. Both waits read whole
 * lines through one buffer, so bytes that arrive early are kept for the next wait. The object owns
 * the process and the pipe ends; destroying it at any stage closes the pipes and ends and reaps a
 * child still running.
 */
#pragma once

// The reference character-counting sender for the stream benchmarks:
// python3 running reference_sender.py (its path is QM_REFERENCE_SENDER),
// streaming a job file to its own controller once told to go, and reporting
// its processor and wall time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qm_bench {

class ReferenceSender
{
public:
    struct Result
    {
        int lines = 0;
        int oks = 0;
        int errors = 0;
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };

    ReferenceSender() = default;
    // A copy would hold the same descriptors and process id, and both destructors would close and
    // signal them.
    ReferenceSender(const ReferenceSender&) = delete;
    ReferenceSender& operator=(const ReferenceSender&) = delete;
    ~ReferenceSender() { End(); }

    // Starts it on the port with the job file; empty when it runs, else why not.
    QString Start(const QString& port, const QString& jobPath)
    {
        const QString script = QStringLiteral(QM_REFERENCE_SENDER);
        if (!QFile::exists(script)) return QStringLiteral("%1 is missing").arg(script);
        int in[2] = { -1, -1 }, out[2] = { -1, -1 };
        // Close-on-exec keeps the child from inheriting the raw pipe ends; the dup2 copies made
        // below lose that flag and survive as its standard input and output. Without it the child
        // would hold a write end of its own input and could not see that input end.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            // The second pipe may fail after the first was opened; ends still at -1 were not
            // created.
            for (const int fd : { in[0], in[1], out[0], out[1] })
                if (fd >= 0) ::close(fd);
            return QStringLiteral("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // argv only points into these arrays, so they have to live until the spawn call returns.
        const QByteArray args[] = { "python3", script.toLocal8Bit(), "--port", port.toLocal8Bit(), "--file",
            jobPath.toLocal8Bit() };
        std::vector<char*> argv;
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        // posix_spawnp searches PATH and returns the error number itself, which is why rc and not
        // errno goes to strerror.
        const int rc = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Stored before rc is checked, so that End closes these ends after a failed start as well.
        toChild = in[1];
        fromChild = out[0];
        if (rc != 0) {
            // After a failed spawn the value of pid is unspecified; -1 keeps End from signalling
            // some other process.
            pid = -1;
            return QStringLiteral("python3 did not start: %1").arg(QString::fromLocal8Bit(std::strerror(rc)));
        }
        return QString();
    }

    // It opened its port and waits to be told to go.
    bool WaitReady(int timeoutMs)
    {
        QByteArray line;
        // The line is consumed whether it matches or not, and any other first line counts as not
        // ready.
        return ReadLine(line, timeoutMs) && line == "ready";
    }

    void Go()
    {
        if (::write(toChild, "go\n", 3) != 3) End();
    }

    // Its figures once it streamed the job; false when it failed or took longer.
    bool Finish(Result& result, int timeoutMs)
    {
        QByteArray line;
        if (!ReadLine(line, timeoutMs)) return false;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Text that is not a JSON object ends up as an empty object here. The child is then left
        // for End to stop.
        if (o.isEmpty()) return false;
        // A missing key reads as 0. The figures are filled in before the exit status is known, so
        // result may be changed even when false is returned.
        result.lines = o.value(QStringLiteral("lines")).toInt();
        result.oks = o.value(QStringLiteral("oks")).toInt();
        result.errors = o.value(QStringLiteral("errors")).toInt();
        result.cpuSeconds = o.value(QStringLiteral("cpu_s")).toDouble();
        result.wallSeconds = o.value(QStringLiteral("wall_s")).toDouble();
        int status = 0;
        const bool exited = ::waitpid(pid, &status, 0) == pid;
        // The process has been waited for; its id may be reused, so End must not signal it.
        pid = -1;
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool ReadLine(QByteArray& line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // The buffer is searched before the time is checked, so a line already received is
            // returned even with no time left.
            const qsizetype end = buffer.indexOf('\n');
            if (end >= 0) {
                line = buffer.left(end);
                buffer.remove(0, end + 1);
                return true;
            }
            // The limit covers the whole line, not each read: with 15000 ms allowed and 4000 gone,
            // the next poll waits 11000 at most.
            const int left = timeoutMs - int(timer.elapsed());
            if (fromChild < 0 || left <= 0) return false;
            pollfd p { fromChild, POLLIN, 0 };
            const int ready = ::poll(&p, 1, left);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char chunk[512];
            const ssize_t n = ::read(fromChild, chunk, sizeof chunk);
            // 0 means the child closed its output; a last line without a newline is not returned.
            if (n <= 0) return false;
            buffer.append(chunk, n);
        }
    }

    void End()
    {
        if (toChild >= 0) ::close(toChild);
        if (fromChild >= 0) ::close(fromChild);
        toChild = fromChild = -1;
        // The test matters: kill with -1 would signal every process this user may signal.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    QByteArray buffer;
};

// Takes "--name=value" out of the arguments; false when it is not there.
inline bool TakeFlag(std::vector<char*>& args, const char* name, int& value)
{
    // The "=" is part of the prefix, so "--lines=5" matches "lines" but "--linesize=5" does not.
    const std::string prefix = std::string("--") + name + "=";
    // Starts after the program name, so args must hold at least that one entry.
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strncmp(*it, prefix.c_str(), prefix.size()) != 0) continue;
        // Text that is no number gives 0; the caller has to bring the value into range.
        value = std::atoi(*it + prefix.size());
        // Removed so that later argument parsing does not meet it. Only the first match is taken.
        args.erase(it);
        return true;
    }
    return false;
}

} // namespace qm_bench
