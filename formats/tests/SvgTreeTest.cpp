// The SVG import's document tree against the document parser of QtXml it
// stands in for: the same elements, attributes, texts, lines and comments,
// and the same messages where a document is not well formed; and what the
// import holds as it reads, against what its budget counts.
#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "formats/svg/SvgTree.h"
#include "testsupport/ProcessBounds.h"

#include <QBuffer>
#include <QDomDocument>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

// The document as the parser of QtXml reads a device, as the import read
// it before.
bool ParseWithQtXml(const QByteArray& bytes, QDomDocument& dom, QString* message = nullptr,
    int* line = nullptr, int* column = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return dom.setContent(&buffer, message, line, column);
}

// The nodes the tree keeps: elements, and texts and CDATA that are not
// blanks alone (the parser drops those as well).
bool Kept(const QDomNode& n)
{
    return n.isElement() || n.isText() || n.isCDATASection();
}

void ExpectSameNodes(const QDomNode& dom, const SvgNode& tree, const std::string& where)
{
    SvgNode t = tree.firstChild();
    for (QDomNode d = dom.firstChild(); !d.isNull(); d = d.nextSibling()) {
        if (!Kept(d)) continue;
        ASSERT_FALSE(t.isNull()) << where << ": a node less than " << S(d.nodeName());
        ASSERT_EQ(t.isElement(), d.isElement()) << where;
        ASSERT_EQ(t.isCDATASection(), d.isCDATASection()) << where;
        EXPECT_EQ(t.lineNumber(), d.lineNumber()) << where << " " << S(d.nodeName());
        if (d.isElement()) {
            const QDomElement de = d.toElement();
            const SvgElement te = t.toElement();
            EXPECT_EQ(S(te.tagName()), S(de.tagName())) << where;
            const QDomNamedNodeMap attributes = de.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                EXPECT_TRUE(te.hasAttribute(a.name())) << where << " " << S(a.name());
                EXPECT_EQ(S(te.attribute(a.name())), S(a.value())) << where << " " << S(a.name());
            }
            EXPECT_EQ(S(te.text()), S(de.text())) << where;
            ExpectSameNodes(d, t, where + "/" + S(de.tagName()));
        } else if (!d.isCDATASection()) {
            // The parser gives a CDATA section no characters of its own; its
            // parent's text has them.
            EXPECT_EQ(S(t.data()), S(d.toCharacterData().data())) << where;
        }
        t = t.nextSibling();
    }
    EXPECT_TRUE(t.isNull()) << where << ": a node more";
}

TEST(SvgTree, ReadsAsTheDocumentParser)
{
    const char* documents[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'><g id='a' "
        "transform='translate(1,2)'><rect width='1' height='2'/><svg:path d='M0 0 L1 1'/></g><use "
        "xlink:href='#a' x=''/></svg>",
        // Entities of the document type, in attributes and in text, and
        // characters written as references.
        "<?xml version='1.0'?>\n<!DOCTYPE svg [\n<!ENTITY ns 'http://www.w3.org/2000/svg'>\n<!ENTITY "
        "t 'hello'>\n]>\n<svg xmlns='&ns;'><text x='&#49;0'>&t; world &amp; &#x41;</text></svg>",
        // Text beside CDATA and elements, blanks alone, and comments and
        // instructions inside, around and before the root.
        "<!-- before --><?target data?>\n<svg>\n  <text>a<![CDATA[b<c]]>d<tspan>e</tspan> f <!-- in -->g"
        "</text>\n  <style><![CDATA[.a{fill:red}]]></style>\n\t<g>   </g><?inside?></svg>\n<!-- after -->\n",
        // Attribute values with line breaks and tabs, over several lines.
        "<svg\n  width='10'\n  d='M0 0\n\tL1 1'>\n<path\n d=\"M 0 0\r\n L 2 2\"/>\n\n<line/></svg>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><svg><text>caf\xe9</text></svg>",
        "<svg><a><b><c>deep</c></b></a><d/></svg>",
    };
    for (const char* text : documents) {
        const QByteArray bytes(text);
        QDomDocument dom;
        ASSERT_TRUE(ParseWithQtXml(bytes, dom)) << text;
        SvgTree tree;
        ASSERT_EQ(tree.Read(bytes, 256), SvgTree::Result::Read) << text;
        QStringList comments;
        for (QDomNode n = dom.firstChild(); !n.isNull(); n = n.nextSibling())
            if (n.isComment()) comments.append(n.nodeValue());
        EXPECT_EQ(tree.Comments(), comments) << text;
        const QDomElement root = dom.documentElement();
        EXPECT_EQ(S(tree.documentElement().tagName()), S(root.tagName())) << text;
        EXPECT_EQ(tree.documentElement().lineNumber(), root.lineNumber()) << text;
        EXPECT_TRUE(tree.documentElement().parentNode().isNull()) << text;
        ExpectSameNodes(root, tree.documentElement(), text);
    }
}

