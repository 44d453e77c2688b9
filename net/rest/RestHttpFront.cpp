/*
 * Pairs a request with a responder made from its socket and passes both to the stored handler; a
 * request without a handler gets a bare 404.
 */
#include "net/rest/RestHttpFront.h"

#include <QHttpServerResponder>

RestHttpFront::RestHttpFront(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent)
    , handler(std::move(handler))
{
}

bool RestHttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    handler(request, makeResponder(request, socket));
    return true;
}

void RestHttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
