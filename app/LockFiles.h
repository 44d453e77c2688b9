#pragma once

#include <QString>

class QLockFile;

// Lock files held for as long as a process runs (the single instance, the
// records of the auto-save). QLockFile takes over a lock only when the
// process id written in it is gone or runs another program. In a PID
// namespace of its own, as sandboxed desktop packages start every copy, a
// copy that died left its id to the next copy, often this very process: the
// lock would read as held forever. Every holder keeps an flock on the file
// for as long as it lives, and the kernel drops it with the process: that
// tells a live holder, whatever id the file names.
namespace LockFiles {

// Takes the lock unless a live process (this one included) holds it,
// waiting up to timeoutMs for it. A lock whose flock nobody holds is taken
// over. False with lock.error() telling why: held (LockFailedError), or the
// file cannot be made (PermissionError, UnknownError).
bool TryLock(QLockFile& lock, int timeoutMs = 0);

// Why the lock could not be had, in words for the log.
QString FailureText(const QLockFile& lock);

} // namespace LockFiles
