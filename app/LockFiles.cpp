#include "app/LockFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(LockFiles::Moment, const QString&)>& MomentHook()
{
    static std::function<void(LockFiles::Moment, const QString&)> hook;
    return hook;
}

void At(LockFiles::Moment moment, const QString& path)
{
    if (const auto& hook = MomentHook()) hook(moment, path);
}

// The descriptor's file is the one the name names now.
bool NamesThisFile(const QByteArray& name, int fd)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

QByteArray ReadAll(int fd)
{
    QByteArray content;
    char buffer[512];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || content.size() > 4096) return content;
        content.append(buffer, n);
        at += n;
    }
}

// The lines of Qt's lock files: process id, program, host, then the
// machine's and the boot's ids.
QByteArray HolderText()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty()) program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
        + QSysInfo::bootUniqueId() + '\n';
}

// The host a holder's text names when that is another machine, else empty.
// The same boot of the same kernel sees every flock on the file, whatever
// host name a container gave itself; a machine of the same name is told
// apart by its machine id where the file has one.
QString OtherMachine(const QByteArray& content)
{
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 3) return {};
    const QByteArray& host = lines.at(2);
    const QByteArray machine = lines.value(3).trimmed();
    const QByteArray boot = lines.value(4).trimmed();
    if (!boot.isEmpty() && boot == QSysInfo::bootUniqueId()) return {};
    const bool other = machine.isEmpty() ? !host.isEmpty() && host != QSysInfo::machineHostName().toUtf8()
                                         : machine != QSysInfo::machineUniqueId();
    if (!other) return {};
    return host.isEmpty() ? QStringLiteral("another machine") : QString::fromUtf8(host);
}

// Written longer ago than the stale time, or as far in the future (another
// machine's clock).
bool IsStale(int fd, int staleAfterMs)
{
    struct stat info
    {
    };
    if (staleAfterMs <= 0 || ::fstat(fd, &info) != 0) return false;
    const qint64 written = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return std::abs(QDateTime::currentMSecsSinceEpoch() - written) > staleAfterMs;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    if (::ftruncate(fd, 0) != 0) return false;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

namespace LockFiles {

Lock::Lock(const QString& path)
    : path(path)
{
}

Lock::~Lock()
{
    unlock();
}

bool Lock::isLocked() const
{
    return fd >= 0 || (qtLock && qtLock->isLocked());
}

bool Lock::tryLock(int timeoutMs)
{
    if (isLocked()) return true;
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    int pauseMs = 5;
    for (;;) {
        Attempt result = qtLock ? (tryQtLock() ? Attempt::Taken : Attempt::Held) : attempt();
        if (result == Attempt::NoFlock) {
            qtLock = std::make_unique<QLockFile>(path);
            // A lock is never stale by age while its process lives.
            qtLock->setStaleLockTime(0);
            result = tryQtLock() ? Attempt::Taken : Attempt::Held;
        }
        if (result == Attempt::Taken) {
            lastError = Error::None;
            detail.clear();
            return true;
        }
        if (result == Attempt::Failed || lastError != Error::Held) return false;
        // Another machine's holder: waiting here would not see it go.
        if (!detail.isEmpty()) return false;
        if (deadline.hasExpired()) return false;
        QThread::msleep(ulong(std::min<qint64>(pauseMs, std::max<qint64>(deadline.remainingTime(), 1))));
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

Lock::Attempt Lock::attempt()
{
    const QByteArray name = QFile::encodeName(path);
    // Each turn finds the name let go of and made anew meanwhile; one that
    // never settles is as good as held.
    for (int turn = 0; turn < 64; ++turn) {
        int file = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        bool readOnly = false;
        if (file < 0 && errno == EACCES) {
            // Someone else's file (a run as another user): its holder, if it
            // lives, keeps its flock; else it may go, the folder allowing.
            file = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            readOnly = file >= 0;
            if (!readOnly) errno = EACCES;
        }
        if (file < 0) {
            lastError
                = errno == EACCES || errno == EROFS || errno == EPERM ? Error::Permission : Error::Unknown;
            detail = QString::fromLocal8Bit(std::strerror(errno));
            return Attempt::Failed;
        }
        At(Moment::Opened, path);
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (why == EWOULDBLOCK || why == EINTR) {
                ::close(file);
                lastError = Error::Held;
                detail.clear();
                return Attempt::Held;
            }
            // No flock on this file system: an empty file made just now
            // would read to QLockFile as a holder's.
            struct stat info
            {
            };
            if (::fstat(file, &info) == 0 && info.st_size == 0 && NamesThisFile(name, file))
                ::unlink(name.constData());
            ::close(file);
            return Attempt::NoFlock;
        }
        At(Moment::Flocked, path);
        if (!NamesThisFile(name, file)) {
            ::close(file);
            continue;
        }
        const QString machine = OtherMachine(ReadAll(file));
        if (!machine.isEmpty() && IsStale(file, staleAfterMs)) {
            // This process holds the flock on the file the name names now:
            // the name is its own to remove, and the next turn makes it anew.
            ::unlink(name.constData());
            ::close(file);
            continue;
        }
        if (!machine.isEmpty()) {
            ::close(file);
            lastError = Error::Held;
            detail = machine;
            return Attempt::Held;
        }
        if (readOnly) {
            // Held now, so the name is this process's to remove.
            const bool removed = ::unlink(name.constData()) == 0;
            const int why = errno;
            ::close(file);
            if (removed) continue;
            lastError = Error::Permission;
            detail = QString::fromLocal8Bit(std::strerror(why));
            return Attempt::Failed;
        }
        // Who holds it is for the reader only: a file cut short says no less.
        WriteAll(file, HolderText());
        fd = file;
        return Attempt::Taken;
    }
    lastError = Error::Held;
    detail.clear();
    return Attempt::Held;
}

bool Lock::tryQtLock()
{
    if (qtLock->tryLock(0)) return true;
    switch (qtLock->error()) {
    case QLockFile::LockFailedError:
        lastError = Error::Held;
        break;
    case QLockFile::PermissionError:
        lastError = Error::Permission;
        break;
    default:
        lastError = Error::Unknown;
        break;
    }
    detail.clear();
    return false;
}

void Lock::unlock()
{
    if (qtLock) {
        qtLock->unlock();
        return;
    }
    if (fd < 0) return;
    const QByteArray name = QFile::encodeName(path);
    // While the flock is held nobody else removes the name or puts another
    // file under it: it is still this lock's file.
    if (NamesThisFile(name, fd)) ::unlink(name.constData());
    At(Moment::Released, path);
    ::close(fd);
    fd = -1;
}

QString FailureText(const Lock& lock)
{
    switch (lock.error()) {
    case Lock::Error::None:
        return QString();
    case Lock::Error::Held:
        if (!lock.detail.isEmpty())
            return QStringLiteral("%1 is held by a process on %2").arg(lock.fileName(), lock.detail);
        return QStringLiteral("%1 is held by a running process").arg(lock.fileName());
    case Lock::Error::Permission:
        return QStringLiteral("no permission to make %1").arg(lock.fileName());
    case Lock::Error::Unknown:
        break;
    }
    if (lock.detail.isEmpty()) return QStringLiteral("%1 could not be made").arg(lock.fileName());
    return QStringLiteral("%1 could not be made: %2").arg(lock.fileName(), lock.detail);
}

void SetMomentHookForTests(std::function<void(Moment, const QString& path)> hook)
{
    MomentHook() = std::move(hook);
}

} // namespace LockFiles
