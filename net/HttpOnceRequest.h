#pragma once

#include "net/RequestContext.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslError>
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
// The answer is bounded as it arrives, never once it is whole: the socket
// holds one piece at a time, the head, each chunk-size line and the trailer
// have their own bounds, a declared length or chunk past the request's
// limit is refused before any of it is kept, and interim answers are
// counted. A peer can make it keep little more than the limit.
//
// The connection is closed after the answer ("Connection: close"); nothing
// is kept alive or pipelined, except where the request asks to switch
// protocols (RequestContext::upgrade): its 101 answer hands the connection
// over. Lives in the thread that made it; ends with exactly one of
// answered, failed and switched, unless aborted first.
class HttpOnceRequest : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    HttpOnceRequest(const RequestContext& ctx, QObject* parent = nullptr);
    ~HttpOnceRequest() override;

    // Connects and writes the request once connected.
    void start();
    // Streaming: the body goes out piece by piece (bodyPiece) as it
    // arrives and is not kept, nor bounded here: its taker bounds what it
    // keeps. Before start.
    void setStreaming(bool on) { streaming = on; }
    // Held, nothing more is taken from the connection (its peer waits, as
    // TCP makes it), until released.
    void setHeld(bool held);
    // The socket's error once the request failed on one.
    QAbstractSocket::SocketError socketError() const { return socketFailure; }
    // Closes the connection; no signal follows.
    void abort();
    // The final answer's reason phrase, once its head came.
    QByteArray reasonPhrase() const { return reason; }
    // After switched: the connection, with the bytes that came behind the
    // head, for the caller to own and read; null before, or once taken.
    QTcpSocket* takeConnection(QByteArray& rest);

    // The request as it goes on the wire: head and body.
    static QByteArray requestBytes(const RequestContext& ctx);
    static QByteArray requestHead(const RequestContext& ctx);

signals:
    void uploadProgress(qint64 sent, qint64 total);
    // The final answer's head; the body follows.
    void headReceived(int status, const QByteArray& reason, const WebAPI::HttpOnceRequest::Headers& headers);
    void bodyPiece(const QByteArray& piece);
    // The certificate's faults, before the handshake fails on them.
    void sslErrors(const QList<QSslError>& errors);
    void downloadProgress(qint64 received, qint64 total);
    // The whole answer; the connection is closed.
    void answered(int status, const QByteArray& body, const WebAPI::HttpOnceRequest::Headers& headers);
    // No whole answer. mayHaveReachedPeer tells whether the peer may have
    // got the request all the same: whether a byte of it was written.
    void failed(const QString& error, bool mayHaveReachedPeer);
    // An upgrade request's 101 answer (its head read within the head's
    // bound): the request ends here, the connection stays open for
    // takeConnection. Any other final answer is a refusal: headReceived,
    // then failed, its body not read.
    void switched(const WebAPI::HttpOnceRequest::Headers& headers);

private:
    void onConnected();
    void onBytesWritten(qint64 written);
    void onReadyRead();
    void onClosed();
    void onStall();
    // Takes what the socket holds, one piece at a time, and parses it.
    void take();
    // Parses what has arrived; true once the answer is complete.
    bool parse();
    bool parseHead();
    bool parseChunks();
    bool keep(qsizetype count);
    void finishAnswer();
    void fail(const QString& error);
    void close();
    void touch();

    RequestContext ctx;
    QUrl url;
    QTcpSocket* socket = nullptr;
    QTimer stallTimer;
    QByteArray headOut;
    qint64 headBytes = 0;
    qint64 bodyBytesOut = 0;
    qint64 written = 0;
    bool ended = false;
    bool streaming = false;
    bool held = false;
    bool closedWhileHeld = false;
    // Body bytes streamed out so far.
    qint64 received = 0;
    qint64 bodyBytes() const { return streaming ? received : body.size(); }
    QAbstractSocket::SocketError socketFailure = QAbstractSocket::UnknownSocketError;

    enum class Phase
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Done
    };
    Phase phase = Phase::Head;
    // Bytes taken from the socket and not yet parsed: at most a head, a
    // line or a trailer, and a piece.
    QByteArray in;
    // Where the search for the head's end goes on.
    qsizetype headSearch = 0;
    int interimAnswers = 0;
    qint64 trailerBytes = 0;
    qint64 chunkLeft = 0;
    int status = 0;
    QByteArray reason;
    Headers headers;
    bool chunked = false;
    bool untilClose = false;
    qint64 contentLength = -1;
    QByteArray body;
};

} // namespace WebAPI
