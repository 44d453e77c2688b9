#include "net/rest/http/RestHttpConnection.h"

#include "net/rest/http/RestHttpServer.h"
#include "net/rest/http/RestResponder.h"
#include "net/rest/http/RestResponse.h"
#include "net/rest/http/RestSocket.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedValueRollback>
#include <QTimerEvent>

namespace {

// What one read of a body takes from the socket.
constexpr qint64 ReadChunk = 64 * 1024;
// What one turn of the event loop takes of a connection: the server's other
// connections and its listener are served between turns, however fast this
// client sends.
constexpr int RequestsPerTurn = 32;
constexpr qint64 BodyBytesPerTurn = 1 << 20;

RestResponse Error(int status, const QString& text)
{
    return RestResponse(QByteArrayLiteral("application/json"),
        QJsonDocument(QJsonObject { { QStringLiteral("error"), text } }).toJson(QJsonDocument::Compact),
        status);
}

// Where the head ends: the index after its empty line (and in headLength
// the head without it), or -1 while it is incomplete.
qsizetype HeadEnd(const QByteArray& bytes, qsizetype* headLength)
{
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
            *headLength = i + 1;
            return i + 2;
        }
        if (i + 2 < bytes.size() && bytes.at(i + 1) == '\r' && bytes.at(i + 2) == '\n') {
            *headLength = i + 1;
            return i + 3;
        }
    }
    return -1;
}

