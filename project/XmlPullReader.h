#pragma once

#include "project/XmlAttributes.h"
#include "project/XmlView.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamReader;

// A pull reader for project documents, with the calls of QXmlStreamReader the
// loaders use. It reads the whole document into one buffer and hands out
// names, values and texts as views into it, so that reading a large project
// costs no allocation per attribute; only values with entity or character
// references are decoded into storage of the reader's own.
//
// It reads elements, attributes, text, CDATA sections, comments, the XML
// declaration, processing instructions and a document type declaration
// (skipped; entities it declares are not known). Documents in UTF-16, UTF-32
// or an encoding the declaration names are converted to UTF-8 first.
class XmlPullReader
{
public:
    enum TokenType
    {
        NoToken,
        Invalid,
        StartDocument,
        EndDocument,
        StartElement,
        EndElement,
        Characters,
        Comment,
        DTD,
        ProcessingInstruction,
    };
    enum ReadElementTextBehaviour
    {
        ErrorOnUnexpectedElement,
        IncludeChildElements,
        SkipChildElements,
    };

    explicit XmlPullReader(QIODevice* device);
    explicit XmlPullReader(const QByteArray& data);
    ~XmlPullReader();
    XmlPullReader(const XmlPullReader&) = delete;
    XmlPullReader& operator=(const XmlPullReader&) = delete;

    // The document as read, in UTF-8.
    const QByteArray& document() const { return buffer; }
    // Back to the start of the document, for a second pass over it.
    void rewind();

    TokenType readNext();
    TokenType tokenType() const { return type; }
    bool atEnd() const { return type == EndDocument || type == Invalid; }
    bool readNextStartElement();
    void skipCurrentElement();
    // The text of the element the reader stands on, up to its end tag, where
    // the reader is left. A view that stays valid while the reader lives.
    XmlView readElementText(ReadElementTextBehaviour behaviour = ErrorOnUnexpectedElement);

    bool isStartElement() const { return type == StartElement; }
    bool isEndElement() const { return type == EndElement; }
    bool isCharacters() const { return type == Characters; }
    bool isEndDocument() const { return type == EndDocument; }
    XmlView name() const { return tokenName; }
    XmlView text() const { return tokenText; }
    const XmlAttributes& attributes() const { return tokenAttributes; }
    // The attributes as Qt's type, for readers written for Qt's reader.
    QXmlStreamAttributes qtAttributes() const;

    // Where the reader stands (or where the error was found); lines count
    // from 1, columns from 0, as Qt's reader counts them.
    qint64 lineNumber() const;
    qint64 columnNumber() const;
    bool hasError() const { return !error.isEmpty(); }
    QString errorString() const { return error; }
    // The error with its place, for the user: "line 12, column 5: ...".
    QString errorWithPosition() const;
    void raiseError(const QString& message = QString());

    // Hands the element the reader stands on to code written for Qt's reader
    // (standing on its start tag, with the same line numbers) and leaves this
    // reader at the element's end. The callback's answer, false on an error.
    bool readWithQtReader(const std::function<bool(QXmlStreamReader&)>& read);

private:
    void prepare(const QByteArray& data);
    void checkCharacters();
    bool fail(qsizetype at, const QString& message);
    TokenType failToken(qsizetype at, const QString& message);
    TokenType readDeclaration();
    TokenType readStartTag();
    TokenType readEndTag();
    TokenType readMarkup();
    TokenType readProcessingInstruction();
    TokenType readText();
    qsizetype nameEnd(qsizetype from) const;
    // Decodes references (and, in values, white space) into the reader's
    // storage; false, with the error raised, for a bad reference.
    bool decode(qsizetype from, qsizetype to, bool attribute, XmlView& out);
    XmlView keep(std::string&& text);
    qint64 lineAt(qsizetype at) const;
    // The first control character (other than white space) in the range, or
    // -1; Qt's reader refuses them in text and values, though not in the
    // names of attributes.
    qsizetype controlIn(qsizetype from, qsizetype to) const;

    QByteArray buffer;
    const char* p = nullptr;
    qsizetype n = 0;
    qsizetype pos = 0;
    qsizetype tokenStart = 0;
    TokenType type = NoToken;
    bool rootSeen = false;
    bool rootClosed = false;
    bool pendingEnd = false;
    bool controls = false;
    std::vector<XmlView> open;
    XmlView tokenName;
    XmlView tokenText;
    XmlAttributes tokenAttributes;
    // Decoded texts; a deque, so that views into them stay where they are.
    std::deque<std::string> decoded;
    QString error;
    qsizetype errorAt = 0;
    QString pendingError;
    qsizetype pendingErrorAt = 0;
    std::unique_ptr<QXmlStreamReader> qt;
    qint64 qtLine = 1;
    qint64 qtCharacters = 0;
    mutable qsizetype lineCacheAt = 0;
    mutable qint64 lineCacheLine = 1;
};
