#pragma once

// Shared pieces of the REST tests: a real server on a thread of its own,
// listening on an ephemeral port of 127.0.0.1; curl as the client, one-shot
// or streaming; tokens; and a capture of the debug lines.

#include "net/rest/RestServer.h"
#include "net/rest/RestTokens.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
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
