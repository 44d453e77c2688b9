// Who may use a route: the network rule and the bearer check.
#include "net/rest/RestServer.h"

#include "net/rest/RestTokens.h"

#include <QDateTime>

namespace {

QByteArray MethodName(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    switch (method) {
    case Method::Get:
        return QByteArrayLiteral("GET");
    case Method::Put:
        return QByteArrayLiteral("PUT");
    case Method::Delete:
        return QByteArrayLiteral("DELETE");
    case Method::Post:
        return QByteArrayLiteral("POST");
    case Method::Head:
        return QByteArrayLiteral("HEAD");
    case Method::Options:
        return QByteArrayLiteral("OPTIONS");
    case Method::Patch:
        return QByteArrayLiteral("PATCH");
    case Method::Connect:
        return QByteArrayLiteral("CONNECT");
    case Method::Trace:
        return QByteArrayLiteral("TRACE");
    default:
        return QByteArray();
    }
}

struct Credential
{
    const QString* secret;
    const QSet<QString>* capabilities;
};

} // namespace

bool RestServer::isLocal(const QHttpServerRequest& request) const
{
    return isLocalClient && isLocalClient(request.remoteAddress());
}

bool RestServer::passesNetworkRule(const QHttpServerRequest& request) const
{
    return networkAllowed || isLocal(request);
}

bool RestServer::checkBearer(const QHttpServerRequest& request, RestCap cap)
{
    // Only the pendant drives the machine, whatever a stored grant holds.
    if (cap == RestCap::Control && serverKind != RestServerKind::Pendant) return false;
    const QByteArray header = request.value(QByteArrayLiteral("Authorization"));
    if (header.isEmpty() || !header.startsWith("Bearer ")) return false;
    const std::optional<QSet<QString>> capabilities = credentialOf(header.mid(7), request);
    return capabilities && capabilities->contains(RestCapName(cap));
}

std::optional<QSet<QString>> RestServer::credentialOf(
    const QByteArray& token, const QHttpServerRequest& request)
{
    QList<Credential> credentials;
    // An empty secret would let anyone make valid tokens: it matches nothing.
    for (const RestAppGrant& grant : grants) {
        if (!grant.secret.isEmpty()) credentials.append({ &grant.secret, &grant.capabilities });
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    if (const std::optional<RestOneTimeToken> oneTime = ParseRestOneTimeToken(token)) {
        if (qAbs(now - oneTime->time) > RestOneTimeWindowSeconds) return std::nullopt;
        const QByteArray method = MethodName(request.method());
        const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
        for (const Credential& credential : credentials) {
            const QByteArray mac
                = RestOneTimeMac(*credential.secret, oneTime->time, oneTime->nonce, method, path);
            if (!RestConstantTimeEquals(mac, oneTime->mac)) continue;
            // A replay, or more fresh nonces than the store holds: refused.
            if (!nonces.take(*credential.secret, oneTime->nonce, now)) return std::nullopt;
            return *credential.capabilities;
        }
        return std::nullopt;
    }

    // A minute token seen on the network could be replayed by anyone there.
    if (!isLocal(request)) return std::nullopt;
    for (const Credential& credential : credentials) {
        if (MatchesMinuteToken(*credential.secret, token, now)) return *credential.capabilities;
    }
    return std::nullopt;
}
