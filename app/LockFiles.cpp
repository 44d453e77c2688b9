#include "app/LockFiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes the lock file when no live process holds its flock. True when the
// path no longer names that unheld file (removed now, or gone or made anew
// meanwhile): the lock is worth another try. False when it is held, or
// whether it is cannot be told (a file system without flock): then the
// process id's verdict stands.
bool RemoveUnheld(const QByteArray& path)
{
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool retry = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Every remover holds the flock while it unlinks, so a file that
        // still has this name now stays it until the unlink.
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            retry = ::unlink(path.constData()) == 0;
        else
            retry = true;
    }
    ::close(fd);
    return retry;
}

// A holder takes the flock before it writes its id: a lock file without one
// may be a holder's of this very moment. One left so by a holder that died
// at that moment is judged by its age.
bool Written(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application)) return true;
    const QFileInfo info(lock.fileName());
    return info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 10000;
}

} // namespace

namespace LockFiles {

bool TryLock(QLockFile& lock, int timeoutMs)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const QByteArray path = QFile::encodeName(lock.fileName());
    int pauseMs = 5;
    // A file made anew at each try by someone else would never let go.
    for (int removals = 0;;) {
        if (lock.tryLock(0)) return true;
        if (lock.error() != QLockFile::LockFailedError) return false;
        if (removals < 8 && Written(lock) && RemoveUnheld(path)) {
            ++removals;
            continue;
        }
        if (deadline.hasExpired()) return false;
        QThread::msleep(ulong(std::min<qint64>(pauseMs, std::max<qint64>(deadline.remainingTime(), 1))));
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

QString FailureText(const QLockFile& lock)
{
    switch (lock.error()) {
    case QLockFile::NoError:
        return QString();
    case QLockFile::LockFailedError:
        return QStringLiteral("%1 is held by a running process").arg(lock.fileName());
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to make %1").arg(lock.fileName());
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("%1 could not be made").arg(lock.fileName());
}

} // namespace LockFiles
