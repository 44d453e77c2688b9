#pragma once

#include "vision/VisionWorker.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;

// Collects what the code under test logs, from any thread, while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    int count(const QString& text) const; // lines containing text
    bool contains(const QString& text) const { return count(text) > 0; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    mutable QMutex mutex;
    QStringList collected;
    QtMessageHandler previous = nullptr;
};

// What a FakeVisionWorker was asked to do; outlives the worker.
struct FakeWorkerRecord
{
    std::atomic<int> starts { 0 };
    std::atomic<int> cancels { 0 };
    std::atomic<int> stops { 0 };
    std::atomic<bool> destroyed { false };
    mutable QMutex mutex;
    QList<void*> accepted;
    QList<int> startedModes;
    QList<int> stoppedModes;

    QList<void*> acceptedRefs() const
    {
        QMutexLocker lock(&mutex);
        return accepted;
    }
    QList<int> modesStarted() const
    {
        QMutexLocker lock(&mutex);
        return startedModes;
    }
    QList<int> modesStopped() const
    {
        QMutexLocker lock(&mutex);
        return stoppedModes;
    }
};

// A synthetic camera: answers start with a two-mode list (or holds the
// answer until told), and sends the frames it is told to on its thread.
class FakeVisionWorker : public VisionWorker
{
    Q_OBJECT
public:
    explicit FakeVisionWorker(std::shared_ptr<FakeWorkerRecord> record);
    ~FakeVisionWorker() override;

    bool isAvailable() const override { return true; }
    int currentMode() const override { return -1; }
    VisionCameraSettings modeSettings(int) const override { return {}; }

    // Set before the device starts the worker.
    bool answerStart = true; // false: wait for cancelStart or answerNow
    bool honourCancel = false; // cancelStart gives the start up with finished

    // Queued onto the worker's thread by the tests.
    void sendFrame(int mode, void* ref);
    void answerNow();

    ModeList modes;

public slots:
    void startMode(int mode) override;
    void stopMode(int mode) override;
    void accepted(void* ref) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings) override { }

private slots:
    void start() override;
    void cancelStart() override;
    void stop() override;

private:
    std::shared_ptr<FakeWorkerRecord> record;
};

// A web server on 127.0.0.1 that answers each request with a script of byte
// pieces written with pauses between them.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Piece
    {
        QByteArray bytes;
        int pauseMs = 0; // before this piece
    };
    struct Script
    {
        QList<Piece> pieces;
        bool closeAtEnd = true;
    };
    struct Request
    {
        QByteArray path;
        QByteArray host;
    };
    // Called with the request number (from 0) and the request.
    using Handler = std::function<Script(int index, const Request& request)>;

    explicit ScriptedHttpServer(Handler handler);
    ~ScriptedHttpServer() override;

    QString url(const QString& path) const;
    quint16 port() const { return server.serverPort(); }
    QList<Request> requests() const { return received; }
    int requestCount(const QByteArray& path) const;
    // Connections the client closed before the script ended.
    int clientClosed() const { return closedByClient; }

    // Helpers for scripts.
    static QByteArray headers(const QByteArray& contentType, qint64 contentLength = -1, int status = 200);
    static QByteArray jpeg(const QColor& colour, int width = 16, int height = 12);

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void writeNext(QTcpSocket* socket, std::shared_ptr<Script> script, int index);

    QTcpServer server;
    Handler handler;
    QList<Request> received;
    int closedByClient = 0;
};
