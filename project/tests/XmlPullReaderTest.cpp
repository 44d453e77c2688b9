#include "project/XmlPullReader.h"
#include "project/tests/XmlReaderComparison.h"
#include "testsupport/ProcessBounds.h"

#include <QStringEncoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray encoded(const char* utf8, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(
        encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

TEST(XmlPullReaderTest, GivesTheLoadersWhatQtsReaderGives)
{
    const QByteArray documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A x=\"1\" y='two'>text<B/>more</A>\n",
        "<A>\n  <B  a = \"1\"\n     b=\"2\" >x</B >\n\n  <C/>\n</A>",
        // Lines end at a line feed, a carriage return or both.
        "<A>\r<B/>\r\n<C/>\n\r<D/></A>",
        // Qt's reader takes control characters in the names of attributes.
        "<A v\x01w=\"ab\">\x7F</A>",
        "<?xml version=\"1.0\" standalone=\"yes\"?><A/>",
        // References: the five entities, decimal and hex character references, in text and values.
        "<A v=\"&lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#x20AC;&#128512;\">&lt;b&gt; &amp; &#x263A; "
        "&quot;q&quot;</A>",
        // White space in values becomes blanks, but not when given by reference.
        "<A v=\"a\tb\nc\r\nd&#10;e&#9;f\"/>",
        "<A>line\r\nnext\rlast</A>",
        "<A><![CDATA[<raw> & ]]>tail<![CDATA[]]></A>",
        "<!-- before --><?app do this?><A><!-- inside -->x<?other?>y</A><!-- after -->",
        "<!DOCTYPE A [ <!ELEMENT A ANY> ]><A/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><A n=\"\xC3\xA9t\xC3\xA9\">\xE2\x82\xAC \xF0\x9F\x98\x80</A>",
        "<A\xC3\xA9 b\xC3\xA9=\"1\">x</A\xC3\xA9>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A n=\"caf\xE9\">\xE9t\xE9</A>",
        encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?><A n=\"\xC3\xA9\">\xE2\x82\xAC</A>",
            QStringConverter::Utf16LE, true),
        encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?><A n=\"\xC3\xA9\">\xE2\x82\xAC</A>",
            QStringConverter::Utf16BE, true),
        encoded("<A>x</A>", QStringConverter::Utf16LE, false),
        "<A>" + QByteArray(70000, 'x') + "</A>",
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.left(80).toStdString());
        const QString qt = QtReaderAccount(document);
        ASSERT_FALSE(qt.endsWith(QStringLiteral("error\n"))) << qt.toStdString();
        EXPECT_EQ(PullReaderAccount(document).toStdString(), qt.toStdString());
    }
}