TEST(SvgTree, SaysWhereADocumentIsNotWellFormedAsTheDocumentParser)
{
    const char* documents[] = {
        "",
        "<svg><g></svg>",
        "<svg>\n<rect width='1'\n height=2/></svg>",
        "<svg/><svg/>",
        "<svg>&undeclared;</svg>",
        "<svg a='1' a='2'/>",
        "<svg><text>\x01</text></svg>",
        "text before <svg/>",
        "<svg>\n<g>\n",
        "<!DOCTYPE a><!DOCTYPE b><svg/>",
    };
    for (const char* text : documents) {
        const QByteArray bytes(text);
        QDomDocument dom;
        QString message;
        int line = 0;
        int column = 0;
        ASSERT_FALSE(ParseWithQtXml(bytes, dom, &message, &line, &column)) << text;
        SvgTree tree;
        ASSERT_EQ(tree.Read(bytes, 256), SvgTree::Result::Malformed) << text;
        EXPECT_EQ(S(tree.Error()), S(message)) << text;
        EXPECT_EQ(tree.ErrorLine(), line) << text;
        EXPECT_EQ(tree.ErrorColumn(), column) << text;
    }
}

// The tree holds its text in the import's budget as it reads it, gives
// it back as parts of it are let go and with the tree, and stops where the
// budget does: a document that holds more than an import may keep is not
// read on to its end first.
TEST(SvgTree, WhatItHoldsIsHeldInTheImportBudget)
{
    const QByteArray value(200, 'x');
    QByteArray text = "<svg>";
    for (int i = 0; i < 5000; ++i)
        text += "<path d='" + value + "'/><g id='g" + QByteArray::number(i) + "'><path d='" + value
            + "'/></g>";
    text += "</svg>";

    ImportBudget budget;
    {
        SvgTree tree;
        ASSERT_EQ(tree.Read(text, 256, &budget), SvgTree::Result::Read);
        // Every value's characters, twice the bytes of its text.
        EXPECT_GE(budget.Held(), qint64(10000) * 2 * value.size());
        EXPECT_EQ(budget.Held(), tree.Bytes());
        const qint64 read = budget.Held();
        qint64 released = 0;
        for (SvgElement e = tree.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            const bool disposable = tree.Disposable(e);
            EXPECT_EQ(disposable, e.tagName() == QLatin1String("path"))
                << "what an id may be asked for stays";
            if (!disposable) continue;
            tree.Release(e);
            EXPECT_TRUE(e.attribute(QStringLiteral("d")).isEmpty());
            released = read - budget.Held();
        }
        EXPECT_GE(released, qint64(5000) * 2 * value.size());
        EXPECT_EQ(budget.Held(), tree.Bytes());
        const SvgElement g = tree.documentElement().firstChildElement().nextSiblingElement();
        EXPECT_EQ(g.firstChildElement().attribute(QStringLiteral("d")), QString::fromLatin1(value));
    }
    EXPECT_EQ(budget.Held(), 0) << "the tree gave everything back";

    ImportBudget small;
    small.SetLimits(qint64(1) << 20, ImportBudget::BaseWork);
    SvgTree tree;
    EXPECT_EQ(tree.Read(text, 256, &small), SvgTree::Result::Stopped);
    EXPECT_EQ(small.Reason(), ImportBudget::Stop::Memory);
    // Past the bound by a table's growth at most, not the whole tree.
    EXPECT_LE(small.Peak(), qint64(2) << 20);

    // Deeper than the bound: the reading ends there.
    SvgTree deep;
    EXPECT_EQ(deep.Read(QByteArray("<a><b><c/></b></a>"), 2), SvgTree::Result::TooDeep);
    EXPECT_EQ(deep.Read(QByteArray("<a><b/></a>"), 2), SvgTree::Result::Read);
}

