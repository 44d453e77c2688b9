#include "project/XmlPullReader.h"

#include "project/XmlMarkupEnd.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringDecoder>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("XmlPullReader", text);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Within an attribute's name Qt's reader takes any byte but its delimiters,
// control characters included; documents damaged that way load with it, so
// they load here too.
bool isAttributeNameChar(unsigned char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '&':
    case '#':
    case '\'':
    case '"':
    case '<':
    case '>':
    case '[':
    case ']':
    case '=':
    case '%':
    case '/':
    case ';':
    case '?':
    case '!':
    case '^':
    case '|':
    case ',':
    case '(':
    case ')':
    case '+':
    case '*':
        return false;
    default:
        return true;
    }
}

bool equalsNoCase(std::string_view s, std::string_view lowerWord)
{
    if (s.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// The value of a pseudo-attribute of the XML declaration ("encoding"), or empty.
std::string_view declarationValue(std::string_view declaration, std::string_view key)
{
    size_t at = 0;
    while ((at = declaration.find(key, at)) != std::string_view::npos) {
        size_t i = at + key.size();
        at = i;
        while (i < declaration.size() && isBlank(declaration[i]))
            ++i;
        if (i >= declaration.size() || declaration[i] != '=') continue;
        ++i;
        while (i < declaration.size() && isBlank(declaration[i]))
            ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
        const size_t close = declaration.find(declaration[i], i + 1);
        if (close == std::string_view::npos) return {};
        return declaration.substr(i + 1, close - i - 1);
    }
    return {};
}

bool allowedCodePoint(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at s (at most n bytes), or 0.
int utf8Length(const unsigned char* s, qsizetype n)
{
    const unsigned char c = s[0];
    int length = 0;
    uint32_t value = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (value == 0xFFFE || value == 0xFFFF) return 0;
    return length;
}

} // namespace

XmlPullReader::XmlPullReader(QIODevice* device)
{
    prepare(device ? device->readAll() : QByteArray());
}

XmlPullReader::XmlPullReader(const QByteArray& data)
{
    prepare(data);
}

void XmlPullReader::prepare(const QByteArray& data)
{
    buffer = data;
    const auto startsWith = [&](const char* bytes, qsizetype count) {
        return buffer.size() >= count && std::memcmp(buffer.constData(), bytes, size_t(count)) == 0;
    };
    // Anything but UTF-8 is converted once, so that the reader itself knows
    // one encoding only; the byte order marks and the zero bytes of "<?" in
    // the wide encodings tell them apart.
    const bool wide = startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2) || startsWith("\0\0\xFE\xFF", 4)
        || startsWith("<\0", 2) || startsWith("\0<", 2) || startsWith("\0\0\0<", 4);
    if (wide) {
        const std::optional<QStringConverter::Encoding> encoding
            = QStringConverter::encodingForData(buffer, u'<');
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf16));
        QString text = decoder.decode(buffer);
        if (decoder.hasError()) {
            pendingError = tr("Encountered incorrectly encoded content.");
            pendingErrorAt = 0;
        }
        if (!text.isEmpty() && text.front() == QChar::ByteOrderMark) text.remove(0, 1);
        buffer = text.toUtf8();
    } else {
        qsizetype skip = startsWith("\xEF\xBB\xBF", 3) ? 3 : 0;
        if (buffer.size() >= skip + 6 && std::memcmp(buffer.constData() + skip, "<?xml", 5) == 0
            && (isBlank(buffer.at(skip + 5)) || buffer.at(skip + 5) == '?')) {
            const qsizetype close = buffer.indexOf("?>", skip);
            const std::string_view declaration(
                buffer.constData() + skip, size_t((close < 0 ? buffer.size() : close) - skip));
            const std::string_view encoding = declarationValue(declaration, "encoding");
            if (!encoding.empty() && !equalsNoCase(encoding, "utf-8") && !equalsNoCase(encoding, "utf8")
                && !equalsNoCase(encoding, "us-ascii") && !equalsNoCase(encoding, "ascii")) {
                const QByteArray name(encoding.data(), qsizetype(encoding.size()));
                QStringDecoder decoder(name.constData());
                if (!decoder.isValid()) {
                    pendingError = tr("Encoding %1 is unsupported").arg(QString::fromLatin1(name));
                    pendingErrorAt = skip;
                } else {
                    const QString text = decoder.decode(QByteArrayView(buffer).sliced(skip));
                    buffer = text.toUtf8();
                    skip = 0;
                }
            }
        }
        if (skip > 0) buffer.remove(0, skip);
    }
    p = buffer.constData();
    n = buffer.size();
    if (pendingError.isEmpty()) checkCharacters();
}

