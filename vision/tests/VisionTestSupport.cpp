/*
 * Gives the vision tests a log recorder, a scripted camera worker and a small local web server.
 * LogCapture replaces Qt's message handler while it lives. FakeVisionWorker answers the worker's
 * slots with signals and notes the calls in a shared record that tests can read after the worker
 * is gone. ScriptedHttpServer collects a request, asks its handler for a script and writes the
 * pieces one after another from the event loop, so the thread it lives on has to run one.
 */
#include "VisionTestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Qt's handler is a plain function without a context argument, so it finds the capture through
// this pointer. It holds one capture at a time.
LogCapture* activeCapture = nullptr;

} // namespace

LogCapture::LogCapture()
{
    // Set before the handler is installed, so that the first message already finds its capture;
    // the destructor undoes the two steps in reverse.
    activeCapture = this;
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    activeCapture = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Messages are stored and not passed on to the previous handler. The lock is needed because
    // any thread may log.
    if (LogCapture* capture = activeCapture) {
        QMutexLocker lock(&capture->mutex);
        capture->collected << message;
    }
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return collected;
}

int LogCapture::count(const QString& text) const
{
    QMutexLocker lock(&mutex);
    int n = 0;
    for (const QString& line : collected) {
        // A line counts once, however often it contains the text.
        if (line.contains(text)) ++n;
    }
    return n;
}

FakeVisionWorker::FakeVisionWorker(std::shared_ptr<FakeWorkerRecord> workerRecord)
    : record(std::move(workerRecord))
{
    modes.addMode(0, QSize(640, 480), QStringLiteral("YUY2"), 30.0f, true);
    modes.addMode(1, QSize(1280, 720), QStringLiteral("MJPG"), 30.0f, false);
    // Publishing puts the larger mode first, so 1280x720 gets index 0 and the current 640x480 mode
    // gets index 1, the reverse of their device numbers.
    modes.publish();
}

FakeVisionWorker::~FakeVisionWorker()
{
    record->destroyed = true;
}

void FakeVisionWorker::start()
{
    ++record->starts;
    // The signal carries a pointer to the worker's own list, which is valid no longer than the
    // worker.
    if (answerStart) emit started(&modes);
}

void FakeVisionWorker::answerNow()
{
    emit started(&modes);
}

void FakeVisionWorker::cancelStart()
{
    ++record->cancels;
    if (honourCancel) emit finished();
}

void FakeVisionWorker::stop()
{
    ++record->stops;
    emit finished();
}

void FakeVisionWorker::startMode(int mode)
{
    QMutexLocker lock(&record->mutex);
    record->startedModes << mode;
}

void FakeVisionWorker::stopMode(int mode)
{
    QMutexLocker lock(&record->mutex);
    record->stoppedModes << mode;
}

void FakeVisionWorker::accepted(void* ref)
{
    // The base class does its own handling first, outside the record's lock.
    VisionWorker::accepted(ref);
    QMutexLocker lock(&record->mutex);
    record->accepted << ref;
}

void FakeVisionWorker::requestSettings()
{
    VisionCameraSettings settings;
    settings[QStringLiteral("brightness")][QStringLiteral("value")] = 40.0;
    emit cameraSettings(settings);
}

void FakeVisionWorker::sendFrame(int mode, void* ref)
{
    // Counted before the emit, so a directly connected receiver already sees this frame included.
    ++framesInFlight;
    emit frameReady(mode, VisionFrame(new VisionFrameData(QSize(4, 2), VisionPlaneList {}, ref)));
}

ScriptedHttpServer::ScriptedHttpServer(Handler scriptFor)
    : handler(std::move(scriptFor))
{
    // No port is given, so the system picks a free one and url() has to ask the server for it.
    server.listen(QHostAddress::LocalHost);
    connect(&server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

QString ScriptedHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
}

int ScriptedHttpServer::requestCount(const QByteArray& path) const
{
    int n = 0;
    for (const Request& r : received) {
        if (r.path == path) ++n;
    }
    return n;
}

QByteArray ScriptedHttpServer::headers(const QByteArray& contentType, qint64 contentLength, int status)
{
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
    h += "Content-Type: " + contentType + "\r\n";
    // A negative length leaves the header out; the client then finds the end of the body when the
    // connection closes.
    if (contentLength >= 0) h += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    h += "Connection: close\r\n\r\n";
    return h;
}

QByteArray ScriptedHttpServer::jpeg(const QColor& colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPG", 100);
    return bytes;
}

void ScriptedHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void ScriptedHttpServer::readRequest(QTcpSocket* socket)
{
    // A request can arrive in several reads, so the bytes gather in a property of the socket until
    // the blank line that ends the headers. The answered flag limits a connection to one script.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    Request request;
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // "GET /a HTTP/1.1" gives "/a"; a malformed first line gives an empty path.
    request.path = first.value(1);
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("host:")) request.host = line.mid(5).trimmed();
    }
    // Taken before the append, so the first request is number 0.
    const int index = int(received.size());
    received << request;
    // Shared, because the pieces are still needed by timers after this method has returned.
    auto script = std::make_shared<Script>(handler(index, request));
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, script] {
        if (!socket->property("done").toBool()) ++closedByClient;
        socket->deleteLater();
    });
    writeNext(socket, script, 0);
}

void ScriptedHttpServer::writeNext(QTcpSocket* socket, std::shared_ptr<Script> script, int index)
{
    // The socket may be deleted during a pause; the guard then turns null and the chain of writes
    // ends.
    const QPointer<QTcpSocket> guard(socket);
    if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
    if (index >= script->pieces.size()) {
        if (script->closeAtEnd) {
            // Must be set before disconnecting, since the disconnected signal can fire inside that
            // call and would count the close as the client's.
            socket->setProperty("done", true);
            socket->disconnectFromHost();
        }
        return;
    }
    const Piece& piece = script->pieces.at(index);
    auto write = [this, guard, script, index] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
        guard->write(script->pieces.at(index).bytes);
        // Pushes the piece out now, so that it is not held back and merged with the next one.
        guard->flush();
        writeNext(guard, script, index + 1);
    };
    // Using this as the timer's context cancels the write if the server object is destroyed during
    // the pause. A piece without a pause is written at once, within the same call.
    if (piece.pauseMs > 0)
        QTimer::singleShot(piece.pauseMs, this, write);
    else
        write();
}