TEST(XmlPullReaderTest, RefusesWhatIsNotWellFormedAtTheFaultsPlace)
{
    struct Case
    {
        const char* document;
        const char* message;
        qint64 line;
        qint64 column; // from 0, as Qt counts
    };
    const Case cases[] = {
        { "<A>\n<B x=\"1\">\ntext", "Premature end of document.", 3, 4 },
        { "<A>\n<B x=\"1", "Premature end of document.", 2, 7 },
        { "", "Premature end of document.", 1, 0 },
        { "<A>\n  <B></C>\n</A>", "Opening and ending tag mismatch: 'B' ended by 'C'.", 2, 5 },
        { "<A></A></B>", "Extra content at end of document.", 1, 7 },
        { "<A/><B/>", "Extra content at end of document.", 1, 4 },
        { "<A>x &nbsp; y</A>", "Entity 'nbsp' not declared.", 1, 5 },
        { "<A>a &amp b;</A>", "Entity 'amp b' not declared.", 1, 5 },
        { "<A v=\"a & b\"/>", "Unterminated entity or character reference.", 1, 8 },
        { "<A>&#xZZ;</A>", "Invalid character reference '&#xZZ;'.", 1, 3 },
        { "<A>&#0;</A>", "Invalid character reference '&#0;'.", 1, 3 },
        { "<A>&#1114112;</A>", "Invalid character reference '&#1114112;'.", 1, 3 },
        { "<A>&#;</A>", "Invalid character reference '&#;'.", 1, 3 },
        { "<A x=\"1\" x=\"2\"/>", "Attribute 'x' redefined.", 1, 0 },
        { "<A x=\"<\"/>", "'<' is not allowed in attribute values.", 1, 6 },
        { "<A x=1/>", "Expected a quoted attribute value.", 1, 5 },
        { "<A x=\"1\"y=\"2\"/>", "Expected white space before an attribute.", 1, 8 },
        { "<A>\n\x01</A>", "Invalid XML character.", 2, 0 },
        { "<A v=\"a\x1F\"/>", "Invalid XML character.", 1, 7 },
        { "<A>x]]>y</A>", "Sequence ']]>' not allowed in content.", 1, 4 },
        { "<A\x01B/>", "Invalid XML name.", 1, 2 },
        { "<?xml version=\"2.0\"?><A/>", "Unsupported XML version.", 1, 14 },
        { "<?xml encoding=\"UTF-8\"?><A/>", "The XML declaration must begin with the version.", 1, 15 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8x?>\n<A/>", "Premature end of document.", 2, 4 },
        { "<?xml version=\"1.0\" standalone=\"maybe\"?><A/>", "Standalone accepts only yes or no.", 1, 31 },
        { "<?xml version=\"1.0\" colour=\"red\"?><A/>", "Invalid attribute in XML declaration.", 1, 27 },
        { "<?xmlversion=\"1.0\"?><A/>",
            "Expected white space or '?>' after the processing instruction's name.", 1, 12 },
        { "<A>\rx\r\n<B></C></A>", "Opening and ending tag mismatch: 'B' ended by 'C'.", 3, 3 },
        { "<A>\xC3\x28</A>", "Encountered incorrectly encoded content.", 1, 3 },
        { "<A>\xED\xA0\x80</A>", "Encountered incorrectly encoded content.", 1, 3 },
        { "text<A/>", "Start tag expected.", 1, 0 },
        { "<A><?xml version=\"1.0\"?></A>", "XML declaration not at start of document.", 1, 3 },
        { "<A><!-- open</A>", "Premature end of document.", 1, 16 },
        { "<?xml version=\"1.0\" encoding=\"no-such-set\"?><A/>", "Encoding no-such-set is unsupported", 1,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        XmlPullReader r { QByteArray(c.document) };
        while (!r.atEnd())
            r.readNext();
        ASSERT_TRUE(r.hasError());
        EXPECT_EQ(r.errorString().toStdString(), c.message);
        EXPECT_EQ(r.lineNumber(), c.line);
        EXPECT_EQ(r.columnNumber(), c.column);
        EXPECT_EQ(r.errorWithPosition().toStdString(),
            QStringLiteral("line %1, column %2: %3")
                .arg(c.line)
                .arg(c.column + 1)
                .arg(c.message)
                .toStdString());
        // Qt's reader refuses each of them too.
        QXmlStreamReader qt { QByteArray(c.document) };
        while (!qt.atEnd())
            qt.readNext();
        EXPECT_TRUE(qt.hasError());
    }
    XmlPullReader zero { QByteArray("<A>\0</A>", 8) };
    while (!zero.atEnd())
        zero.readNext();
    EXPECT_EQ(zero.errorWithPosition(), QStringLiteral("line 1, column 4: Invalid XML character."));
}

TEST(XmlPullReaderTest, NumbersConvertAsQStringConvertsThem)
{
    const char* texts[] = { "0", "12", "-7", "+7", " 42 ", "\t5\n", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "1.5", "1e3", "-0", "+-1", "--1", "", " ", "12a", "0x10", "1,5", ".5", "5.", "-.5e-2",
        "3.4028235e38", "3.5e38", "1e-50", "1e-320", "1e-400", "1e400", "1.4e-45", "inf", "-inf", "nan",
        "-nan", "+nan", "NaN", "-NaN", "infinity", "0.1", "16777217", "0.30000001192092896",
        "1.00000005960464477539", "007", "1 2" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const XmlView view(text, qsizetype(std::strlen(text)));
        const QString q = QString::fromLatin1(text);
        bool ok = false, qok = false;
        const int i = view.toInt(&ok);
        const int qi = q.toInt(&qok, 10);
        EXPECT_EQ(ok, qok);
        EXPECT_EQ(i, qi);
        const double d = view.toDouble(&ok);
        const double qd = q.toDouble(&qok);
        EXPECT_EQ(ok, qok);
        if (ok && !std::isnan(qd)) {
            EXPECT_EQ(d, qd);
        }
        const float f = view.toFloat(&ok);
        const float qf = q.toFloat(&qok);
        EXPECT_EQ(ok, qok);
        if (ok && !std::isnan(qf)) {
            EXPECT_EQ(f, qf);
        }
    }
}

TEST(XmlPullReaderTest, ElementTextJoinsItsPiecesAndTreatsChildrenAsAsked)
{
    const QByteArray document = "<R><A>a&amp;b<![CDATA[<c>]]><!-- no -->d</A>"
                                "<B>x<I>y</I>z</B><C>x<I>y</I>z</C><D>x<I>y</I>z</D><E/></R>";
    XmlPullReader r(document);
    ASSERT_TRUE(r.readNextStartElement());
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.readElementText().toString(), QStringLiteral("a&b<c>d"));
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"A");
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.readElementText(XmlPullReader::IncludeChildElements).toString(), QStringLiteral("xyz"));
    EXPECT_EQ(r.name(), u"B");
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.readElementText(XmlPullReader::SkipChildElements).toString(), QStringLiteral("xz"));
    EXPECT_EQ(r.name(), u"C");
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_TRUE(r.readElementText().isEmpty());
    EXPECT_TRUE(r.hasError());
    EXPECT_EQ(r.errorString(), QStringLiteral("Expected character data."));

    XmlPullReader empty(QByteArray("<R><E/><F>t</F></R>"));
    empty.readNextStartElement();
    empty.readNextStartElement();
    EXPECT_TRUE(empty.readElementText().isEmpty());
    EXPECT_TRUE(empty.isEndElement());
    ASSERT_TRUE(empty.readNextStartElement());
    EXPECT_EQ(empty.name(), u"F");
    EXPECT_FALSE(empty.hasError());
}

