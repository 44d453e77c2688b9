/*
 * Compares an answer's size with its limit at three points: the declared length, the progress
 * reports and the bytes waiting to be read. Whichever passes the limit first leads to refuse,
 * which marks the watch and aborts the reply. The watch is a child of the reply, which is how the
 * static methods find it again and why it goes away with the reply.
 */
#include "net/ReplyLimit.h"

#include <QDebug>
#include <QNetworkReply>

ReplyLimit::ReplyLimit(QNetworkReply* r, qint64 limit, qint64 buffer)
    : QObject(r)
    , reply(r)
    , maxBytes(limit)
{
    reply->setReadBufferSize(buffer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyLimit::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyLimit::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this](qint64 received, qint64) { onProgress(received); });
}

ReplyLimit* ReplyLimit::Watch(QNetworkReply* reply, qint64 maxBytes, qint64 readBuffer)
{
    // A limit of 0 or less means no watch; Take then reads everything and Exceeded stays false.
    // The extra byte makes an excess visible: with a limit of 100, a buffer of 101 can hold the
    // byte that proves the answer too large.
    if (!reply || maxBytes <= 0) return nullptr;
    // Made before the owner connects: its checks run before the owner reads.
    return new ReplyLimit(reply, maxBytes, readBuffer > 0 ? readBuffer : maxBytes + 1);
}

ReplyLimit* ReplyLimit::Of(const QNetworkReply* reply)
{
    return reply ? reply->findChild<ReplyLimit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ReplyLimit::Exceeded(const QNetworkReply* reply)
{
    const ReplyLimit* watch = Of(reply);
    return watch && watch->exceeded();
}

QString ReplyLimit::ExceededText(qint64 maxBytes)
{
    return tr("The answer is larger than %1 bytes, the most this request takes: it was refused.")
        .arg(maxBytes);
}

QByteArray ReplyLimit::Take(QNetworkReply* reply)
{
    ReplyLimit* watch = Of(reply);
    if (!watch) return reply ? reply->readAll() : QByteArray();
    if (watch->over) return QByteArray();
    // Checked before reading, so the owner never gets a part that crosses the limit.
    if (watch->taken + reply->bytesAvailable() > watch->maxBytes) {
        watch->refuse();
        return QByteArray();
    }
    QByteArray data = reply->readAll();
    watch->taken += data.size();
    return data;
}

void ReplyLimit::onHead()
{
    // Each head (a redirect's too) declares its own length.
    bool ok = false;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // Without a readable length ok is false, and the byte counts decide alone.
    if (ok && declared > maxBytes) refuse();
}

void ReplyLimit::onProgress(qint64 received)
{
    if (received > maxBytes) refuse();
}

void ReplyLimit::onReadyRead()
{
    // Counted at every read, not only at the progress reports (which Qt's
    // own replies give at most every 100 ms).
    if (taken + reply->bytesAvailable() > maxBytes) refuse();
}

void ReplyLimit::refuse()
{
    if (over) return;
    // Set before abort, which emits finished: slots that run then already see Exceeded as true,
    // and a nested call returns above.
    over = true;
    qDebug().noquote() << "Network: an answer from" << reply->url().host() << "is larger than" << maxBytes
                       << "bytes: aborted";
    reply->abort();
}
