// What the XML reader's own work on a document costs, as the gauge counts
// it before the reader is given the document: every attribute pair of every
// start tag the reader will read (inside entities at each reference, never
// inside comments, sections and instructions) and every declared default
// for every tag and attribute; and what it takes out where that costs more
// than is left.
#include "FormatsTestSupport.h"

#include "formats/registry/XmlReadingGauge.h"

#include <QFile>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const qint64 Plenty = qint64(1) << 40;

QByteArray Doctype(const QByteArray& subset, const QByteArray& body)
{
    return "<?xml version='1.0'?>\n<!DOCTYPE svg [\n" + subset + "\n]>\n" + body;
}

// A start tag of n attributes.
QByteArray Tag(int n)
{
    QByteArray tag = "<g";
    for (int i = 0; i < n; ++i)
        tag += " a" + QByteArray::number(i) + "='1'";
    return tag + "/>";
}

TEST(XmlReadingGauge, CountsEveryPairAndDefaultTheReaderWillTake)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        qint64 steps;
    };
    QStringEncoder utf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const QByteArray plain = "<svg a='1' b='2' c='3'><g x='1' y='2'/></svg>";
    const Case cases[] = {
        { "tags and their pairs", plain, 3 + 1 },
        { "markup inside comments, sections and instructions",
            "<svg a='1' b='2'><!-- <g a='1' b='2' c='3'/> --><![CDATA[<g a='1' b='2'/>]]><?pi <g a='1' "
            "b='2'/> "
            "?></svg>",
            1 },
        { "a '>' and an '=' inside values", "<svg a=\"x>y\" b='1=2' c='3'/>", 3 },
        { "an entity's element at every reference",
            Doctype("<!ENTITY e \"<g a='1' b='2' c='3'/>\">", "<svg>&e;&e;</svg>"), 3 * 2 },
        { "entities referring to entities",
            Doctype("<!ENTITY e \"<g a='1' b='2'/>\"><!ENTITY f \"&e;&e;&e;\">", "<svg>&f;&f;&lt;</svg>"),
            6 },
        { "quotes written as character references",
            Doctype("<!ENTITY e \"<g a=&#34;1&#34; b=&#34;>&#34; c=&#x27;3&#39;/>\">", "<svg>&e;</svg>"), 3 },
        // Each tag gives each definition a turn; the g tags make the one
        // with a value, looking for it among their attributes first.
        { "defaults: a turn at every tag, an attribute made for its element",
            Doctype("<!ATTLIST g a CDATA 'x' b CDATA #IMPLIED>", "<svg><g/><g c='1'/></svg>"),
            3 * 2 + (0 + 32) + (1 + 32) },
        { "defaults a parameter entity declares, at each reference, for any element",
            Doctype("<!ENTITY % p \"<!ATTLIST g a CDATA 'x'>\">%p;%p;%p;", "<svg/>"), 3 + 3 * 32 },
        { "an entity a parameter entity declares",
            Doctype("<!ENTITY % d \"<!ENTITY e '<g a=&#34;1&#34; b=&#34;2&#34;/>'>\">%d;", "<svg>&e;</svg>"),
            1 },
        { "a document in UTF-16", utf16.encode(QString::fromLatin1(plain)), 3 + 1 },
        { "a single-byte encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><svg a='\xe9' b='2'/>", 1 },
    };
    for (const Case& c : cases) {
        const XmlReadingGauge::Result r = XmlReadingGauge::Gauge(c.bytes, Plenty);
        EXPECT_EQ(r.steps, c.steps) << c.label;
        EXPECT_EQ(r.work, (c.steps + XmlReadingGauge::StepsPerWork - 1) / XmlReadingGauge::StepsPerWork)
            << c.label;
        EXPECT_FALSE(r.changed) << c.label;
    }
}

// The work left that lets the reader take steps: half of it.
qint64 WorkFor(qint64 steps)
{
    return 2 * steps / XmlReadingGauge::StepsPerWork;
}

// The attributes of a start tag the reader would read, as it reads them.
QXmlStreamAttributes ReadAttributes(const QByteArray& bytes, const QString& name, int nth = 0)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == name
            && nth-- == 0)
            return reader.attributes();
    return {};
}