void XmlPullReader::rewind()
{
    pos = 0;
    tokenStart = 0;
    type = NoToken;
    rootSeen = false;
    rootClosed = false;
    pendingEnd = false;
    open.clear();
    tokenName = XmlView();
    tokenText = XmlView();
    tokenAttributes.clear();
    error.clear();
    errorAt = 0;
    qt.reset();
    lineCacheAt = 0;
    lineCacheLine = 1;
}

void XmlPullReader::checkCharacters()
{
    // One pass over the document finds bytes that are no UTF-8 before any
    // token is given out.
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    qsizetype i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            // Eight printable ASCII bytes at once: none at or above 0x80 and
            // none below 0x20.
            const uint64_t high = word & 0x8080808080808080ULL;
            const uint64_t low = (word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL;
            if (high == 0 && low == 0) {
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            if (s[i] < 0x20 && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') controls = true;
            ++i;
            continue;
        }
        const int length = utf8Length(s + i, n - i);
        if (length == 0) {
            pendingError = tr("Encountered incorrectly encoded content.");
            pendingErrorAt = i;
            return;
        }
        i += length;
    }
}

qsizetype XmlPullReader::controlIn(qsizetype from, qsizetype to) const
{
    if (!controls) return -1;
    for (qsizetype i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return i;
    }
    return -1;
}

bool XmlPullReader::fail(qsizetype at, const QString& message)
{
    if (error.isEmpty()) {
        error = message.isEmpty() ? tr("Invalid document.") : message;
        errorAt = std::clamp<qsizetype>(at, 0, n);
    }
    type = Invalid;
    return false;
}

XmlPullReader::TokenType XmlPullReader::failToken(qsizetype at, const QString& message)
{
    fail(at, message);
    return Invalid;
}

void XmlPullReader::raiseError(const QString& message)
{
    fail(pos, message);
}

qint64 XmlPullReader::lineAt(qsizetype at) const
{
    if (at < lineCacheAt) {
        lineCacheAt = 0;
        lineCacheLine = 1;
    }
    qint64 line = lineCacheLine;
    const char* end = p + at;
    for (const char* s = p + lineCacheAt; s < end;) {
        const void* found = std::memchr(s, '\n', size_t(end - s));
        if (!found) break;
        ++line;
        s = static_cast<const char*>(found) + 1;
    }
    // A carriage return alone ends a line too.
    for (const char* s = p + lineCacheAt; s < end;) {
        const char* found = static_cast<const char*>(std::memchr(s, '\r', size_t(end - s)));
        if (!found) break;
        if (found + 1 >= p + n || found[1] != '\n') ++line;
        s = found + 1;
    }
    lineCacheAt = at;
    lineCacheLine = line;
    return line;
}

qint64 XmlPullReader::lineNumber() const
{
    return lineAt(hasError() ? errorAt : pos);
}

qint64 XmlPullReader::columnNumber() const
{
    const qsizetype at = hasError() ? errorAt : pos;
    qsizetype start = at;
    while (start > 0 && p[start - 1] != '\n' && p[start - 1] != '\r')
        --start;
    qint64 column = 0;
    for (qsizetype i = start; i < at; ++i)
        column += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return column;
}

QString XmlPullReader::errorWithPosition() const
{
    return tr("line %1, column %2: %3").arg(lineNumber()).arg(columnNumber() + 1).arg(error);
}

QXmlStreamAttributes XmlPullReader::qtAttributes() const
{
    QXmlStreamAttributes out;
    out.reserve(tokenAttributes.size());
    for (const XmlAttribute& a : tokenAttributes)
        out.append(a.name.toString(), a.value.toString());
    return out;
}

XmlView XmlPullReader::keep(std::string&& text)
{
    decoded.push_back(std::move(text));
    const std::string& kept = decoded.back();
    return XmlView(kept.data(), qsizetype(kept.size()));
}

qsizetype XmlPullReader::nameEnd(qsizetype from) const
{
    if (from >= n || !isNameStart(static_cast<unsigned char>(p[from]))) return from;
    qsizetype i = from + 1;
    while (i < n && isNameChar(static_cast<unsigned char>(p[i])))
        ++i;
    return i;
}

bool XmlPullReader::decode(qsizetype from, qsizetype to, bool attribute, XmlView& out)
{
    std::string text;
    text.reserve(size_t(to - from));
    for (qsizetype i = from; i < to; ++i) {
        const char c = p[i];
        if (c == '\r') {
            // Line ends are read as one line feed, in values as one space.
            if (i + 1 < to && p[i + 1] == '\n') ++i;
            text += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\n' || c == '\t')) {
            text += ' ';
        } else if (c != '&') {
            text += c;
        } else {
            const char* semicolon = static_cast<const char*>(std::memchr(p + i, ';', size_t(to - i)));
            if (!semicolon) return fail(i, tr("Unterminated entity or character reference."));
            const std::string_view name(p + i + 1, size_t(semicolon - (p + i + 1)));
            if (name == "lt")
                text += '<';
            else if (name == "gt")
                text += '>';
            else if (name == "amp")
                text += '&';
            else if (name == "apos")
                text += '\'';
            else if (name == "quot")
                text += '"';
            else if (!name.empty() && name.front() == '#') {
                const bool hex = name.size() > 1 && name[1] == 'x';
                const std::string_view digits = name.substr(hex ? 2 : 1);
                uint32_t value = 0;
                bool good = !digits.empty() && digits.size() <= 8;
                for (char d : digits) {
                    int v = -1;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    if (v < 0)
                        good = false;
                    else
                        value = value * (hex ? 16 : 10) + uint32_t(v);
                }
                if (!good || !allowedCodePoint(value))
                    return fail(i,
                        tr("Invalid character reference '&%1;'.")
                            .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
                appendUtf8(text, value);
            } else {
                return fail(i,
                    tr("Entity '%1' not declared.")
                        .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
            }
            i = semicolon - p;
        }
    }
    out = keep(std::move(text));
    return true;
}

XmlPullReader::TokenType XmlPullReader::readNext()
{
    if (type == Invalid || type == EndDocument) return type;
    tokenText = XmlView();
    if (type == NoToken) {
        if (!pendingError.isEmpty()) return failToken(pendingErrorAt, pendingError);
        return readDeclaration();
    }
    if (pendingEnd) {
        pendingEnd = false;
        tokenName = open.back();
        tokenAttributes.clear();
        open.pop_back();
        rootClosed = open.empty();
        return type = EndElement;
    }
    for (;;) {
        if (pos >= n) {
            if (!open.empty() || !rootSeen) return failToken(n, tr("Premature end of document."));
            return type = EndDocument;
        }
        tokenStart = pos;
        if (p[pos] == '<') {
            if (pos + 1 >= n) return failToken(n, tr("Premature end of document."));
            const char next = p[pos + 1];
            if (next == '/') return readEndTag();
            if (next == '!') {
                const TokenType t = readMarkup();
                if (t != NoToken) return t;
                continue;
            }
            if (next == '?') return readProcessingInstruction();
            return readStartTag();
        }
        if (!open.empty()) return readText();
        // White space may stand around the root element; nothing else may.
        while (pos < n && isBlank(p[pos]))
            ++pos;
        if (pos < n && p[pos] != '<')
            return failToken(
                pos, rootClosed ? tr("Extra content at end of document.") : tr("Start tag expected."));
    }
}

XmlPullReader::TokenType XmlPullReader::readDeclaration()
{
    tokenStart = 0;
    if (!(n >= 6 && std::memcmp(p, "<?xml", 5) == 0 && (isBlank(p[5]) || p[5] == '?')))
        return type = StartDocument;
    // version="1.0", then an optional encoding, then an optional standalone,
    // as Qt's reader wants them.
    qsizetype i = 5;
    int part = 0;
    for (;;) {
        const qsizetype blankFrom = i;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i + 1 >= n) return failToken(n, tr("Premature end of document."));
        if (p[i] == '?') {
            if (p[i + 1] != '>') return failToken(i + 1, tr("Expected '>' to end the XML declaration."));
            if (part == 0) return failToken(i, tr("The XML declaration lacks its version."));
            pos = i + 2;
            return type = StartDocument;
        }
        if (i == blankFrom) return failToken(i, tr("Expected white space in the XML declaration."));
        const qsizetype nameTo = nameEnd(i);
        const std::string_view key(p + i, size_t(nameTo - i));
        i = nameTo;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i >= n || p[i] != '=') return failToken(i, tr("Expected '=' in the XML declaration."));
        ++i;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i >= n || (p[i] != '"' && p[i] != '\''))
            return failToken(i, tr("Expected a quoted value in the XML declaration."));
        const char* close = static_cast<const char*>(std::memchr(p + i + 1, p[i], size_t(n - i - 1)));
        if (!close) return failToken(n, tr("Premature end of document."));
        const std::string_view value(p + i + 1, size_t(close - (p + i + 1)));
        const qsizetype at = i;
        i = close - p + 1;
        if (part == 0) {
            if (key != "version")
                return failToken(at, tr("The XML declaration must begin with the version."));
            if (value != "1.0") return failToken(at, tr("Unsupported XML version."));
            part = 1;
        } else if (key == "encoding" && part == 1) {
            bool valid = !value.empty()
                && ((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z'));
            for (char c : value)
                valid = valid
                    && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                        || c == '_' || c == '-');
            if (!valid)
                return failToken(at,
                    tr("%1 is an invalid encoding name.")
                        .arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
            part = 2;
        } else if (key == "standalone" && part < 3) {
            if (value != "yes" && value != "no")
                return failToken(at, tr("Standalone accepts only yes or no."));
            part = 3;
        } else {
            return failToken(at, tr("Invalid attribute in XML declaration."));
        }
    }
}

XmlPullReader::TokenType XmlPullReader::readStartTag()
{
    if (rootClosed) return failToken(pos, tr("Extra content at end of document."));
    qsizetype i = pos + 1;
    const qsizetype end = nameEnd(i);
    if (end == i || (end < n && !isBlank(p[end]) && p[end] != '>' && p[end] != '/'))
        return failToken(end, tr("Invalid XML name."));
    tokenName = XmlView(p + i, end - i);
    i = end;
    tokenAttributes.clear();
    // A tag's names are told apart by comparison while they are few, by
    // hash once they are many: a tag of 100,000 attributes compared each
    // with those before it would take 5 * 10^9 comparisons.
    std::unordered_set<std::string_view> names;
    bool empty = false;
    for (;;) {
        const qsizetype blankFrom = i;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i >= n) return failToken(n, tr("Premature end of document."));
        if (p[i] == '>') {
            ++i;
            break;
        }
        if (p[i] == '/') {
            if (i + 1 >= n) return failToken(n, tr("Premature end of document."));
            if (p[i + 1] != '>') return failToken(i + 1, tr("Expected '>' after '/' in a start tag."));
            i += 2;
            empty = true;
            break;
        }
        if (i == blankFrom) return failToken(i, tr("Expected white space before an attribute."));
        qsizetype nameTo = nameEnd(i);
        while (nameTo > i && nameTo < n && isAttributeNameChar(static_cast<unsigned char>(p[nameTo])))
            ++nameTo;
        if (nameTo == i) return failToken(i, tr("Invalid attribute name."));
        const XmlView attributeName(p + i, nameTo - i);
        i = nameTo;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i >= n) return failToken(n, tr("Premature end of document."));
        if (p[i] != '=') return failToken(i, tr("Expected '=' after attribute name."));
        ++i;
        while (i < n && isBlank(p[i]))
            ++i;
        if (i >= n) return failToken(n, tr("Premature end of document."));
        const char quote = p[i];
        if (quote != '"' && quote != '\'') return failToken(i, tr("Expected a quoted attribute value."));
        const qsizetype from = i + 1;
        const char* close = static_cast<const char*>(std::memchr(p + from, quote, size_t(n - from)));
        if (!close) return failToken(n, tr("Premature end of document."));
        const qsizetype to = close - p;
        XmlView value(p + from, to - from);
        bool plain = true;
        for (qsizetype k = from; k < to; ++k) {
            const char c = p[k];
            if (c == '<') return failToken(k, tr("'<' is not allowed in attribute values."));
            if (c == '&' || c == '\t' || c == '\n' || c == '\r') plain = false;
        }
        if (const qsizetype bad = controlIn(from, to); bad >= 0)
            return failToken(bad, tr("Invalid XML character."));
        if (!plain && !decode(from, to, true, value)) return Invalid;
        constexpr qsizetype Few = 16;
        bool redefined = false;
        if (tokenAttributes.size() < Few) {
            for (const XmlAttribute& a : tokenAttributes)
                redefined = redefined || a.name == attributeName;
        } else {
            if (names.empty())
                for (const XmlAttribute& a : tokenAttributes)
                    names.insert(a.name.view());
            redefined = !names.insert(attributeName.view()).second;
        }
        if (redefined) return failToken(pos, tr("Attribute '%1' redefined.").arg(attributeName.toString()));
        tokenAttributes.append(attributeName, value);
        i = to + 1;
    }
    pos = i;
    open.push_back(tokenName);
    rootSeen = true;
    pendingEnd = empty;
    return type = StartElement;
}

