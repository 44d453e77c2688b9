#pragma once

#include "net/RequestContext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

namespace WebAPI {

// One HTTP/1.1 request on a connection of its own, written exactly once.
// QNetworkAccessManager writes a request again, on a new connection, when
// the one it used closes before any answer came: a peer that ran the first
// copy runs the second too. A request that moves a machine therefore goes
// this way: whatever happens to the connection, its bytes are written once,
// and a failure says whether they may have reached the peer.
//
// The connection is closed after the answer ("Connection: close"); nothing
// is kept alive or pipelined. Lives in the engine's thread; ends with
// exactly one of answered and failed, unless aborted first.
class HttpOnceRequest : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    HttpOnceRequest(const RequestContext& ctx, QObject* parent = nullptr);
    ~HttpOnceRequest() override;

    // Connects and writes the request once connected.
    void start();
    // Closes the connection; no signal follows.
    void abort();
    // The final answer's reason phrase, once its head came.
    QByteArray reasonPhrase() const { return reason; }

    // The request as it goes on the wire: head and body.
    static QByteArray requestBytes(const RequestContext& ctx);

signals:
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    // The whole answer; the connection is closed.
    void answered(int status, const QByteArray& body, const WebAPI::HttpOnceRequest::Headers& headers);
    // No whole answer. mayHaveReachedPeer tells whether the peer may have
    // got the request all the same.
    void failed(const QString& error, bool mayHaveReachedPeer);

private:
    void onConnected();
    void onBytesWritten(qint64 written);
    void onReadyRead();
    void onClosed();
    void onStall();
    // Parses what has arrived; true once the answer is complete.
    bool parse();
    bool parseHead();
    bool parseChunks();
    void finishAnswer();
    void fail(const QString& error);
    void close();
    void touch();

    RequestContext ctx;
    QUrl url;
    QTcpSocket* socket = nullptr;
    QTimer stallTimer;
    QByteArray out;
    qint64 headBytes = 0;
    qint64 written = 0;
    bool connectionMade = false;
    bool ended = false;

    enum class Phase
    {
        Head,
        Body,
        Done
    };
    Phase phase = Phase::Head;
    QByteArray in;
    int status = 0;
    QByteArray reason;
    Headers headers;
    bool chunked = false;
    bool untilClose = false;
    qint64 contentLength = -1;
    QByteArray body;
};

} // namespace WebAPI
