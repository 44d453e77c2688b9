#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

class LoopbackHttpWorker : public QObject
{
public:
    explicit LoopbackHttpWorker(LoopbackHttpServer* owner)
        : owner(owner)
    {
    }

    quint16 listen()
    {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost, 0);
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server->nextPendingConnection()) {
                if (owner->resets.load() > 0) {
                    owner->resets.fetch_sub(1);
                    // Linger 0: the close is a reset, not an orderly end.
                    ::linger reset { 1, 0 };
                    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    s->abort();
                    s->deleteLater();
                    owner->resetsDone.fetch_add(1);
                    continue;
                }
                open.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
                // What a closed connection left unparsed goes with it: a
                // server of many short connections keeps no buffer each.
                connect(s, &QTcpSocket::disconnected, this, [this, s] { buffers.remove(s); });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s](qint64 n) {
                    owner->written.fetch_add(n);
                    feed(s);
                });
            }
        });
        return server->serverPort();
    }

    void holdConnections(bool hold)
    {
        if (hold)
            server->pauseAccepting();
        else
            server->resumeAccepting();
    }

    void setAccepting(bool accepting)
    {
        if (!accepting) {
            const quint16 port = server->serverPort();
            server->close();
            for (const QPointer<QTcpSocket>& s : std::as_const(open))
                if (s) s->abort();
            open.clear();
            buffers.clear();
            closedPort = port;
        } else if (!server->isListening()) {
            server->listen(QHostAddress::LocalHost, closedPort);
        }
    }

private:
    // Keeps an answer without end going, never more than a little ahead
    // of what the peer takes.
    void feed(QTcpSocket* s)
    {
        const QByteArray piece = endless.value(s);
        if (piece.isEmpty() || s->state() != QAbstractSocket::ConnectedState) return;
        while (s->bytesToWrite() < 256 * 1024)
            s->write(piece);
    }

    void onData(QTcpSocket* s)
    {
        QByteArray& buf = buffers[s];
        buf += s->readAll();
        for (;;) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0) return;
            LoopbackHttpServer::Request r;
            const QList<QByteArray> lines = buf.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.insert(
                        lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qint64 length = r.headers.value("content-length", "0").toLongLong();
            if (buf.size() < end + 4 + length) return;
            r.body = buf.mid(end + 4, length);
            buf.remove(0, end + 4 + length);
            owner->record(r);
            answer(s, owner->handler(r));
        }
    }

    void answer(QTcpSocket* s, const LoopbackHttpServer::Reply& reply)
    {
        if (reply.hold) return;
        if (reply.drop) {
            s->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto& h : reply.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: "
            + QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size())
            + "\r\n";
        out += "\r\n" + reply.body;
        if (!reply.raw.isEmpty()) out = reply.raw;
        const bool close = reply.endless.isEmpty() && (reply.announcedLength >= 0 || !reply.raw.isEmpty());
        QPointer<QTcpSocket> guard(s);
        auto send = [this, guard, out, close, more = reply.endless, then = reply.atAnswer] {
            if (then) then();
            if (!guard) return;
            guard->write(out);
            if (!more.isEmpty()) {
                endless.insert(guard, more);
                connect(guard, &QObject::destroyed, this, [this, s = guard.data()] { endless.remove(s); });
                feed(guard);
                return;
            }
            guard->flush();
            if (close) guard->disconnectFromHost();
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    }

    LoopbackHttpServer* owner;
    QTcpServer* server = nullptr;
    QList<QPointer<QTcpSocket>> open;
    quint16 closedPort = 0;
    QHash<QTcpSocket*, QByteArray> buffers;
    QHash<QTcpSocket*, QByteArray> endless;
};

LoopbackHttpServer::LoopbackHttpServer(Handler h, bool keep)
    : handler(std::move(h))
    , keepBodies(keep)
{
    worker = new LoopbackHttpWorker(this);
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        worker, [this] { serverPort = worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    QMetaObject::invokeMethod(
        worker, [this] { delete worker; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

QByteArray LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(serverPort);
}

void LoopbackHttpServer::record(const Request& r)
{
    QMutexLocker lock(&mutex);
    received.append(r);
    if (!keepBodies) received.last().body.clear();
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&mutex);
    return received;
}

void LoopbackHttpServer::setAccepting(bool accepting)
{
    QMetaObject::invokeMethod(
        worker, [this, accepting] { worker->setAccepting(accepting); }, Qt::BlockingQueuedConnection);
}

void LoopbackHttpServer::resetNextConnections(int n)
{
    resets.store(n);
}

void LoopbackHttpServer::holdConnections(bool hold)
{
    QMetaObject::invokeMethod(
        worker, [this, hold] { worker->holdConnections(hold); }, Qt::BlockingQueuedConnection);
}

qint64 LoopbackHttpServer::bytesWritten() const
{
    return written.load();
}

bool LoopbackHttpServer::waitForRequests(int n, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (requests().size() >= n) return true;
        QThread::msleep(5);
    }
    return requests().size() >= n;
}