TEST(XmlPullReaderTest, AttributesOutliveTheirTagAndSkippingKeepsTheNesting)
{
    XmlPullReader r(QByteArray("<R><S a=\"1\" b=\"&lt;2\"><T><U/></T><V/></S><W/></R>"));
    r.readNextStartElement();
    r.readNextStartElement();
    const XmlAttributes kept = r.attributes();
    r.skipCurrentElement();
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"S");
    EXPECT_EQ(kept.value(QLatin1String("a")), u"1");
    EXPECT_EQ(kept.value(QLatin1String("b")), u"<2");
    EXPECT_TRUE(kept.hasAttribute(QLatin1String("b")));
    EXPECT_FALSE(kept.hasAttribute(QLatin1String("c")));
    EXPECT_TRUE(kept.value(QLatin1String("c")).isEmpty());
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name(), u"W");
    r.skipCurrentElement();
    EXPECT_FALSE(r.readNextStartElement());
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"R");
    EXPECT_FALSE(r.readNextStartElement());
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.hasError());
}

TEST(XmlPullReaderTest, QtsReaderTakesOneElementWithTheDocumentsLines)
{
    XmlPullReader r(
        QByteArray("<R>\n<A/>\n<B k=\"v\">\n<C>t</C>\n</B>\n<D><X/></D>\n\n\n<E n=\"2\"/><F/>\n</R>"));
    r.readNextStartElement();
    r.readNextStartElement();
    ASSERT_TRUE(r.readNextStartElement() || r.readNextStartElement());
    ASSERT_EQ(r.name(), u"B");
    QString seen;
    const bool answer = r.readWithQtReader([&](QXmlStreamReader& q) {
        seen = QStringLiteral("%1 %2 %3")
                   .arg(q.name().toString(), q.attributes().value(QLatin1String("k")).toString())
                   .arg(q.lineNumber());
        q.readNextStartElement();
        seen += QStringLiteral(" %1@%2").arg(q.readElementText()).arg(q.lineNumber());
        q.skipCurrentElement();
        return true;
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(seen, QStringLiteral("B v 3 t@4"));
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"B");
    // An element the callback leaves unread is passed over, and the next one
    // handed over still comes with its own line.
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_FALSE(r.readWithQtReader([](QXmlStreamReader&) { return false; }));
    EXPECT_EQ(r.name(), u"D");
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_TRUE(r.readWithQtReader([&](QXmlStreamReader& q) {
        seen = QStringLiteral("%1 %2 %3")
                   .arg(q.name().toString(), q.attributes().value(QLatin1String("n")).toString())
                   .arg(q.lineNumber());
        return true;
    }));
    EXPECT_EQ(seen, QStringLiteral("E 2 9"));
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name(), u"F");
    EXPECT_FALSE(r.hasError());
}

// A tag of many attributes: each name is told from the others by hash, in
// time that grows with the tag (ten times the attributes take some ten
// times as long, not a hundred), and a name given twice is still refused.
TEST(XmlPullReaderTest, ATagOfManyAttributesIsReadInTimeThatGrowsWithIt)
{
    const auto tag = [](int n) {
        QByteArray text = "<A";
        for (int i = 0; i < n; ++i)
            text += " a" + QByteArray::number(i) + "=\"1\"";
        return text;
    };
    const auto readMs = [](const QByteArray& document) {
        double quickest = 0;
        for (int k = 0; k < 3; ++k) {
            XmlPullReader r { document };
            const double start = ProcessBounds::CpuMs();
            while (!r.atEnd())
                r.readNext();
            EXPECT_FALSE(r.hasError());
            const double ms = ProcessBounds::CpuMs() - start;
            quickest = k == 0 ? ms : std::min(quickest, ms);
        }
        return quickest;
    };
    const double small = std::max(readMs(tag(8'000) + "/>"), 0.5);
    const double large = readMs(tag(80'000) + "/>");
    EXPECT_LT(large / small, 30.0) << small << " ms, then " << large << " ms";

    for (const int n : { 3, 20, 1'000 }) {
        XmlPullReader r { tag(n) + " a" + QByteArray::number(n / 2) + "=\"2\"/>" };
        while (!r.atEnd())
            r.readNext();
        EXPECT_EQ(r.errorString(), QStringLiteral("Attribute 'a%1' redefined.").arg(n / 2)) << n;
    }
}

} // namespace