XmlPullReader::TokenType XmlPullReader::readEndTag()
{
    if (rootClosed) return failToken(pos, tr("Extra content at end of document."));
    qsizetype i = pos + 2;
    const qsizetype end = nameEnd(i);
    const XmlView name(p + i, end - i);
    i = end;
    while (i < n && isBlank(p[i]))
        ++i;
    if (i >= n) return failToken(n, tr("Premature end of document."));
    if (p[i] != '>') return failToken(i, tr("Expected '>' to end the end tag."));
    if (open.empty() || open.back() != name) {
        return failToken(pos,
            open.empty() ? tr("Unexpected end tag '%1'.").arg(name.toString())
                         : tr("Opening and ending tag mismatch: '%1' ended by '%2'.")
                               .arg(open.back().toString(), name.toString()));
    }
    open.pop_back();
    rootClosed = open.empty();
    tokenName = name;
    tokenAttributes.clear();
    pos = i + 1;
    return type = EndElement;
}

XmlPullReader::TokenType XmlPullReader::readMarkup()
{
    const std::string_view rest(p + pos, size_t(n - pos));
    if (rest.substr(0, 4) == "<!--") {
        const size_t close = rest.find("-->", 4);
        if (close == std::string_view::npos) return failToken(n, tr("Premature end of document."));
        tokenText = XmlView(p + pos + 4, qsizetype(close) - 4);
        pos += qsizetype(close) + 3;
        return type = Comment;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
        if (open.empty()) return failToken(pos, tr("CDATA section outside the root element."));
        const size_t close = rest.find("]]>", 9);
        if (close == std::string_view::npos) return failToken(n, tr("Premature end of document."));
        const qsizetype from = pos + 9;
        const qsizetype to = pos + qsizetype(close);
        tokenText = XmlView(p + from, to - from);
        if (std::memchr(p + from, '\r', size_t(to - from))) {
            std::string text;
            for (qsizetype k = from; k < to; ++k) {
                if (p[k] == '\r') {
                    if (k + 1 < to && p[k + 1] == '\n') ++k;
                    text += '\n';
                } else {
                    text += p[k];
                }
            }
            tokenText = keep(std::move(text));
        }
        pos = to + 3;
        return type = Characters;
    }
    if (rest.substr(0, 9) == "<!DOCTYPE") {
        if (rootSeen)
            return failToken(pos, tr("A document type declaration must come before the root element."));
        // Skipped up to its '>', past an internal subset and quoted texts.
        qsizetype i = pos + 9;
        XmlMarkupEnd markup;
        while (i < n && !markup.Feed(p[i]))
            ++i;
        if (i >= n) return failToken(n, tr("Premature end of document."));
        pos = i + 1;
        return type = DTD;
    }
    return failToken(pos, tr("Invalid markup after '<!'."));
}

