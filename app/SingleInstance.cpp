#include "app/SingleInstance.h"

#include "app/DebugLog.h"
#include "app/LockFiles.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool firstInstance = true;

void logHandOver(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << "Hand-over:" << text;
}

// Closes the descriptor however the hand-over ends.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

QString RuntimeFolder()
{
    const QString own = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!own.isEmpty()) return own;
    // Qt found none of the user's own: one named by the user's id, taken only
    // while it is the user's folder alone.
    const QString folder = QDir::tempPath() + QStringLiteral("/Quenmark-runtime-%1").arg(::geteuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) return {};
    return folder;
}

QString InstanceLock::DefaultPath()
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) return {};
    return folder + QLatin1Char('/') + QLatin1String(LockName) + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
    , m_lock(std::make_unique<LockFiles::Lock>(path))
{
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire()
{
    return m_lock->tryLock();
}

bool InstanceLock::held() const
{
    return m_lock->isLocked();
}

bool InstanceLock::heldElsewhere() const
{
    return !held() && m_lock->error() == LockFiles::Lock::Error::Held;
}

QString InstanceLock::failureText() const
{
    return LockFiles::FailureText(*m_lock);
}

void InstanceLock::release()
{
    m_lock->unlock();
}

bool IsFirstInstance()
{
    return firstInstance;
}

void SetFirstInstance(bool first)
{
    firstInstance = first;
}

bool TakeInstanceLock(InstanceLock& lock)
{
    const bool acquired = lock.acquire();
    if (!acquired && DebugLogEnabled) qDebug().noquote() << "Instance lock:" << lock.failureText();
    SetFirstInstance(acquired || !lock.heldElsewhere());
    return acquired;
}

QString FileFromArguments(const QStringList& arguments)
{
    // The start-up acts on these itself; "--prefsdir" takes the next argument.
    static const QStringList options { QStringLiteral("-l"), QStringLiteral("-p"), QStringLiteral("-d"),
        QStringLiteral("--prefsdir"), QStringLiteral("--forcenew") };
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (options.contains(arguments.at(i))) continue;
        if (arguments.at(i).startsWith(QLatin1String("--memory-diagnostic"))) continue;
        if (i > 0 && arguments.at(i - 1) == QLatin1String("--prefsdir")) continue;
        positional << arguments.at(i);
    }
    return positional.size() > 1 ? positional.last() : QString();
}

QString AbsoluteFromHere(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    const QString joined = QDir::currentPath() + QLatin1Char('/') + path;
    // "." and doubled separators go; ".." stays for the system to follow.
    const bool climbs
        = QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral(".."));
    return climbs ? joined : QDir::cleanPath(joined);
}

QString HandOverSocketPath()
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) return {};
    return folder + QLatin1Char('/') + QLatin1String(HandOverSocketName);
}

QByteArray HandOverMessage(const QString& path)
{
    return QByteArrayLiteral("LOADFILE:") + path.toUtf8();
}

bool ForwardToRunningInstance(
    const QStringList& arguments, bool lockNotTaken, const QString& socketPath, int waitMs)
{
    if (arguments.size() < 2) return false;
    const QString& first = arguments.at(1);
    if (first == QLatin1String("-l") || first == QLatin1String("-p") || first == QLatin1String("-d"))
        return false;
    if (!lockNotTaken) return false;
    const QString file = FileFromArguments(arguments);
    if (file.isEmpty()) return false;

    // The window runs in a folder of its own: the path goes as this start
    // reads it.
    const QByteArray message = HandOverMessage(AbsoluteFromHere(file));
    if (message.size() > MaxHandOverBytes) {
        logHandOver(QStringLiteral("the path is too long to hand over"));
        return false;
    }
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path)) {
        logHandOver(QStringLiteral("the socket's path is too long: %1").arg(socketPath));
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    // Not followed when it is a link, nor used when someone else made it;
    // the listener's own credentials below are what proves it.
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0) {
        logHandOver(QStringLiteral("no window listens at %1").arg(socketPath));
        return false;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        logHandOver(QStringLiteral("%1 is not a socket of this user").arg(socketPath));
        return false;
    }

    Descriptor socket { ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) };
    if (socket.fd < 0) {
        logHandOver(QStringLiteral("socket failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // A local connection is made or refused at once; a full backlog (a
    // window that does not read) refuses too.
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        logHandOver(QStringLiteral("nobody answers at %1: %2")
                        .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    ucred peer {};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(socket.fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::geteuid()) {
        logHandOver(QStringLiteral("the listener at %1 is not this user's").arg(socketPath));
        return false;
    }
    if (::send(socket.fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size()) {
        logHandOver(QStringLiteral("send failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }

    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 left = waitMs - waited.elapsed();
        if (left <= 0) break;
        pollfd readable { socket.fd, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char answer[16];
        const ssize_t size = ::recv(socket.fd, answer, sizeof answer, 0);
        if (size < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        const QByteArray reply(answer, size > 0 ? qsizetype(size) : 0);
        if (reply == "OK") return true;
        logHandOver(size > 0 ? QStringLiteral("the window answered \"%1\"").arg(QString::fromLatin1(reply))
                             : QStringLiteral("the window closed the connection unanswered"));
        return false;
    }
    logHandOver(QStringLiteral("no answer within %1 ms").arg(waitMs));
    return false;
}