// What an import holds is what its budget counts: its tree and its shapes,
// at every ask of the progress, a drawing of many squares within what the
// budget counts (the shapes' share of the window makes up for the rest),
// and a path of many points held as it grows, so that the budget stops it
// at its bound and not once it is whole.
TEST(SvgTree, AnImportHoldsWhatItsBudgetCounts)
{
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    QByteArray squares = "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm'>";
    for (int i = 0; i < 40'000; ++i) {
        const QByteArray x = QByteArray::number(i % 200);
        const QByteArray y = QByteArray::number(i / 200);
        squares += "<path d='M" + x + " " + y + " h 0.5 v 0.5 h -0.5 z'/>";
    }
    squares += "</svg>";
    {
        const qint64 before = HeapInUse();
        qint64 most = 0;
        ImportBudget budget([&](int32_t, int32_t) {
            most = std::max(most, HeapInUse() - before);
            return true;
        });
        SVGTranslator t;
        t.setBudget(&budget);
        ImportResult r = ImportWith(t, squares);
        most = std::max(most, HeapInUse() - before);
        t.setBudget(nullptr);
        ASSERT_TRUE(r.shape);
        EXPECT_GE(budget.Asks(), 5);
        EXPECT_LE(most, budget.Peak())
            << "the import held " << most << " bytes, its budget counted " << budget.Peak();
    }

    const QByteArray path = "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0"
        + QByteArray(" l 1 1 l 1 -1").repeated(100'000) + "'/></svg>";
    // Its text fits, its points do not.
    const qint64 bound = qint64(4) << 20;
    ImportBudget budget;
    budget.SetLimits(bound, ImportBudget::BaseWork);
    SVGTranslator t;
    t.setBudget(&budget);
    ImportResult r = ImportWith(t, path);
    t.setBudget(nullptr);
    EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
    EXPECT_FALSE(r.shape);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].text, budget.Message(0));
    EXPECT_LE(budget.Peak(), bound + 4096 * ImportBudget::PointBytes);
}

// Documents whose reading grows with the square of what they hold: names
// each new to the document, an element of many attributes or namespace
// declarations, an entity of many attributes referred to again and again,
// and as many attribute defaults as elements.
const QByteArray SvgHead = "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm'>";
const QByteArray Square = "<rect x='1' y='1' width='5' height='5'/>";

QByteArray Names(int n)
{
    QByteArray body;
    for (int i = 0; i < n; ++i)
        body += "<e" + QByteArray::number(i) + "/>";
    return SvgHead + body + Square + "</svg>";
}

QByteArray AttributeNames(int n)
{
    QByteArray body;
    for (int i = 0; i < n; ++i)
        body += "<g a" + QByteArray::number(i) + "='1'/>";
    return SvgHead + body + Square + "</svg>";
}

