/*
 * Turns one XML document into a plain text account through two different readers and compares the
 * accounts with gtest expectations. ExpectReadLikeQt is the entry: it calls the two account
 * functions, which each pass their reader and a small table of token values to the shared
 * ReaderAccount loop, and requires that both reads fail or both succeed. When neither failed, the
 * accounts must be equal, and ExpectValuesConvertAsQt walks the document again to compare number
 * conversion.
 */
#pragma once

#include "project/XmlPullReader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

// What a loader can see of a document, event by event: elements with their
// attributes and line, the text between tags (pieces joined, as
// readElementText joins them), comments and processing instructions. Two
// readers that give the same account give every loader the same input.
template<typename Reader, typename Tokens> QString ReaderAccount(Reader& r, Tokens t)
{
    QString out;
    QString text;
    int depth = 0;
    const auto flush = [&] {
        if (!text.isEmpty()) out += QStringLiteral("T:%1\n").arg(text);
        text.clear();
    };
    while (!r.atEnd()) {
        const auto type = r.readNext();
        if (type == t.characters) {
            // Text outside the root element is dropped, because depth is 0 there. Whitespace
            // between tags inside the root is kept and so has to match too.
            if (depth > 0) text += r.text().toString();
            continue;
        }
        // Whatever is not text ends the run of text: "a<!--x-->b" inside an element gives T:a,
        // C:x, T:b.
        flush();
        if (type == t.start) {
            ++depth;
            out += QStringLiteral("S%1:%2").arg(r.lineNumber()).arg(r.name().toString());
            for (const auto& a : r.attributes())
                out += QStringLiteral(" %1=[%2]").arg(a.name().toString(), a.value().toString());
            out += u'\n';
        } else if (type == t.end) {
            --depth;
            out += QStringLiteral("E:%1\n").arg(r.name().toString());
        } else if (type == t.comment) {
            out += QStringLiteral("C:%1\n").arg(r.text().toString());
        } else if (type == t.instruction) {
            out += QStringLiteral("P:%1\n").arg(t.target(r));
        }
    }
    flush();
    // Written last, because ExpectReadLikeQt knows a failed read by the end of the account.
    if (r.hasError()) out += QStringLiteral("error\n");
    return out;
}

inline QString QtReaderAccount(const QByteArray& bytes)
{
    struct
    {
        QXmlStreamReader::TokenType characters = QXmlStreamReader::Characters,
                                    start = QXmlStreamReader::StartElement,
                                    end = QXmlStreamReader::EndElement, comment = QXmlStreamReader::Comment,
                                    instruction = QXmlStreamReader::ProcessingInstruction;
        QString target(QXmlStreamReader& r) const { return r.processingInstructionTarget().toString(); }
    } tokens;
    QXmlStreamReader r(bytes);
    return ReaderAccount(r, tokens);
}

// XmlPullReader's attributes in the shape ReaderAccount walks.
class PullReaderAccountAdapter
{
public:
    explicit PullReaderAccountAdapter(const QByteArray& bytes)
        : r(bytes)
    {
    }
    // Offers name and value as calls, which is how ReaderAccount asks for them, while XmlAttribute
    // has them as plain fields.
    struct Attribute
    {
        XmlView n, v;
        XmlView name() const { return n; }
        XmlView value() const { return v; }
    };
    XmlPullReader::TokenType readNext() { return r.readNext(); }
    bool atEnd() const { return r.atEnd(); }
    bool hasError() const { return r.hasError(); }
    qint64 lineNumber() const { return r.lineNumber(); }
    XmlView name() const { return r.name(); }
    XmlView text() const { return r.text(); }
    QList<Attribute> attributes() const
    {
        QList<Attribute> out;
        for (const XmlAttribute& a : r.attributes())
            out.append(Attribute { a.name, a.value });
        return out;
    }
    XmlPullReader r;
};

inline QString PullReaderAccount(const QByteArray& bytes)
{
    struct
    {
        XmlPullReader::TokenType characters = XmlPullReader::Characters, start = XmlPullReader::StartElement,
                                 end = XmlPullReader::EndElement, comment = XmlPullReader::Comment,
                                 instruction = XmlPullReader::ProcessingInstruction;
        // This reader gives an instruction's target through name(), where Qt has a separate call;
        // the tokens object hides the difference from ReaderAccount.
        QString target(PullReaderAccountAdapter& a) const { return a.name().toString(); }
    } tokens;
    PullReaderAccountAdapter r(bytes);
    return ReaderAccount(r, tokens);
}

// Every value of the document converts as QString converts it.
inline void ExpectValuesConvertAsQt(const QByteArray& bytes)
{
    XmlPullReader r(bytes);
    int checked = 0;
    // The limit is tested between events, so the element in hand is finished and checked can end
    // somewhat above 20000.
    while (!r.atEnd() && checked < 20000) {
        if (r.readNext() != XmlPullReader::StartElement) continue;
        for (const XmlAttribute& a : r.attributes()) {
            const QString q = a.value.toString();
            bool ok = false, qok = false;
            const int i = a.value.toInt(&ok);
            const int qi = q.toInt(&qok, 10);
            EXPECT_EQ(ok, qok) << q.toStdString();
            if (ok && qok) {
                EXPECT_EQ(i, qi) << q.toStdString();
            }
            const float f = a.value.toFloat(&ok);
            const float qf = q.toFloat(&qok);
            EXPECT_EQ(ok, qok) << q.toStdString();
            // NaN is unequal to itself, so EXPECT_EQ would fail even where both conversions gave
            // NaN.
            if (ok && qok && !std::isnan(qf)) {
                EXPECT_EQ(f, qf) << q.toStdString();
            }
            ++checked;
        }
    }
}

// The loaders see the same document through our reader as through Qt's.
inline void ExpectReadLikeQt(const QByteArray& bytes)
{
    const QString ours = PullReaderAccount(bytes);
    const QString qt = QtReaderAccount(bytes);
    // A damaged document is refused by both; how far each got is no concern.
    const bool oursFailed = ours.endsWith(QStringLiteral("error\n"));
    const bool qtFailed = qt.endsWith(QStringLiteral("error\n"));
    EXPECT_EQ(oursFailed, qtFailed) << ours.right(300).toStdString() << "\n--- Qt:\n"
                                    << qt.right(300).toStdString();
    if (!oursFailed && !qtFailed) {
        // Compared as std::string, which gtest prints as readable text when the two differ.
        EXPECT_EQ(ours.toStdString(), qt.toStdString());
        ExpectValuesConvertAsQt(bytes);
    }
}
