// The SVG import's document tree against the document parser of QtXml it
// stands in for: the same elements, attributes, texts, lines and comments,
// and the same messages where a document is not well formed; and what the
// import holds as it reads, against what its budget counts.
#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "formats/svg/SvgTree.h"

#include <QBuffer>
#include <QDomDocument>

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

} // namespace
