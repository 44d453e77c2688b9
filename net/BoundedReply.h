#pragma once

#include "net/HttpOnceRequest.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace WebAPI {

// An HTTP reply of BoundedNetworkAccessManager: the QNetworkReply its
// readers know, carried by the project's own HTTP/1.1 client. Qt's own
// layer reads a peer's answer on a thread of its own as fast as it comes,
// whatever its reader takes: an answer of one huge chunk fills memory by
// the gigabyte before the reader's abort reaches that thread. Here the
// answer is read on the reply's own thread, a piece at a time, only while
// its reader keeps up: past the read buffer the connection is held and the
// peer waits. The head, chunk-size and trailer lines and the interim
// answers have the client's own bounds; the body is bounded by the reader
// (ReplyLimit), and in any case by the read buffer it may leave unread.
//
// Redirects follow the request's policy (Qt's default, "no less safe", as
// the manager's); the transfer time-out is the request's.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT
public:
    BoundedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QByteArray body,
        QNetworkRequest::RedirectPolicy managerPolicy, QObject* parent);
    ~BoundedReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    // One request on the wire: the first, or one a redirect leads to.
    void startHop();
    void dropHop();
    void onHead(int status, const QByteArray& reason, const HttpOnceRequest::Headers& headers);
    void onPiece(const QByteArray& piece);
    void onAnswered();
    void onFailed(const QString& error, bool mayHaveReachedPeer);
    bool followRedirect(int status, const HttpOnceRequest::Headers& headers);
    void finishWith(NetworkError code, const QString& text);
    void finishOk();
    // Holds the connection while the reader leaves more than the read
    // buffer unread.
    void holdIfFull();

    QByteArray method;
    QByteArray outgoing;
    QNetworkRequest::RedirectPolicy policy;
    int redirectsLeft = 0;
    QPointer<HttpOnceRequest> hop;
    QByteArray unread;
    qint64 received = 0;
    qint64 declared = -1;
    qint64 readBuffer = 0;
    bool headSeen = false;
    bool done = false;
};

} // namespace WebAPI
