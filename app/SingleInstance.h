#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace LockFiles {
class Lock;
}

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
    void release();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<LockFiles::Lock> m_lock;
};

// False once start-up found another instance holding the lock; true when the
// lock was never probed ("--forcenew").
bool IsFirstInstance();
void SetFirstInstance(bool first);

constexpr quint16 CommandPort = 19845;
// The running instance answers every command on this port of the sender's host.
constexpr quint16 CommandReplyPort = 19841;
// How long the hand-over waits for the running instance's "OK".
constexpr int HandOverReplyWaitMs = 2000;

// The text of the hand-over datagram for the last argument.
QByteArray HandOverDatagram(const QString& path);

// Sends "LOADFILE:" and the last argument to the command port of the local
// machine when another instance runs. Nothing is sent with fewer than two
// arguments or when the first argument after the program is "-l", "-p" or "-d".
// The sending socket stays open on the reply port (another one when that is
// taken) until "OK" comes or HandOverReplyWaitMs pass: the running instance
// answers only senders whose socket it finds to be this user's.
// Answers true when the datagram left this process.
bool ForwardToRunningInstance(const QStringList& arguments, bool otherInstanceRuns,
    quint16 port = CommandPort, quint16 replyPort = CommandReplyPort);
