#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace LockFiles {
class Lock;
}

// The user's runtime folder: the instance lock and the hand-over socket live
// there, one pair per session. Without one of the user's own (none set up,
// or one another user made), a folder of the user's own in the temporary
// folder, made private; empty when not even that can be had (another user
// made it first), and then there is no lock and no hand-over. Never the
// shared temporary folder itself, where another user's files would stand
// for this user's.
QString RuntimeFolder();

// The single-instance lock and the hand-over of a file to the running
// instance. The lock is a lock file in the user's runtime folder: taking it
// tests and creates in one step, so two programs started at the same moment
// cannot both believe they are the first.
class InstanceLock
{
public:
    static constexpr const char* LockName = "QuenmarkMutex";

    // "<runtime folder>/QuenmarkMutex.lock"; empty without a runtime folder.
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
// The start's look for another instance: takes the lock and records whether
// this is the first instance. Only a lock held elsewhere says another
// instance runs (this start then offers no backups or crash reports of its
// own); one that cannot be made at all (a read-only runtime folder) proves
// none. True when this start holds the lock.
bool TakeInstanceLock(InstanceLock& lock);

// The file the program was started with: the last positional argument when
// there are two or more (the program path is the first); empty otherwise.
// The options of the start-up are skipped.
QString FileFromArguments(const QStringList& arguments);
// The path as the system reads it from this process's working folder, made
// absolute: another process, in another folder, then finds the same file.
// Not cleaned by text where it climbs ("a/link/.." is where the link leads,
// then up).
QString AbsoluteFromHere(const QString& path);

// The hand-over: a second start gives its file to the window of the same user
// and session through a local socket beside the instance lock, and learns
// whether the window took it. Each connection carries one message each way:
// "LOADFILE:" and the absolute path in UTF-8, then "OK" (taken), "!" (the
// window takes no more now) or "?" (not understood, or a path that is not
// absolute). The socket keeps the message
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

// Hands the file of the command line (FileFromArguments), made absolute in
// this start's working folder, to the window that listens on the hand-over
// socket when the instance lock was not taken. Nothing is sent without a
// file or when the first argument after the program is "-l", "-p" or "-d".
// The socket must be this user's, and so must the process that listens on
// it, as the kernel tells it; anything else, no answer within waitMs, or an
// answer other than "OK" is a failed hand-over. The window answers "OK" also
// while it is busy with a dialog: it keeps the file until it can open it.
// Answers true only when the running window answered "OK".
bool ForwardToRunningInstance(const QStringList& arguments, bool lockNotTaken,
    const QString& socketPath = HandOverSocketPath(), int waitMs = HandOverReplyWaitMs);

// The running window's UDP command port, for the user's other programs.
constexpr quint16 CommandPort = 19845;
// The running instance answers every command on this port of the sender's host.
constexpr quint16 CommandReplyPort = 19841;
