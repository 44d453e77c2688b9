/*
 * Turns the raw bytes of a request head into method, URL, headers and body length, and answers
 * lookups on them. parseHead works from the request line down and fills the fields as it goes: the
 * first failed check decides the reason and the status, and what was read before it stays in the
 * object. The lookups rely on the lower-case names it stores.
 */
#include "net/rest/http/RestRequest.h"

namespace {

// Matches letter case exactly: "get" is a valid token but gives Unknown, which parseHead does not
// refuse.
RestMethod MethodOf(const QByteArray& name)
{
    static const QPair<const char*, RestMethod> methods[] = {
        { "GET", RestMethod::Get },
        { "PUT", RestMethod::Put },
        { "DELETE", RestMethod::Delete },
        { "POST", RestMethod::Post },
        { "HEAD", RestMethod::Head },
        { "OPTIONS", RestMethod::Options },
        { "PATCH", RestMethod::Patch },
        { "CONNECT", RestMethod::Connect },
        { "TRACE", RestMethod::Trace },
    };
    for (const auto& [text, method] : methods) {
        if (name == text) return method;
    }
    return RestMethod::Unknown;
}

// RFC 9110 token characters: what a method and a header name may hold.
bool IsToken(const QByteArray& text)
{
    if (text.isEmpty()) return false;
    for (const char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // The view ends before the literal's closing zero, so a NUL byte is no token character.
        if (!alnum && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c)) return false;
    }
    return true;
}

// Headers that decide who sends a request, for whom, and where it ends: a
// second one would let two readers of the same request see two different
// things (the first and the last win in different programs).
// Its name as written in the refusal; null for the other headers.
const char* SingletonName(const QByteArray& key)
{
    // Compared as they stand: the caller passes the name already lower-cased.
    static const QPair<const char*, const char*> names[] = {
        { "host", "Host" },
        { "origin", "Origin" },
        { "authorization", "Authorization" },
        { "content-length", "Content-Length" },
    };
    for (const auto& [lower, name] : names) {
        if (key == lower) return name;
    }
    return nullptr;
}

bool IsDigits(const QByteArray& text)
{
    if (text.isEmpty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

// An absent header and one with an empty value both give an empty result; hasHeader tells them
// apart.
QByteArray RestRequest::value(const QByteArray& name) const
{
    const QByteArray key = name.toLower();
    for (const auto& [header, text] : requestHeaders) {
        if (header == key) return text;
    }
    return QByteArray();
}

bool RestRequest::hasHeader(const QByteArray& name) const
{
    const QByteArray key = name.toLower();
    for (const auto& header : requestHeaders) {
        if (header.first == key) return true;
    }
    return false;
}

QString RestRequest::parseHead(const QByteArray& head, int* status)
{
    *status = 400;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    // A stray empty line before a request is tolerated (RFC 9112 2.2).
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty()) return QStringLiteral("Empty request");

    // Each single space splits, and empty parts count: "GET  / HTTP/1.1" with two spaces gives
    // four parts and is refused.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !IsToken(parts.at(0))) return QStringLiteral("Malformed request line");
    requestMethodName = parts.at(0);
    requestMethod = MethodOf(requestMethodName);
    QByteArray target = parts.at(1);
    // The absolute form ("http://host:port/path") every HTTP/1.1 server must
    // take: its authority stands in for the Host header.
    const QByteArray scheme = QByteArrayLiteral("http://");
    if (target.size() > scheme.size() && target.left(scheme.size()).toLower() == scheme) {
        const qsizetype start = scheme.size();
        qsizetype end = start;
        while (end < target.size() && target.at(end) != '/' && target.at(end) != '?' && target.at(end) != '#')
            ++end;
        targetAuthority = target.mid(start, end - start);
        // User information in an http target is refused (RFC 9110 4.2.4).
        if (targetAuthority.isEmpty() || targetAuthority.contains('@'))
            return QStringLiteral("Malformed request target");
        target = target.mid(end);
        if (!target.startsWith('/')) target.prepend('/');
        absoluteTarget = true;
    }
    // Also ends the forms that are no path, such as "*" or the "host:port" of a CONNECT.
    if (!target.startsWith('/')) return QStringLiteral("Malformed request target");
    requestUrl = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!requestUrl.isValid()) return QStringLiteral("Malformed request target");
    if (parts.at(2) == "HTTP/1.1") {
        minor = 1;
    } else if (parts.at(2) == "HTTP/1.0") {
        minor = 0;
    } else {
        *status = 505;
        return QStringLiteral("HTTP version not supported");
    }

    QList<QByteArray> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty()) continue;
        // Folded header lines hide one header inside another: refused (RFC 9112 5.2).
        if (line.startsWith(' ') || line.startsWith('\t')) return QStringLiteral("Malformed header line");
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1) and one with nothing before it (0).
        if (colon <= 0) return QStringLiteral("Malformed header line");
        const QByteArray name = line.left(colon);
        // A space is no token character, so "Host : x" is refused rather than stored under a name
        // that no lookup would find.
        if (!IsToken(name)) return QStringLiteral("Malformed header line");
        const QByteArray text = line.mid(colon + 1).trimmed();
        for (const char c : text) {
            // Where char is signed, bytes from 0x80 up are negative: the test for c >= 0 lets them
            // pass as text.
            if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7f)
                return QStringLiteral("Malformed header line");
        }
        const QByteArray key = name.toLower();
        if (const char* single = SingletonName(key)) {
            // Only the singleton names enter this list; other headers may repeat, and each is
            // kept.
            if (seen.contains(key))
                return QStringLiteral("More than one %1 header").arg(QLatin1String(single));
            seen.append(key);
        }
        if (key == "content-length") {
            // Digits alone, since toLongLong would also take a sign such as "+5". Fifteen of them
            // reach at most 999999999999999, which fits a qint64, so the conversion cannot
            // overflow.
            if (!IsDigits(text) || text.size() > 15) return QStringLiteral("Malformed Content-Length");
            length = text.toLongLong();
        } else if (key == "transfer-encoding") {
            *status = 411;
            // Refused whatever its value, even beside a Content-Length, so that length alone says
            // where the body ends.
            return QStringLiteral("Content-Length required");
        }
        // Kept in order of arrival, which makes value() return the first of several.
        requestHeaders.append({ key, text });
    }
    return QString();
}

QByteArray RestRequest::authority() const
{
    return absoluteTarget ? targetAuthority : value(QByteArrayLiteral("Host"));
}

// A plain IPv4 address also sets the flag and comes back the same. The server keys its loads by
// the text of this result, so a client counts against one cap whichever form its address arrives
// in.
QHostAddress RestPeerAddress(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}
