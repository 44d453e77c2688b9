#pragma once

#include <QAbstractHttpServer>

#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;

// The HTTP layer under a RestServer: hands every complete request with its
// responder to the owner, which routes and answers it.
class RestHttpFront : public QAbstractHttpServer
{
public:
    using Handler = std::function<void(const QHttpServerRequest& request, QHttpServerResponder&& responder)>;

    RestHttpFront(Handler handler, QObject* parent);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler handler;
};
