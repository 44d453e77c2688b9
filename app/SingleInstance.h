#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace LockFiles {
class Lock;
}

// The user's runtime folder (the temporary folder when there is none): the
// instance lock and the hand-over socket live there, one pair per session.
QString RuntimeFolder();

// The single-instance lock and the hand-over of a file to the running
// instance. The lock is a lock file in the user's runtime folder: taking it
// tests and creates in one step, so two programs started at the same moment
// cannot both believe they are the first.
class InstanceLock
{
public:
    static constexpr const char* LockName = "QuenmarkMutex";

    // "<runtime folder>/QuenmarkMutex.lock".
    static QString DefaultPath();

    explicit InstanceLock(const QString& path = DefaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock unless another live process holds it. Answers true when
    // this process holds it afterwards. A lock left by a process that died is
    // taken over, also when it names this process's id (a PID namespace).
    bool acquire();
    bool held() const;
    // The last acquire failed because a live process, or another machine,
    // holds the lock. A lock that could not be made at all (a read-only
    // runtime folder) says nothing of other instances.
    bool heldElsewhere() const;
    // Why the last acquire failed, for the log.
    QString failureText() const;
    void release();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<LockFiles::Lock> m_lock;
};

// False once start-up found another instance holding the lock; true when the
// lock was never probed ("--forcenew") or could not be made.
bool IsFirstInstance();
void SetFirstInstance(bool first);

// The hand-over: a second start gives its file to the window of the same user
// and session through a local socket beside the instance lock, and learns
// whether the window took it. Each connection carries one message each way:
// "LOADFILE:" and the path in UTF-8, then "OK" (taken), "!" (the window is
// busy with a dialog) or "?" (not understood). The socket keeps the message
// whole, so nothing marks its end.
constexpr const char* HandOverSocketName = "QuenmarkHandOver.socket";
// "<runtime folder>/QuenmarkHandOver.socket".
QString HandOverSocketPath();
// Longest hand-over message; a longer path is not handed over.
constexpr int MaxHandOverBytes = 64 * 1024;
// How long the hand-over waits for the running instance's answer.
constexpr int HandOverReplyWaitMs = 2000;

// "LOADFILE:" and the path; the command port takes the same bytes.
QByteArray HandOverMessage(const QString& path);

// Hands the last argument to the window that listens on the hand-over socket
// when the instance lock was not taken. Nothing is sent with fewer than two
// arguments or when the first argument after the program is "-l", "-p" or
// "-d". The socket must be this user's, and so must the process that
// listens on it, as the kernel tells it; anything else, no answer within
// waitMs, or an answer other than "OK" is a failed hand-over.
// Answers true only when the running window answered "OK".
bool ForwardToRunningInstance(const QStringList& arguments, bool lockNotTaken,
    const QString& socketPath = HandOverSocketPath(), int waitMs = HandOverReplyWaitMs);

// The running window's UDP command port, for the user's other programs.
constexpr quint16 CommandPort = 19845;
// The running instance answers every command on this port of the sender's host.
constexpr quint16 CommandReplyPort = 19841;
