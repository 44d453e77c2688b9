#pragma once

#include <QByteArray>
#include <QFlags>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The request methods the routes are registered for.
enum class RestMethod : unsigned
{
    Unknown = 0,
    Get = 1u << 0,
    Put = 1u << 1,
    Delete = 1u << 2,
    Post = 1u << 3,
    Head = 1u << 4,
    Options = 1u << 5,
    Patch = 1u << 6,
    Connect = 1u << 7,
    Trace = 1u << 8,
    AnyKnown = 0x1ffu,
};
Q_DECLARE_FLAGS(RestMethods, RestMethod)
Q_DECLARE_OPERATORS_FOR_FLAGS(RestMethods)

// One HTTP request as the REST routes see it. Its head is complete when the
// server decides whether to take it; its body follows only for a request
// that was taken, held in memory or, for uploads, already written to a file.
class RestRequest
{
public:
    RestMethod method() const { return requestMethod; }
    const QByteArray& methodName() const { return requestMethodName; }
    // The target's path (percent-decoded by path()) and query; an absolute
    // target ("http://host/path") gives its path and query here too.
    const QUrl& url() const { return requestUrl; }
    // Whom the request is for: the authority of an absolute target, else the
    // Host header (RFC 9112 3.2.2).
    QByteArray authority() const;
    // The first header of that name in any letter case; empty when absent.
    QByteArray value(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return requestHeaders; }
    // IPv4 clients as IPv4, also when they came through an IPv6 socket.
    const QHostAddress& remoteAddress() const { return peer; }
    // HTTP/1.0 or HTTP/1.1.
    int minorVersion() const { return minor; }
    qint64 contentLength() const { return length; }

    // The body of a request held in memory.
    const QByteArray& body() const { return content; }
    // The body of a request written to a file as it arrived: the file's path,
    // and whether every byte reached it.
    const QString& bodyFile() const { return contentFile; }
    bool bodyStored() const { return contentStored; }

    // Reads the head: request line and header lines, each ending with LF
    // (CR LF or LF), without the empty line that ends the head. Empty when
    // it is well formed; else the reason, and the status to refuse it with.
    // More than one Host, Origin, Authorization or Content-Length is refused.
    QString parseHead(const QByteArray& head, int* status);

private:
    friend class RestHttpConnection;

    RestMethod requestMethod = RestMethod::Unknown;
    QByteArray requestMethodName;
    QUrl requestUrl;
    QByteArray targetAuthority;
    bool absoluteTarget = false;
    QList<QPair<QByteArray, QByteArray>> requestHeaders; // names lower-cased
    QHostAddress peer;
    int minor = 1;
    qint64 length = 0;
    QByteArray content;
    QString contentFile;
    bool contentStored = false;
};

// The client's address as one text: an IPv4 peer reached through an IPv6
// socket counts as that IPv4 address.
QHostAddress RestPeerAddress(const QHostAddress& address);