XmlPullReader::TokenType XmlPullReader::readProcessingInstruction()
{
    const qsizetype from = pos + 2;
    const qsizetype end = nameEnd(from);
    if (end == from) return failToken(from, tr("Invalid processing instruction name."));
    if (equalsNoCase(std::string_view(p + from, size_t(end - from)), "xml"))
        return failToken(pos, tr("XML declaration not at start of document."));
    if (end < n && !isBlank(p[end]) && p[end] != '?')
        return failToken(end, tr("Expected white space or '?>' after the processing instruction's name."));
    const char* close = static_cast<const char*>(memmem(p + end, size_t(n - end), "?>", 2));
    if (!close) return failToken(n, tr("Premature end of document."));
    tokenName = XmlView(p + from, end - from);
    tokenText = XmlView(p + end, close - (p + end));
    pos = close - p + 2;
    return type = ProcessingInstruction;
}

XmlPullReader::TokenType XmlPullReader::readText()
{
    const qsizetype from = pos;
    const char* next = static_cast<const char*>(std::memchr(p + from, '<', size_t(n - from)));
    const qsizetype to = next ? next - p : n;
    XmlView text(p + from, to - from);
    if (const qsizetype bad = controlIn(from, to); bad >= 0)
        return failToken(bad, tr("Invalid XML character."));
    // Texts hardly ever hold a ']': looking for it first is cheaper than
    // looking for the sequence.
    for (const char* s = p + from; (s = static_cast<const char*>(std::memchr(s, ']', size_t(p + to - s))));) {
        if (s + 2 < p + to && s[1] == ']' && s[2] == '>')
            return failToken(s - p, tr("Sequence ']]>' not allowed in content."));
        ++s;
    }
    if (std::memchr(p + from, '&', size_t(to - from)) || std::memchr(p + from, '\r', size_t(to - from))) {
        if (!decode(from, to, false, text)) return Invalid;
    }
    tokenText = text;
    pos = to;
    return type = Characters;
}

