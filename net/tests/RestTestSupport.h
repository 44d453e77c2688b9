#pragma once

// Shared pieces of the REST tests: a real server on a thread of its own,
// listening on an ephemeral port of 127.0.0.1; curl as the client, one-shot
// or streaming; tokens; and a capture of the debug lines.

#include "app/UserDeviceDef.h"
#include "net/rest/RestServer.h"
#include "net/rest/RestTokens.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct CurlReply
{
    bool finished = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;
    qint64 elapsedMs = 0;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        return QByteArray();
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Splits curl -i output into the final response's status, headers and body.
inline CurlReply ParseCurlOutput(QByteArray output)
{
    CurlReply reply;
    while (output.startsWith("HTTP/")) {
        const qsizetype end = output.indexOf("\r\n\r\n");
        if (end < 0) break;
        const QList<QByteArray> lines = output.left(end).split('\n');
        const int status = lines.first().split(' ').value(1).toInt();
        output = output.mid(end + 4);
        if (status == 100) continue;
        reply.status = status;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                reply.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        break;
    }
    reply.body = output;
    return reply;
}

// Runs curl in a thread of its own. With keepGuiRunning this thread processes
// events meanwhile (the document routes need it); without, this thread is a
// stalled GUI thread for the time of the request.
inline CurlReply RunCurl(const QStringList& arguments, bool keepGuiRunning = true, int timeoutMs = 15000)
{
    std::atomic<bool> done { false };
    QByteArray output;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    std::thread worker([&] {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            QStringList { QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                QString::number(timeoutMs / 1000) }
                + arguments);
        finished = curl.waitForFinished(timeoutMs + 2000) && curl.exitStatus() == QProcess::NormalExit
            && curl.exitCode() == 0;
        elapsed = clock.elapsed();
        output = curl.readAllStandardOutput();
        done = true;
    });
    while (!done) {
        if (keepGuiRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::msleep(1);
    }
    worker.join();
    CurlReply reply = ParseCurlOutput(output);
    reply.finished = finished;
    reply.elapsedMs = elapsed;
    return reply;
}

// A curl -N that stays connected; its output grows while this thread
// processes events.
class CurlStream
{
public:
    explicit CurlStream(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("curl"),
            QStringList { QStringLiteral("-s"), QStringLiteral("-N"), QStringLiteral("-i") } + arguments);
        process.waitForStarted();
    }
    ~CurlStream() { stop(); }

    // Processes events until the output holds text or the time is up.
    bool waitFor(const QByteArray& text, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!received.contains(text) && clock.elapsed() < timeoutMs) {
            process.waitForReadyRead(10);
            received += process.readAllStandardOutput();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return received.contains(text);
    }
    bool waitForExit(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
            process.waitForFinished(10);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        received += process.readAllStandardOutput();
        return process.state() == QProcess::NotRunning;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished();
    }
    // Everything after the headers.
    QByteArray body() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : received.mid(end + 4);
    }
    const QByteArray& output() const { return received; }

private:
    QProcess process;
    QByteArray received;
};

// A server of a kind, configured by the test, on a thread of its own and an
// ephemeral port of 127.0.0.1.
class RunningServer
{
public:
    RunningServer(
        RestServerKind kind, RestBridge* bridge, const std::function<void(RestServer&)>& configure = {})
        : server(std::make_unique<RestServer>(kind, bridge))
    {
        if (configure) configure(*server);
        thread.setObjectName(QStringLiteral("TestRestServer"));
        server->moveToThread(&thread);
        thread.start();
        QString reason;
        QMetaObject::invokeMethod(
            server.get(), [&] { listening = server->listen(0, &reason); }, Qt::BlockingQueuedConnection);
        EXPECT_TRUE(listening) << reason.toStdString();
    }
    ~RunningServer() { stop(); }