// A group of n attributes holding a square.
QByteArray Group(int n, const QByteArray& prefix = "data-a", const QByteArray& value = "1")
{
    QByteArray tag = "<g";
    for (int i = 0; i < n; ++i)
        tag += " " + prefix + QByteArray::number(i) + "='" + value + QByteArray::number(i) + "'";
    return tag + ">" + Square + "</g>";
}

QByteArray Attributes(int n, const QByteArray& prefix = "data-a", const QByteArray& value = "1")
{
    return SvgHead + Group(n, prefix, value) + Square + "</svg>";
}

// An entity holding one element of n attributes (of names two letters
// long, up to 676), referred to refs times.
QByteArray EntityAttributes(int n, int refs)
{
    QByteArray tag = "<g";
    for (int i = 0; i < n; ++i)
        tag += " " + QByteArray(1, char('a' + i / 26)) + char('a' + i % 26) + "=''";
    return "<?xml version='1.0'?>\n<!DOCTYPE svg [\n<!ENTITY e \"" + tag + "/>\">\n]>\n" + SvgHead
        + QByteArray("&e;").repeated(refs) + Square + "</svg>";
}

// n attribute defaults declared, for an element the document does not
// have, and n elements.
QByteArray Defaults(int n)
{
    QByteArray declarations;
    for (int i = 0; i < n; ++i)
        declarations += "<!ATTLIST q d" + QByteArray::number(i) + " CDATA 'x'>\n";
    return "<?xml version='1.0'?>\n<!DOCTYPE svg [\n" + declarations + "]>\n" + SvgHead
        + QByteArray("<g/>").repeated(n) + Square + "</svg>";
}

// The CPU time of the quickest of three readings, with an import's budget.
double ReadingMs(const QByteArray& bytes)
{
    double quickest = 0;
    for (int k = 0; k < 3; ++k) {
        ImportBudget budget;
        budget.AddText(bytes.size());
        SvgTree tree;
        const double start = ProcessBounds::CpuMs();
        tree.Read(bytes, 256, &budget);
        const double ms = ProcessBounds::CpuMs() - start;
        quickest = k == 0 ? ms : std::min(quickest, ms);
    }
    return quickest;
}

