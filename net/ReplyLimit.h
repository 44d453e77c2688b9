#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;

// Holds the answer of a QNetworkReply to a size while it arrives: the
// reply is aborted as soon as its head declares a length past the limit,
// or the bytes received pass it, before its owner keeps them. The replies
// of BoundedNetworkAccessManager read the peer only as fast as their owner
// takes the answer, so the owner's read buffer is all that waits unread: an
// owner that reads as data arrives passes a piece size and reads through
// Take (which counts what it took), one that reads the whole answer once
// the reply finished leaves the buffer to the limit.
//
// An answer that sends no body bytes at all (endless head lines or interim
// answers) is ended by the client's own bounds or the request's transfer
// time-out.
class ReplyLimit : public QObject
{
    Q_OBJECT
public:
    // A piece for owners that read on readyRead.
    static constexpr qint64 ReadPiece = 64 * 1024;

    // Watches reply (which owns the watch). readBuffer 0: the limit and a byte.
    static ReplyLimit* Watch(QNetworkReply* reply, qint64 maxBytes, qint64 readBuffer = 0);
    // The reply was aborted because its answer is larger than its limit.
    static bool Exceeded(const QNetworkReply* reply);
    // Why, in the words a caller shows or logs.
    static QString ExceededText(qint64 maxBytes);
    // What the reply holds now, counted against its limit: nothing once the
    // answer is past it (the reply is aborted then).
    static QByteArray Take(QNetworkReply* reply);

    qint64 limit() const { return maxBytes; }
    bool exceeded() const { return over; }

private:
    ReplyLimit(QNetworkReply* reply, qint64 maxBytes, qint64 readBuffer);
    static ReplyLimit* Of(const QNetworkReply* reply);
    void onHead();
    void onProgress(qint64 received);
    void onReadyRead();
    void refuse();

    QNetworkReply* reply;
    const qint64 maxBytes;
    // Bytes the owner took through Take.
    qint64 taken = 0;
    bool over = false;
};
