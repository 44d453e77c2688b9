#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// Lock files held while a process needs them: the single instance for its
// whole run, the restore file for the moment of one edit, each record of the
// auto-save for as long as its backup is the copy's.
//
// A holder is told by the kernel's flock on the file, which goes with the
// holder's last descriptor however it ends, not by the process id written in
// the file: in a PID namespace of its own (as sandboxed desktop packages
// start every copy) a copy that died left its id to the next copy there,
// often this very process.
//
// What holds: a lock file's name is removed only by its holder, while it
// still holds the flock, and a taker holds the lock only once it has the
// flock on the file that the name names after the flock was had. A file let
// go of after a taker opened it is no longer named by then, and the taker
// opens the name anew. So the holder of the flock on the named file is the
// only holder, and no moment of a release lets a third in: nobody removes a
// file another holds, and a file whose holder died is taken over in place.
//
// The file says who holds it, for the reader, in the form of Qt's lock files
// (process id, program, host, machine and boot ids). One that names another
// machine is that machine's: its flock may be kept on that machine alone
// (NFS with local locks), so it is never taken over, as QLockFile never
// takes it. Where the file system keeps no flock at all, QLockFile decides.
namespace LockFiles {

class Lock
{
public:
    enum class Error
    {
        None,
        // A live process holds it, or a process on another machine.
        Held,
        // The file cannot be made or opened for writing there.
        Permission,
        Unknown,
    };

    explicit Lock(const QString& path);
    // Lets go of the lock when held.
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Takes the lock unless another holder has it (another process, or
    // another Lock of this process), trying again for up to timeoutMs. False
    // with error() telling why.
    // A lock that names another machine is waited for by nobody: that
    // machine's holder is not seen leaving. Taken over only when stale.
    bool tryLock(int timeoutMs = 0);
    // A lock held only for a moment (one edit of a file) is stale once its
    // file is older than this, whatever machine wrote it: no holder there
    // holds it that long, and one that crashed would otherwise stop every
    // edit for ever. 0, the default, never: a lock held for a whole run.
    void setStaleAfter(int ms) { staleAfterMs = ms; }
    void unlock();
    bool isLocked() const;
    Error error() const { return lastError; }
    const QString& fileName() const { return path; }

private:
    enum class Attempt
    {
        Taken,
        Held,
        Failed,
        NoFlock,
    };
    Attempt attempt();
    bool tryQtLock();

    QString path;
    int fd = -1;
    // Only where the file system keeps no flock.
    std::unique_ptr<QLockFile> qtLock;
    Error lastError = Error::None;
    int staleAfterMs = 0;
    // Why the file could not be made, or the machine that holds it.
    QString detail;

    friend QString FailureText(const Lock& lock);
};

// Why the lock could not be had, in words for the log.
QString FailureText(const Lock& lock);

// The moments of a take and a release at which another process may come
// between: the name opened before its flock, the flock had before the name
// is checked, and the name removed before the flock goes. Tests stretch them.
enum class Moment
{
    Opened,
    Flocked,
    Released,
};
void SetMomentHookForTests(std::function<void(Moment, const QString& path)> hook);

} // namespace LockFiles