bool XmlPullReader::readNextStartElement()
{
    while (readNext() != Invalid) {
        if (isEndElement() || isEndDocument()) return false;
        if (isStartElement()) return true;
    }
    return false;
}

void XmlPullReader::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0 && readNext() != Invalid) {
        if (isEndElement())
            --depth;
        else if (isStartElement())
            ++depth;
        else if (isEndDocument())
            break;
    }
}

XmlView XmlPullReader::readElementText(ReadElementTextBehaviour behaviour)
{
    if (!isStartElement()) return {};
    XmlView first;
    bool joined = false;
    std::string text;
    const auto add = [&](XmlView piece) {
        if (piece.isEmpty()) return;
        if (!joined && first.isEmpty()) {
            first = piece;
            return;
        }
        if (!joined) {
            text.assign(first.data(), size_t(first.size()));
            joined = true;
        }
        text.append(piece.data(), size_t(piece.size()));
    };
    for (;;) {
        switch (readNext()) {
        case Characters:
            add(tokenText);
            break;
        case EndElement:
            return joined ? keep(std::move(text)) : first;
        case StartElement:
            if (behaviour == IncludeChildElements) {
                add(readElementText(behaviour));
                if (hasError()) return {};
            } else if (behaviour == SkipChildElements) {
                skipCurrentElement();
            } else {
                raiseError(tr("Expected character data."));
                return {};
            }
            break;
        case Invalid:
        case EndDocument:
            return {};
        default:
            break;
        }
    }
}

