#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The bearer tokens of the REST interface. A secret never travels: clients
// send a token made from it.
//
// Minute token: the HMAC-SHA256, as 64 lower-case hex digits, of the UNIX
// minute (seconds / 60) in decimal under the secret's UTF-8 bytes. Valid in
// its minute and the next one. Anyone who sees it can replay it for that long,
// so only clients on this computer may use it.
//
// One-time token "<t>.<n>.<mac>": t the UNIX seconds, n 16 to 64 random hex
// digits, mac the hex HMAC-SHA256 under the secret of "<t>.<n>.<METHOD> <path>".
// Bound to one request and taken once (RestNonceStore); clients on other
// computers must use it.

QByteArray RestMinuteToken(const QString& secret, qint64 unixSeconds);
// The token against the minute tokens of now and of 60 s before.
bool MatchesMinuteToken(const QString& secret, const QByteArray& token, qint64 nowSeconds);
bool MatchesMinuteToken(const QString& secret, const QByteArray& token);

struct RestOneTimeToken
{
    qint64 time = 0;
    QByteArray nonce;
    QByteArray mac;
};
// The three parts when the text has the one-time form; nothing otherwise.
std::optional<RestOneTimeToken> ParseRestOneTimeToken(const QByteArray& token);
QByteArray RestOneTimeMac(const QString& secret, qint64 unixSeconds, const QByteArray& nonce,
    const QByteArray& method, const QByteArray& path);
// The whole token a client sends.
QByteArray MakeRestOneTimeToken(const QString& secret, qint64 unixSeconds, const QByteArray& nonce,
    const QByteArray& method, const QByteArray& path);
// How far a one-time token's time may lie from the server's clock.
constexpr qint64 RestOneTimeWindowSeconds = 60;

// Equality whose duration does not depend on where the texts differ.
bool RestConstantTimeEquals(const QByteArray& a, const QByteArray& b);
