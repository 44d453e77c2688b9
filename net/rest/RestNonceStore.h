#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>

// The nonces of one-time tokens seen lately, per secret, so that a token
// captured on the network cannot be sent again. Bounded: when it is full of
// nonces still inside their window, further tokens are refused rather than
// older nonces forgotten. One server thread uses it; no lock.
class RestNonceStore
{
public:
    static constexpr qint64 KeepSeconds = 120;
    static constexpr int DefaultCapacity = 4096;

    explicit RestNonceStore(int capacity = DefaultCapacity);

    // True, remembering it, when the nonce was not seen with this secret in
    // the last KeepSeconds and there is room; false otherwise.
    bool take(const QString& secret, const QByteArray& nonce, qint64 nowSeconds);
    int size() const { return int(seen.size()); }

private:
    void forgetOlderThan(qint64 limit);

    struct Entry
    {
        QByteArray key;
        qint64 at;
    };
    int capacity;
    QHash<QByteArray, qint64> seen;
    std::deque<Entry> order; // oldest first
};
