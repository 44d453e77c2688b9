// Who may use a route: the network rule and the bearer check.
#include "net/rest/RestServer.h"

#include "net/rest/RestTokens.h"

#include <QDateTime>

bool RestServer::isLocal(const RestRequest& request) const
{
    return isLocalClient && isLocalClient(request.remoteAddress());
}

bool RestServer::passesNetworkRule(const RestRequest& request) const
{
    return networkAllowed || isLocal(request);
}

bool RestServer::checkBearer(const RestRequest& request, RestCap cap, QString* credential)
{
    // Only the pendant drives the machine, whatever a stored grant holds.
    if (cap == RestCap::Control && serverKind != RestServerKind::Pendant) return false;
    const QByteArray header = request.value(QByteArrayLiteral("Authorization"));
    if (header.isEmpty() || !header.startsWith("Bearer ")) return false;
    const RestAppGrant* grant = credentialOf(header.mid(7), request);
    if (!grant || !grant->capabilities.contains(RestCapName(cap))) return false;
    if (credential) *credential = grant->secret;
    return true;
}

const RestAppGrant* RestServer::credentialOf(const QByteArray& token, const RestRequest& request)
{
    QList<const RestAppGrant*> credentials;
    // An empty secret would let anyone make valid tokens: it matches nothing.
    for (const RestAppGrant& grant : grants) {
        if (!grant.secret.isEmpty()) credentials.append(&grant);
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    if (const std::optional<RestOneTimeToken> oneTime = ParseRestOneTimeToken(token)) {
        if (qAbs(now - oneTime->time) > RestOneTimeWindowSeconds) return nullptr;
        const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
        for (const RestAppGrant* credential : credentials) {
            const QByteArray mac = RestOneTimeMac(
                credential->secret, oneTime->time, oneTime->nonce, request.methodName(), path);
            if (!RestConstantTimeEquals(mac, oneTime->mac)) continue;
            // A replay, or more fresh nonces than the store holds: refused.
            if (!nonces.take(credential->secret, oneTime->nonce, now)) return nullptr;
            return credential;
        }
        return nullptr;
    }

    // A minute token seen on the network could be replayed by anyone there.
    if (!isLocal(request)) return nullptr;
    for (const RestAppGrant* credential : credentials) {
        if (MatchesMinuteToken(credential->secret, token, now)) return credential;
    }
    return nullptr;
}