// The tags of the root's children, in order.
QStringList Children(const SvgTree& tree)
{
    QStringList tags;
    for (SvgElement e = tree.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    return tags;
}

// Each reading grows as its document does: ten times the names, attributes
// or references take some ten times as long, not a hundred.
TEST(SvgTree, ReadingGrowsWithTheDocumentNotItsSquare)
{
    struct Case
    {
        const char* label;
        QByteArray small;
        QByteArray large;
    };
    const Case cases[] = {
        { "element names each new", Names(5'000), Names(50'000) },
        { "attribute names each new", AttributeNames(5'000), AttributeNames(50'000) },
        { "attributes of one element", Attributes(4'000), Attributes(40'000) },
        { "namespace declarations of one element", Attributes(4'000, "xmlns:p", "urn:p"),
            Attributes(40'000, "xmlns:p", "urn:p") },
        // The document hardly grows: the entity's element does.
        { "an entity's attributes, referred to 20,000 times", EntityAttributes(30, 20'000),
            EntityAttributes(600, 20'000) },
        { "attribute defaults and elements", Defaults(2'000), Defaults(20'000) },
    };
    for (const Case& c : cases) {
        const double small = std::max(ReadingMs(c.small), 0.5);
        const double large = ReadingMs(c.large);
        EXPECT_LT(large / small, 30.0) << c.label << ": " << small << " ms, then " << large << " ms";
    }
}

// What the reading would cost past what the import may spend is left out,
// with the elements it would have made, and the tree says what; the rest
// of the document is read as it stands, its lines where they were.
TEST(SvgTree, WhatItsReadingCannotSpendIsLeftOut)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        // The root's children: the first and the last of them, and their
        // count with the references left out.
        QStringList children;
        qint64 elements;
        qint64 mostAttributes;
        bool references;
        bool defaults;
    };
    QByteArray lines = SvgHead + "\n<line x1='0'";
    for (int i = 0; i < 40'000; ++i)
        lines += (i % 1000 == 0 ? "\n" : " ") + QByteArray("a") + QByteArray::number(i) + "='1'";
    lines += "/>\n" + Square + "\n</svg>";
    const Case cases[] = {
        { "an element of 40,000 attributes over 41 lines", lines, { "rect" }, 1, 40'001, false, false },
        { "100,000 namespace declarations on a group", Attributes(100'000, "xmlns:p", "urn:p"), { "rect" }, 1,
            100'000, false, false },
        // Those that fit the work left are read, the rest left out.
        { "a tag of 400 attributes in an entity, referred to 20,000 times", EntityAttributes(400, 20'000),
            QStringList(20'000, QStringLiteral("g")) << QStringLiteral("rect"), 0, 0, true, false },
        { "20,000 attribute defaults and 20,000 elements", Defaults(20'000),
            QStringList(20'000, QStringLiteral("g")) << QStringLiteral("rect"), 0, 0, false, true },
        { "a group of 4,000 attributes", Attributes(4'000), { "g", "rect" }, 0, 0, false, false },
    };
    for (const Case& c : cases) {
        ImportBudget budget;
        budget.AddText(c.bytes.size());
        SvgTree tree;
        ASSERT_EQ(tree.Read(c.bytes, 256, &budget), SvgTree::Result::Read) << c.label;
        EXPECT_LE(budget.Work(), budget.WorkLimit()) << c.label;
        const QStringList children = Children(tree);
        const SvgTree::LeftOut& out = tree.ReadingLeftOut();
        ASSERT_FALSE(children.isEmpty()) << c.label;
        EXPECT_EQ(children.size() + out.references, c.children.size()) << c.label;
        EXPECT_EQ(children.first(), c.children.first()) << c.label;
        EXPECT_EQ(children.last(), c.children.last()) << c.label;
        EXPECT_EQ(out.elements, c.elements) << c.label;
        EXPECT_EQ(out.mostAttributes, c.mostAttributes) << c.label;
        EXPECT_EQ(out.references > children.size(), c.references) << c.label;
        EXPECT_EQ(out.defaults, c.defaults) << c.label;
    }

    // Lines after the element left out keep their numbers, as the parser
    // of QtXml gives them.
    QDomDocument dom;
    ASSERT_TRUE(ParseWithQtXml(lines, dom));
    SvgTree tree;
    ASSERT_EQ(tree.Read(lines, 256), SvgTree::Result::Read);
    EXPECT_EQ(tree.ReadingLeftOut().firstLine, dom.documentElement().firstChildElement().lineNumber());
    EXPECT_EQ(tree.documentElement().firstChildElement().lineNumber(),
        dom.documentElement().firstChildElement().nextSiblingElement().lineNumber());

    // In another encoding as well; and elements that name the mark
    // themselves keep their attribute.
    const QByteArray named = SvgHead + "<g qm-left-out-1='7' qm-left-out-2x='8'/>"
        + Group(100'000).replace("data-a5=", "qm-left-out-3=") + Square + "</svg>";
    const QString text = "<?xml version='1.0' encoding='UTF-16'?>" + QString::fromLatin1(named);
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    for (const QByteArray& bytes : { named, QByteArray(utf16.encode(text)) }) {
        SvgTree own;
        ASSERT_EQ(own.Read(bytes, 256), SvgTree::Result::Read);
        EXPECT_EQ(Children(own), (QStringList { QStringLiteral("g"), QStringLiteral("rect") }));
        EXPECT_EQ(own.ReadingLeftOut().elements, 1);
        EXPECT_EQ(own.documentElement().firstChildElement().attribute(QStringLiteral("qm-left-out-1")), u"7");
    }
}

} // namespace
