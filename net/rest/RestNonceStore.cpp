/*
 * Accepts a nonce once per secret within a time window, with a hash for lookup and a queue for
 * expiry; both must hold the same keys.
 */
#include "net/rest/RestNonceStore.h"

#include <QCryptographicHash>

RestNonceStore::RestNonceStore(int capacity)
    : capacity(capacity)
{
}

bool RestNonceStore::take(const QString& secret, const QByteArray& nonce, qint64 nowSeconds)
{
    forgetOlderThan(nowSeconds - KeepSeconds);
    // Keyed by a digest so that the store holds no copy of the secret.
    const QByteArray key
        = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256) + nonce.toLower();
    if (seen.contains(key)) return false;
    if (int(seen.size()) >= capacity) return false;
    seen.insert(key, nowSeconds);
    order.push_back({ key, nowSeconds });
    return true;
}

void RestNonceStore::forgetOlderThan(qint64 limit)
{
    // Strictly older: an entry exactly 120 seconds old still counts as seen.
    while (!order.empty() && order.front().at < limit) {
        seen.remove(order.front().key);
        order.pop_front();
    }
}
