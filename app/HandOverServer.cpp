#include "app/HandOverServer.h"

#include "app/DebugLog.h"
#include "app/SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void logHandOver(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << "Hand-over:" << text;
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool FillAddress(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A socket file of this user that nobody listens on any more: one a window
// that ended without closing left.
bool NobodyListens(const sockaddr_un& address)
{
    const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return false;
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

} // namespace

class HandOverServer::Connection : public QObject
{
public:
    Connection(int fd, QObject* parent)
        : QObject(parent)
        , fd(fd)
        , readable(fd, QSocketNotifier::Read, this)
    {
        expiry.setSingleShot(true);
    }
    ~Connection() override { Close(); }

    void Close()
    {
        readable.setEnabled(false);
        expiry.stop();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    int fd = -1;
    QSocketNotifier readable;
    QTimer expiry;
};

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent)
{
}

HandOverServer::~HandOverServer()
{
    Close();
}

bool HandOverServer::Listen(const QString& socketPath)
{
    Close();
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address;
    if (!FillAddress(name, address)) {
        logHandOver(QStringLiteral("the socket's path is too long: %1").arg(socketPath));
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int made = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (made < 0) {
            logHandOver(QStringLiteral("socket failed: %1").arg(errorText()));
            return false;
        }
        if (::bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Nobody connects before listen(): the file is private by then.
            struct stat info
            {
            };
            const bool ours = ::lstat(name.constData(), &info) == 0 && S_ISSOCK(info.st_mode)
                && info.st_uid == ::geteuid() && ::chmod(name.constData(), S_IRUSR | S_IWUSR) == 0;
            if (!ours || ::listen(made, MaxConnections) != 0) {
                logHandOver(QStringLiteral("cannot listen at %1: %2").arg(socketPath, errorText()));
                ::close(made);
                if (ours) ::unlink(name.constData());
                return false;
            }
            fd = made;
            path = socketPath;
            fileDevice = quint64(info.st_dev);
            fileInode = quint64(info.st_ino);
            notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            connect(notifier.get(), &QSocketNotifier::activated, this, &HandOverServer::Accept);
            return true;
        }
        const int why = errno;
        ::close(made);
        if (why != EADDRINUSE || attempt > 0) {
            errno = why;
            logHandOver(QStringLiteral("cannot make %1: %2").arg(socketPath, errorText()));
            return false;
        }
        struct stat info
        {
        };
        if (::lstat(name.constData(), &info) != 0) continue;
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
            logHandOver(QStringLiteral("%1 is not a socket of this user; left alone").arg(socketPath));
            return false;
        }
        if (!NobodyListens(address)) {
            logHandOver(QStringLiteral("another window listens at %1").arg(socketPath));
            return false;
        }
        ::unlink(name.constData());
    }
    return false;
}

void HandOverServer::Close()
{
    notifier.reset();
    for (Connection* connection : std::as_const(connections))
        delete connection;
    connections.clear();
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    // A window that started later may have put its own socket at the name.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) == 0 && quint64(info.st_dev) == fileDevice
        && quint64(info.st_ino) == fileInode)
        ::unlink(name.constData());
}

void HandOverServer::Accept()
{
    for (;;) {
        const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            logHandOver(QStringLiteral("refused a connection of user %1").arg(peer.uid));
            ::close(accepted);
            continue;
        }
        if (connections.size() >= MaxConnections) {
            ::close(accepted);
            continue;
        }
        auto* connection = new Connection(accepted, this);
        connections.append(connection);
        connect(&connection->readable, &QSocketNotifier::activated, this,
            [this, connection] { Read(connection); });
        connect(&connection->expiry, &QTimer::timeout, this, [this, connection] { Drop(connection); });
        connection->expiry.start(ConnectionWaitMs);
    }
}

void HandOverServer::Read(Connection* connection)
{
    QByteArray message(MaxHandOverBytes + 1, Qt::Uninitialized);
    iovec part { message.data(), size_t(message.size()) };
    msghdr header {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    const ssize_t size = ::recvmsg(connection->fd, &header, MSG_DONTWAIT);
    if (size < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (size <= 0) {
        // Closed before it said anything.
        Drop(connection);
        return;
    }
    if ((header.msg_flags & MSG_TRUNC) || size > MaxHandOverBytes) {
        Answer(connection, QByteArrayLiteral("?"));
        return;
    }
    message.truncate(qsizetype(size));
    static const QByteArray loadFile = QByteArrayLiteral("LOADFILE:");
    if (!message.startsWith(loadFile)) {
        Answer(connection, QByteArrayLiteral("?"));
        return;
    }
    const QString file = QString::fromUtf8(message.mid(loadFile.size()));
    qInfo().noquote() << "Hand-over:" << file;
    // Read from this window's folder a relative path would name another
    // file: the start that sent it opens it itself.
    if (!QDir::isAbsolutePath(file)) {
        Answer(connection, QByteArrayLiteral("?"));
        return;
    }
    if (canTake && !canTake()) {
        Answer(connection, QByteArrayLiteral("!"));
        return;
    }
    if (!Answer(connection, QByteArrayLiteral("OK"))) {
        logHandOver(QStringLiteral("the second start no longer waits; it opens the file itself"));
        return;
    }
    // Outside the socket's own handler: opening may run the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, file] {
            if (take) take(file);
        },
        Qt::QueuedConnection);
}

bool HandOverServer::Answer(Connection* connection, const QByteArray& answer)
{
    const ssize_t sent
        = ::send(connection->fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop(connection);
    return sent == answer.size();
}

void HandOverServer::Drop(Connection* connection)
{
    if (!connections.removeOne(connection)) return;
    connection->Close();
    // Its notifier or timer may be the one whose signal runs now.
    connection->deleteLater();
}