bool ConnectionHas(const RestRequest& request, const char* option)
{
    for (const QByteArray& part : request.value(QByteArrayLiteral("Connection")).split(',')) {
        if (part.trimmed().compare(option, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

} // namespace

RestHttpConnection::RestHttpConnection(RestSocket* socket, RestHttpServer& server, RestPeerLoad& load)
    : QObject(&server)
    , server(server)
    , load(load)
    , tcp(socket)
    , peerAddress(RestPeerAddress(socket->peerAddress()))
    , peerText(peerAddress.toString())
{
    tcp->setParent(this);
    connect(tcp, &RestSocket::readyRead, this, &RestHttpConnection::readMore);
    connect(tcp, &RestSocket::failed, this, [this] {
        abandon();
        shutdown();
    });
    connect(tcp, &RestSocket::bytesWritten, this, &RestHttpConnection::written);
    waitingSinceMs = QDeadlineTimer::current().deadline();
    ++load.connections;
    updateLoad();
    restartClock(server.limits.headTimeoutMs);
    QMetaObject::invokeMethod(this, &RestHttpConnection::readMore, Qt::QueuedConnection);
}

RestHttpConnection::~RestHttpConnection()
{
    // One that was shut down already may outlive its server's destructor
    // (deleteLater not yet run): it touches the server no more.
    if (state == State::Closed) return;
    abandon();
    enter(State::Closed);
    server.forget(this);
}

void RestHttpConnection::enter(State next)
{
    state = next;
    updateLoad();
}

void RestHttpConnection::updateLoad()
{
    // As mayMakeRoom, but without the part that asks the kernel: a
    // connection whose last request was authenticated never weighs.
    const bool open = state != State::Closed;
    const bool weighs = activeCredential.isEmpty()
        && (state == State::ReadingHead || state == State::ReadingBody || state == State::Lingering);
    const bool serves = open && !activeCredential.isEmpty();
    load.weighing += int(weighs) - int(weighing);
    load.authenticated += int(serves) - int(authenticated);
    weighing = weighs;
    authenticated = serves;
}

void RestHttpConnection::restartClock(int ms)
{
    clock.start(ms, Qt::CoarseTimer, this);
    takenAtClock = tcp->bytesTaken();
}

bool RestHttpConnection::takingAnswers() const
{
    return tcp->bytesTaken() > takenAtClock && tcp->bytesUntaken() > 0;
}

bool RestHttpConnection::mayMakeRoom() const
{
    switch (state) {
    case State::ReadingHead:
        // Not before its client has the authenticated answer.
        return activeCredential.isEmpty() || tcp->bytesUntaken() == 0;
    case State::ReadingBody:
    case State::Lingering:
        return activeCredential.isEmpty();
    default:
        return false;
    }
}

bool RestHttpConnection::isConnected() const
{
    return state != State::Closed && tcp->isOpen();
}

qint64 RestHttpConnection::unsentBytes() const
{
    return tcp->bytesToWrite();
}

bool RestHttpConnection::backlogged() const
{
    return tcp->bytesToWrite() > server.limits.maxUnsentBytes;
}

void RestHttpConnection::readMore()
{
    const qint64 most = server.limits.maxHeadBytes + 4;
    const QScopedValueRollback<bool> inside(reading, true);
    nextTurn.stop();
    int requests = 0;
    for (;;) {
        switch (state) {
        case State::ReadingHead:
            if (++requests > RequestsPerTurn) {
                // Not a posted call: the loop handles those before it polls
                // the sockets again, so a client that keeps this busy would
                // hold off every other one. A timer runs after the poll; it,
                // not the socket, resumes the reading, as requests may wait
                // here with nothing more in the kernel.
                tcp->setReadEnabled(false);
                nextTurn.start(0, Qt::PreciseTimer, this);
                return;
            }
            // A client that sends requests and does not read the answers
            // would otherwise make the server hold every answer for it.
            readingPaused = backlogged();
            if (readingPaused || !readHead()) {
                updateReading();
                return;
            }
            break;
        case State::ReadingBody:
            if (!readBody()) {
                updateReading();
                return;
            }
            break;
        case State::Handling:
            // What comes next waits here, bounded, or in the kernel; reading
            // it shows whether the client is still there.
            if (buffer.size() < most) buffer += tcp->read(most - buffer.size());
            updateReading();
            return;
        case State::Streaming:
        case State::Lingering:
            buffer.clear();
            drop();
            return;
        case State::Closed:
            return;
        }
    }
}

void RestHttpConnection::updateReading()
{
    const qint64 most = server.limits.maxHeadBytes + 4;
    bool wanted = false;
    switch (state) {
    case State::ReadingHead:
        wanted = !readingPaused && buffer.size() < most;
        break;
    case State::Handling:
        wanted = buffer.size() < most;
        break;
    case State::ReadingBody:
    case State::Streaming:
    case State::Lingering:
        wanted = true;
        break;
    case State::Closed:
        return;
    }
    tcp->setReadEnabled(wanted);
}

void RestHttpConnection::written()
{
    switch (state) {
    case State::ReadingHead:
        // A client that takes its answers is not idle.
        if (!headStarted) restartClock(server.limits.idleTimeoutMs);
        if (readingPaused && !backlogged()) readMore();
        break;
    case State::Lingering:
        if (!finSent) {
            restartClock(server.limits.idleTimeoutMs);
            linger();
        }
        break;
    default:
        break;
    }
}

bool RestHttpConnection::readHead()
{
    const qint64 most = server.limits.maxHeadBytes + 4;
    if (buffer.size() < most) buffer += tcp->read(most - buffer.size());
    // Empty lines between requests are no requests.
    qsizetype blank = 0;
    while (blank < buffer.size() && (buffer.at(blank) == '\r' || buffer.at(blank) == '\n'))
        ++blank;
    buffer.remove(0, blank);
    if (buffer.isEmpty()) {
        // The client has sent all it will, and every request of it is answered.
        if (tcp->inputEnded()) linger();
        return false;
    }
    if (!headStarted) {
        headStarted = true;
        // A new connection's clock runs since it came: the first byte late
        // does not buy a second head time.
        if (!firstRequest) restartClock(server.limits.headTimeoutMs);
    }
    qsizetype headLength = 0;
    const qsizetype end = HeadEnd(buffer, &headLength);
    if (end < 0 ? buffer.size() >= most : headLength > server.limits.maxHeadBytes) {
        refuse(Error(RestStatus::HeaderFieldsTooLarge, QStringLiteral("Request head too large")), true);
        return false;
    }
    if (end < 0) {
        if (tcp->inputEnded())
            refuse(Error(RestStatus::BadRequest, QStringLiteral("Request head not completed")), true);
        return false;
    }

    request = RestRequest();
    request.peer = peerAddress;
    int status = RestStatus::BadRequest;
    const QString problem = request.parseHead(buffer.left(headLength), &status);
    buffer.remove(0, end);
    headStarted = false;
    if (!problem.isEmpty()) {
        // Where its body would end is unknown: the connection cannot go on.
        refuse(Error(status, problem), true);
        return false;
    }
    keepAlive = request.minor >= 1 ? !ConnectionHas(request, "close") : ConnectionHas(request, "keep-alive");
    admit();
    return state == State::ReadingBody || state == State::ReadingHead;
}

void RestHttpConnection::admit()
{
    admission = server.admitRequest(request);
    activeCredential = admission.credential;
    const bool body = request.length > 0;
    if (admission.refusal) {
        const RestResponse refusal = *admission.refusal;
        admission = RestAdmission();
        refuse(refusal, body);
        return;
    }
    if (request.length > admission.bodyLimit || !admission.run) {
        abandon();
        refuse(Error(RestStatus::PayloadTooLarge, QStringLiteral("Request body too large")), body);
        return;
    }
    // The connection belongs to its last authenticated caller until it closes.
    if (!admission.credential.isEmpty()) requestCredential = admission.credential;
    bodyLeft = request.length;
    bodyFailed = false;
    if (admission.bodyFile)
        request.contentFile = admission.bodyFile->fileName();
    else
        request.content.reserve(bodyLeft);
    // The client waits for this before it sends a large body.
    if (body && request.minor >= 1
        && request.value(QByteArrayLiteral("Expect")).compare("100-continue", Qt::CaseInsensitive) == 0)
        tcp->write(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    enter(State::ReadingBody);
    // A body without a valid token has what is left of its head's time;
    // only an authenticated one may arrive as slowly as it stays below the
    // stall time.
    if (!activeCredential.isEmpty()) restartClock(server.limits.bodyStallTimeoutMs);
}

bool RestHttpConnection::readBody()
{
    qint64 taken = 0;
    while (bodyLeft > 0) {
        QByteArrayView piece;
        QByteArray head;
        if (!buffer.isEmpty()) {
            // Bytes that came with the head.
            head = buffer.left(bodyLeft);
            buffer.remove(0, head.size());
            piece = head;
        } else {
            // One buffer for every read of the body: a large upload is not a
            // stream of allocations.
            if (chunk.isEmpty()) chunk.resize(ReadChunk);
            // The rest waits in the kernel, which tells again that it is there.
            if (taken >= BodyBytesPerTurn) return false;
            const qint64 got = tcp->read(chunk.data(), std::min(bodyLeft, ReadChunk));
            if (got <= 0) {
                if (tcp->inputEnded()) {
                    abandon();
                    enter(State::Handling);
                    refuse(Error(RestStatus::BadRequest, QStringLiteral("Request body not completed")), true);
                }
                return false;
            }
            piece = QByteArrayView(chunk.constData(), got);
            taken += got;
        }
        bodyLeft -= piece.size();
        if (!activeCredential.isEmpty()) restartClock(server.limits.bodyStallTimeoutMs);
        if (!admission.bodyFile)
            request.content += piece;
        else if (!bodyFailed && admission.bodyFile->write(piece.data(), piece.size()) != piece.size())
            // The rest is still read, so that the answer comes after the body.
            bodyFailed = true;
    }
    finishBody();
    return true;
}

void RestHttpConnection::drop()
{
    char sink[16384];
    // Checked as it reads: a client that sends as fast as this reads would
    // otherwise keep the loop going.
    for (qint64 got = 0;
         dropped <= server.limits.maxDroppedBytes && (got = tcp->read(sink, sizeof sink)) > 0;)
        dropped += got;
    // A client that keeps sending what nobody reads is cut off; one that has
    // ended its input after its answer was out, or left a stream, is done.
    if (dropped > server.limits.maxDroppedBytes
        || (tcp->inputEnded() && (state == State::Streaming || finSent))) {
        abandon();
        tcp->abort();
        shutdown();
        return;
    }
    updateReading();
}

void RestHttpConnection::finishBody()
{
    if (admission.bodyFile) {
        QFile& file = *admission.bodyFile;
        if (!bodyFailed && !file.flush()) bodyFailed = true;
        file.close();
        if (file.error() != QFileDevice::NoError) bodyFailed = true;
        request.contentStored = !bodyFailed;
        admission.bodyFile.reset();
    }
    clock.stop();
    enter(State::Handling);
    const auto run = std::move(admission.run);
    admission = RestAdmission();
    run(request, RestResponder(this));
}

void RestHttpConnection::refuse(const RestResponse& response, bool bodyUnread)
{
    enter(State::Handling);
    const bool keep = keepAlive && !bodyUnread;
    keepAlive = keep;
    respond(response);
}

void RestHttpConnection::respond(const RestResponse& response)
{
    if (state != State::Handling) return;
    const bool keep = keepAlive && server.isListening();
    writeResponse(response, keep);
    if (keep)
        answered();
    else
        linger();
}

void RestHttpConnection::answered()
{
    enter(State::ReadingHead);
    headStarted = false;
    firstRequest = false;
    waitingSinceMs = QDeadlineTimer::current().deadline();
    request = RestRequest();
    restartClock(server.limits.idleTimeoutMs);
    // A request that came with the last one is read now; within readMore
    // its loop goes on to it.
    if (!reading) QMetaObject::invokeMethod(this, &RestHttpConnection::readMore, Qt::QueuedConnection);
}

void RestHttpConnection::writeResponse(const RestResponse& response, bool keep)
{
    const int status = response.statusCode();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + RestReasonPhrase(status) + "\r\n";
    if (!response.mimeType().isEmpty()) head += "Content-Type: " + response.mimeType() + "\r\n";
    for (const auto& [name, value] : response.headers())
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.data().size()) + "\r\n";
    if (!keep)
        head += "Connection: close\r\n";
    else if (request.minor == 0)
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    tcp->write(head);
    if (request.method() != RestMethod::Head) tcp->write(response.data());
}

void RestHttpConnection::beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (state != State::Handling) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + RestReasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    tcp->write(head);
    enter(State::Streaming);
    clock.stop();
    // Reading tells when the client leaves.
    updateReading();
}

bool RestHttpConnection::writeChunk(const QByteArray& bytes)
{
    if (state != State::Streaming || !tcp->isOpen()) return false;
    // A client that stopped reading would make the server hold every event for it.
    if (tcp->bytesToWrite() > server.limits.maxStreamBacklogBytes) {
        close();
        return false;
    }
    tcp->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    return true;
}

void RestHttpConnection::endStream()
{
    if (state != State::Streaming) return;
    tcp->write(QByteArrayLiteral("0\r\n\r\n"));
    linger();
}

void RestHttpConnection::close()
{
    if (state == State::Closed) return;
    if (state == State::Streaming) tcp->write(QByteArrayLiteral("0\r\n\r\n"));
    abandon();
    tcp->abort();
    shutdown();
}

void RestHttpConnection::linger()
{
    if (state != State::Lingering) {
        enter(State::Lingering);
        buffer.clear();
        finSent = false;
        // Until the answer is out, the client must take some of it this often.
        restartClock(server.limits.idleTimeoutMs);
    }
    if (!tcp->isOpen()) {
        shutdown();
        return;
    }
    if (tcp->bytesToWrite() == 0 && !finSent) {
        // The answer is out: a FIN tells the client so, while what it still
        // sends is read and dropped rather than answered with a reset, which
        // could destroy the answer before the client reads it.
        finSent = true;
        tcp->shutdownWrite();
        restartClock(server.limits.lingerMs);
    }
    drop();
}

void RestHttpConnection::abandon()
{
    // Only a request that was admitted and has not run.
    if (!admission.run && !admission.abandoned && !admission.bodyFile) return;
    if (admission.bodyFile) admission.bodyFile->close();
    admission.bodyFile.reset();
    const auto abandoned = std::move(admission.abandoned);
    admission = RestAdmission();
    if (abandoned) abandoned();
}

void RestHttpConnection::shutdown()
{
    if (state == State::Closed) return;
    enter(State::Closed);
    clock.stop();
    nextTurn.stop();
    // Off the counts at once: the caps see the slot free before the object goes.
    server.forget(this);
    deleteLater();
}

void RestHttpConnection::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == nextTurn.timerId()) {
        readMore();
        return;
    }
    if (event->timerId() != clock.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    clock.stop();
    switch (state) {
    case State::ReadingHead:
        if (headStarted) {
            refuse(Error(RestStatus::RequestTimeout, QStringLiteral("Request head not completed in time")),
                true);
        } else if (takingAnswers()) {
            // A slow reader, not an idle one.
            restartClock(server.limits.idleTimeoutMs);
        } else {
            // Idle: nothing of a request has come, or the client has taken
            // none of its answers for the idle time.
            tcp->abort();
            shutdown();
        }
        break;
    case State::ReadingBody:
        abandon();
        enter(State::Handling);
        refuse(Error(RestStatus::RequestTimeout, QStringLiteral("Request body not completed in time")), true);
        break;
    case State::Lingering:
        if (!finSent && takingAnswers()) {
            restartClock(server.limits.idleTimeoutMs);
            break;
        }
        tcp->abort();
        shutdown();
        break;
    default:
        break;
    }
}
