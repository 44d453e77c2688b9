/*
 * Makes and checks two kinds of token, both HMAC-SHA256 values in hex keyed with a client's
 * secret. A minute token signs just the number of the current minute, while a one-time token
 * carries its time and nonce in the open and signs them with the method and path. Parsing a
 * one-time token checks its form alone; the caller still has to compare the MAC and judge the time
 * and nonce.
 */
#include "net/rest/RestTokens.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>

namespace {

QByteArray HexHmac(const QString& secret, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool IsLowerHex(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

} // namespace

QByteArray RestMinuteToken(const QString& secret, qint64 unixSeconds)
{
    // Floor division: a clock before 1970 still gets a well-defined minute.
    qint64 minute = unixSeconds / 60;
    // Division rounds toward zero, so -1 / 60 is 0 and must be lowered to -1; -60 divides evenly
    // and stays -1.
    if (unixSeconds < 0 && unixSeconds % 60 != 0) --minute;
    return HexHmac(secret, QByteArray::number(minute));
}

// The previous minute counts too, so a token made just before the minute turns still works. One
// made at second 119 belongs to minute 1 and is accepted through second 179.
bool MatchesMinuteToken(const QString& secret, const QByteArray& token, qint64 nowSeconds)
{
    // Both comparisons always run, so the time taken tells nothing either.
    const bool current = RestConstantTimeEquals(token, RestMinuteToken(secret, nowSeconds));
    const bool previous = RestConstantTimeEquals(token, RestMinuteToken(secret, nowSeconds - 60));
    return current || previous;
}

bool MatchesMinuteToken(const QString& secret, const QByteArray& token)
{
    return MatchesMinuteToken(secret, token, QDateTime::currentSecsSinceEpoch());
}

std::optional<RestOneTimeToken> ParseRestOneTimeToken(const QByteArray& token)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return std::nullopt;
    const QByteArray& time = parts.at(0);
    // Eighteen digits always fit a qint64, so toLongLong below cannot overflow.
    if (time.isEmpty() || time.size() > 18) return std::nullopt;
    for (char c : time) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const QByteArray& nonce = parts.at(1);
    // Upper-case digits are allowed, but the nonce is returned as sent, because the MAC covers its
    // exact bytes.
    if (nonce.size() < 16 || nonce.size() > 64 || !IsLowerHex(nonce.toLower())) return std::nullopt;
    const QByteArray& mac = parts.at(2);
    if (mac.size() != 64 || !IsLowerHex(mac)) return std::nullopt;
    return RestOneTimeToken { time.toLongLong(), nonce, mac };
}

// The signed text has the form "120.<nonce>.GET /api/cuts", so a token made for one method and
// path does not match another.
QByteArray RestOneTimeMac(const QString& secret, qint64 unixSeconds, const QByteArray& nonce,
    const QByteArray& method, const QByteArray& path)
{
    return HexHmac(secret, QByteArray::number(unixSeconds) + '.' + nonce + '.' + method + ' ' + path);
}

QByteArray MakeRestOneTimeToken(const QString& secret, qint64 unixSeconds, const QByteArray& nonce,
    const QByteArray& method, const QByteArray& path)
{
    return QByteArray::number(unixSeconds) + '.' + nonce + '.'
        + RestOneTimeMac(secret, unixSeconds, nonce, method, path);
}

bool RestConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // The length is no secret: every token form has a fixed one.
    if (a.size() != b.size()) return false;
    // Unlike memcmp, this does not stop at the first difference. It reads the same number of bytes
    // from both, which the length test above makes valid.
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