// Past what is left, what costs more is taken out in document order: a tag
// keeps its name and the mark, the document its size and its lines.
TEST(XmlReadingGauge, TakesOutWhatNoLongerFits)
{
    const QByteArray tags
        = "<svg>\n" + Tag(20) + "\n" + Tag(3) + Tag(20).replace(" a5=", "\n a5=") + "\n</svg>";
    XmlReadingGauge::Result r = XmlReadingGauge::Gauge(tags, WorkFor(200));
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.elements, 1) << "the first fits, the third does not";
    EXPECT_EQ(r.mostAttributes, 20);
    EXPECT_EQ(r.firstLine, 3);
    EXPECT_EQ(r.steps, 190 + 3 + 0);
    EXPECT_EQ(r.bytes.size(), tags.size());
    EXPECT_EQ(r.bytes.count('\n'), tags.count('\n'));
    EXPECT_EQ(ReadAttributes(r.bytes, QStringLiteral("g"), 0).size(), 20);
    const QXmlStreamAttributes marked = ReadAttributes(r.bytes, QStringLiteral("g"), 2);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.value(r.marker), u"20");

    const QByteArray entity = Doctype("<!ENTITY e \"" + Tag(20) + "\">", "<svg>&e;&e;&e;</svg>");
    r = XmlReadingGauge::Gauge(entity, WorkFor(400));
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.references, 1);
    EXPECT_EQ(r.steps, 2 * 190);
    EXPECT_EQ(r.bytes.size(), entity.size());
    EXPECT_TRUE(ReadAttributes(r.bytes, QStringLiteral("g"), 1).size() == 20);
    EXPECT_TRUE(ReadAttributes(r.bytes, QStringLiteral("g"), 2).isEmpty());

    const QByteArray defaults
        = Doctype("<!ENTITY % p \"<!ATTLIST g b CDATA 'x'>\">\n<!ATTLIST g a CDATA 'x'>%p;",
            "<svg>" + QByteArray("<g/>").repeated(100) + "</svg>");
    r = XmlReadingGauge::Gauge(defaults, WorkFor(400));
    ASSERT_TRUE(r.changed);
    EXPECT_TRUE(r.defaults);
    EXPECT_EQ(r.steps, 0);
    EXPECT_TRUE(ReadAttributes(r.bytes, QStringLiteral("g")).isEmpty());
    EXPECT_EQ(ReadAttributes(defaults, QStringLiteral("g")).size(), 2);
}

QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(QM_TEST_DATA_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Readers that read a file whole or not at all refuse one whose markup
// would cost more than the import may spend, with the line and the count
// of the tag that would; the same file without the attributes imports.
TEST(XmlReadingGauge, ReadersOfWholeFilesRefuseOneThatCostsTooMuch)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    QByteArray attributes;
    for (int i = 0; i < 60'000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    const QByteArray model
        = "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources><object id=\"1\" "
          "type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" "
          "y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle "
          "v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object></resources><build><item "
          "objectid=\"1\"/></build></model>";
    struct Case
    {
        const char* extension;
        QByteArray file;
        QByteArray root;
        std::function<QByteArray(const QByteArray&)> pack;
        int line;
    };
    const auto same = [](const QByteArray& text) { return text; };
    const Case cases[] = {
        { "amf", Fixture(QStringLiteral("mesh/cube.amf")), "<amf", same, 2 },
        { "3mf", model, "<model", [](const QByteArray& text) { return ThreeMfPackage(text); }, 1 },
        { "scpro2", Fixture(QStringLiteral("project/drawing.scpro2")), "<SignCut", same, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString extension = QString::fromLatin1(c.extension);
        EXPECT_TRUE(ImportAs(extension, c.pack(c.file)).shape);
        QByteArray costly = c.file;
        const qsizetype root = costly.indexOf(c.root);
        ASSERT_GE(root, 0);
        costly.insert(root + c.root.size(), attributes);
        const ImportResult r = ImportAs(extension, c.pack(costly));
        EXPECT_FALSE(r.shape);
        ASSERT_EQ(r.messages.size(), 1);
        const std::string text = r.messages[0].text.toStdString();
        EXPECT_NE(text.find("on line " + std::to_string(c.line) + " holds 600"), std::string::npos) << text;
        EXPECT_NE(text.find("Nothing was imported."), std::string::npos) << text;
    }
}

} // namespace
