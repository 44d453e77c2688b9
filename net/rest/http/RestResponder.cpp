/*
 * Carries one request's answer to its connection and settles whatever is left when the responder
 * goes. The connection sits behind a QPointer that turns null once it is destroyed, so a late call
 * does nothing, or reports false or an empty text. The answered flag lets through only the first
 * write or beginStream.
 */
#include "net/rest/http/RestResponder.h"

#include "net/rest/http/RestHttpConnection.h"
#include "net/rest/http/RestResponse.h"

RestResponder::RestResponder(RestHttpConnection* connection)
    : target(connection)
{
}

RestResponder::RestResponder(RestResponder&& other) noexcept
    : target(std::move(other.target))
    , answered(other.answered)
{
    // The emptied source must not send a 500 from its own destructor.
    other.target = nullptr;
    other.answered = true;
}

RestResponder& RestResponder::operator=(RestResponder&& other) noexcept
{
    if (this != &other) {
        // Settles the request held until now, before its target is overwritten.
        release();
        target = std::move(other.target);
        answered = other.answered;
        other.target = nullptr;
        other.answered = true;
    }
    return *this;
}

RestResponder::~RestResponder()
{
    release();
}

void RestResponder::release()
{
    if (RestHttpConnection* connection = target.data()) {
        // Tested before answered, which beginStream has already set: a stream left open is ended
        // here.
        if (connection->isStreaming())
            connection->endStream();
        else if (!answered)
            connection->respond(RestResponse(RestStatus::InternalServerError));
    }
    target = nullptr;
    answered = true;
}

bool RestResponder::isConnected() const
{
    const RestHttpConnection* connection = target.data();
    return connection && connection->isAnswering() && connection->isConnected();
}

void RestResponder::write(const RestResponse& response)
{
    if (answered) return;
    answered = true;
    if (RestHttpConnection* connection = target.data()) connection->respond(response);
}

void RestResponder::beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (answered) return;
    answered = true;
    if (RestHttpConnection* connection = target.data()) connection->beginStream(status, headers);
}

bool RestResponder::writeChunk(const QByteArray& bytes)
{
    RestHttpConnection* connection = target.data();
    return connection && connection->writeChunk(bytes);
}

void RestResponder::endStream()
{
    if (RestHttpConnection* connection = target.data()) connection->endStream();
    // Dropped, so that release does not end it again.
    target = nullptr;
}

QString RestResponder::credential() const
{
    const RestHttpConnection* connection = target.data();
    return connection ? connection->credential() : QString();
}