    // Runs f on the server's thread and waits for its result.
    template<typename F> auto call(F f)
    {
        using Result = decltype(f());
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(server.get(), f, Qt::BlockingQueuedConnection);
        } else {
            Result result {};
            QMetaObject::invokeMethod(
                server.get(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }
    void stop()
    {
        if (!server || !thread.isRunning()) return;
        server->requestStop();
        call([this] {
            server->close();
            server->moveToThread(QCoreApplication::instance()->thread());
        });
        thread.quit();
        thread.wait();
    }

    int port() const { return server->port(); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    RestServer* get() const { return server.get(); }
    RestServer* operator->() const { return server.get(); }

    bool listening = false;

private:
    std::unique_ptr<RestServer> server;
    QThread thread;
};

// A server that listens on a port of the system's choice whatever port its
// manager asks for: a test starts a manager on a device's port and reads the
// port back (listeningPort), and never binds a port it picked before, which
// a test running beside it could take first.
class AnyPortRestServer : public RestServer
{
public:
    using RestServer::RestServer;
    bool listen(int, QString* reason) override { return RestServer::listen(0, reason); }
};

inline std::unique_ptr<RestServer> MakeRestServerOnAnyPort(RestServerKind kind, RestBridge* bridge)
{
    return std::make_unique<AnyPortRestServer>(kind, bridge);
}

// The machine of the machine-route tests: 300 x 300 mm, X and Y from 0 up,
// Z from -100 to 0 in machine coordinates.
inline void GiveBenchTravel(UserDeviceDef& device)
{
    device.Width = 300.0f;
    device.Height = 300.0f;
    device.Depth = 100.0f;
    device.XYOrigin = 0;
    device.XDir = 1;
    device.YDir = 1;
}

// What a pendant server holds for one paired phone.
inline QList<RestAppGrant> PendantGrant(const QString& secret)
{
    return { RestAppGrant { secret, PendantCaps() } };
}

inline QString MinuteAuth(const QString& secret, qint64 at = QDateTime::currentSecsSinceEpoch())
{
    return QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(RestMinuteToken(secret, at));
}

// Collects the debug lines written while it lives (from any thread).
class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex);
        return captured;
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines()) {
            if (line.contains(text)) return true;
        }
        return false;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = current()) {
            QMutexLocker lock(&capture->mutex);
            capture->captured << message;
        }
    }
    mutable QMutex mutex;
    QStringList captured;
    QtMessageHandler previous = nullptr;
};

// A plain client socket, blocking, bound to a loopback address of the test's
// choice: 127.0.0.2, 127.0.0.3, ... are further peers on this computer. A
// receive buffer set small before it connects makes the kernel take few
// answers off the server's hands.
class RawClient
{
public:
    RawClient(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd >= 0 && receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
            && ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient()
    {
        if (fd >= 0) ::close(fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the server no longer takes bytes.
    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }
    // What arrives within the time, or until the server closes.
    QByteArray read(int timeoutMs)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && !closed) {
            pollfd wait { fd, POLLIN, 0 };
            if (::poll(&wait, 1, int(std::max<qint64>(1, timeoutMs - clock.elapsed()))) <= 0) break;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }
    // One whole response (head and Content-Length body), or what came in time.
    QByteArray response(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = pending.toLower().indexOf("content-length:");
                const qint64 length = at >= 0 && at < end
                    ? pending.mid(at + 15, pending.indexOf('\r', at) - at - 15).trimmed().toLongLong()
                    : 0;
                if (pending.size() >= end + 4 + length) {
                    const QByteArray one = pending.left(end + 4 + length);
                    pending.remove(0, one.size());
                    return one;
                }
            }
            const QByteArray more
                = read(int(std::max<qint64>(1, std::min<qint64>(100, timeoutMs - clock.elapsed()))));
            if (more.isEmpty() && closed) break;
            pending += more;
        }
        const QByteArray rest = pending;
        pending.clear();
        return rest;
    }
    // True when the server closed the connection within the time.
    bool closedWithin(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!closed && clock.elapsed() < timeoutMs)
            pending += read(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
        return closed;
    }

    int fd = -1;
    bool connected = false;
    bool closed = false;
    QByteArray pending;
};

// The status of a response's first line, 0 without one.
inline int StatusOf(const QByteArray& response)
{
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

// This process's open file descriptors and its peak resident memory (KiB).
inline int OpenDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}
// What this process holds on its heap now (KiB): the allocator's own count
// under the address sanitizer, whose quarantine keeps freed memory resident,
// else the resident size.
inline qint64 HeldMemoryKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
#endif
}
