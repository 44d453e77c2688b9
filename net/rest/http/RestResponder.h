#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>

class RestHttpConnection;
class RestResponse;

// The answer to one request, given now or later on the server's thread. A
// request left unanswered when its responder goes is answered 500 and its
// connection closed. An answer begun as a stream stays open (chunked) until
// it is ended, its connection closes, or its client falls behind.
class RestResponder
{
public:
    RestResponder() = default;
    explicit RestResponder(RestHttpConnection* connection);
    RestResponder(RestResponder&& other) noexcept;
    RestResponder& operator=(RestResponder&& other) noexcept;
    RestResponder(const RestResponder&) = delete;
    RestResponder& operator=(const RestResponder&) = delete;
    ~RestResponder();

    // The client has not gone (it may have ended its input) and the answer
    // is not yet ended.
    bool isConnected() const;
    void write(const RestResponse& response);

    // The status line and headers of a chunked answer that stays open.
    void beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    // One chunk; false, with the connection closed, when the client is gone
    // or has not read what was sent before.
    bool writeChunk(const QByteArray& bytes);
    // The last chunk, then the connection closes.
    void endStream();

    // The credential that authenticated the request (empty when none).
    QString credential() const;

private:
    void release();

    QPointer<RestHttpConnection> target;
    bool answered = false;
};