XmlPullReader::~XmlPullReader() = default;

bool XmlPullReader::readWithQtReader(const std::function<bool(QXmlStreamReader&)>& read)
{
    if (!isStartElement()) return false;
    const qsizetype start = tokenStart;
    const qint64 line = lineAt(start);
    skipCurrentElement();
    if (hasError()) return false;
    // One Qt reader takes every element handed over, inside a root of its
    // own, fed with line feeds up to each element's line: its line numbers
    // are the document's for the warnings it words, and the lines before an
    // element late in a large document are fed once, not once an element.
    if (!qt || (qt->hasError() && qt->error() != QXmlStreamReader::PrematureEndOfDocumentError)) {
        qt = std::make_unique<QXmlStreamReader>();
        qt->addData(QByteArrayLiteral("<qt-reader>"));
        while (qt->readNext() != QXmlStreamReader::StartElement && !qt->atEnd()) { }
        qtLine = 1;
        qtCharacters = 11;
    }
    QByteArray data;
    if (line > qtLine) data.fill('\n', qsizetype(line - qtLine));
    const QByteArrayView element(p + start, pos - start);
    data.append(element);
    qtLine = std::max(qtLine, line) + qint64(std::count(element.begin(), element.end(), '\n'));
    qtCharacters += QString::fromUtf8(data).size();
    qt->addData(data);
    while (qt->readNext() != QXmlStreamReader::StartElement && !qt->atEnd()) { }
    if (!qt->isStartElement()) return false;
    const bool answer = read(*qt);
    // Whatever of the element the callback left is passed over.
    while (!qt->hasError() && qt->characterOffset() < qtCharacters)
        qt->readNext();
    return answer;
}
