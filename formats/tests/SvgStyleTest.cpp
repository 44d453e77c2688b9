/*
 * Checks how SVG colours, paints, style sheets and font sizes are read, from single strings up to
 * whole imports. The colour tests call the parsers directly; the SvgPaintTest ones import a small
 * drawing and look up the layer entry its shape landed in, since that entry holds the colour. The
 * SvgCss tests drive an SVGTranslator by hand: ParseStyleSheet fills classStyles, which
 * PushFontSize and ParseStyle then read, so a sheet is parsed before the elements that use it.
 * Font sizes lie on a stack and relative ones are taken of the size on top, so parents are pushed
 * before children.
 */
#include "FormatsTestSupport.h"

#include "formats/svg/SvgColor.h"
#include "formats/svg/SvgCss.h"

#include "formats/svg/SvgTree.h"

#include <gtest/gtest.h>

namespace {

// Alpha is left out, so colours that differ only in opacity give the same text.
QString Rgb(const QColor& c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Short hex doubles each digit, so #abc is aa, bb, cc or 170,187,204. A percentage is cut, not
// rounded: 50% of 255 is 127.5 and gives 127. Numbers outside 0 to 255 are clamped, so rgb(300,
// -5, 0) is 255,0,0. A wrong count of arguments is refused.
TEST(SvgColor, Values)
{
    struct Case
    {
        const char* text;
        bool ok;
        // Compared only where ok is true; rows that must fail leave it empty.
        const char* rgb;
    } cases[] = {
        { "#abc", true, "170,187,204" },
        { "#ABCDEF", true, "171,205,239" },
        { "#", true, "0,0,0" },
        { " #00ff00 ", true, "0,255,0" },
        { "rgb(100%, 0%, 50%)", true, "255,0,127" },
        { "rgb(300, -5, 0)", true, "255,0,0" },
        { "rgb(1, 2)", false, "" },
        { "rgba(1, 2, 3, 4)", false, "" },
        { "hsl(0, 100%, 50%)", false, "" },
        { "DarkSlateGrey", true, "47,79,79" },
        { "darkslategray", true, "47,79,79" },
        { "REBECCAPURPLE", false, "" },
        { "transparent", false, "" },
        { "currentColor", false, "" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        QColor colour;
        EXPECT_EQ(ParseSvgColor(QString::fromLatin1(c.text), colour), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(Rgb(colour), QString::fromLatin1(c.rgb)) << c.text;
        }
    }
    // Only red, green and blue are written.
    QColor translucent(1, 2, 3, 40);
    ASSERT_TRUE(ParseSvgColor(QStringLiteral("red"), translucent));
    EXPECT_EQ(translucent.alpha(), 40);
}

TEST(SvgColor, KeywordTable)
{
    const SvgColorKeyword* k = SvgColorKeywords();
    QSet<QString> names;
    for (int i = 0; i < SvgColorKeywordCount; ++i) {
        names.insert(QString::fromLatin1(k[i].name));
        QColor c;
        // The name goes in upper-cased, so the lookup has to ignore case. ASSERT ends the test at
        // a name that is not found, as c would then hold nothing to compare.
        ASSERT_TRUE(SvgColorByName(QString::fromLatin1(k[i].name).toUpper(), c)) << k[i].name;
        // QColor::rgb() carries alpha in its top byte, 255 for an opaque colour. The mask takes it
        // off: red is 0xFFFF0000 and becomes 0xFF0000.
        EXPECT_EQ(c.rgb() & 0xFFFFFF, k[i].rgb) << k[i].name;
    }
    // A set drops duplicates, so a name listed twice would bring the size under 147 even with the
    // right number of rows.
    EXPECT_EQ(names.size(), 147);
    for (const char* n : { "grey", "gray", "lightgoldenrodyellow", "yellowgreen", "aliceblue" })
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    // A failed lookup must leave the caller's colour as it was, so that a default set beforehand
    // survives.
    QColor untouched(1, 2, 3);
    EXPECT_FALSE(SvgColorByName(QStringLiteral("notacolour"), untouched));
    EXPECT_EQ(untouched, QColor(1, 2, 3));
}

// "undefined" counts as a paint, black, while "none" and a url reference both return false. The
// result alone does not tell those two apart; the noPaint flag of ParseStyleDeclarations does.
TEST(SvgColor, PaintAndDeclarations)
{
    QColor c;
    EXPECT_TRUE(ParseSvgPaint(QStringLiteral("undefined"), c));
    EXPECT_EQ(Rgb(c), QStringLiteral("0,0,0"));
    EXPECT_FALSE(ParseSvgPaint(QStringLiteral("none"), c));
    EXPECT_FALSE(ParseSvgPaint(QStringLiteral("url(#g)"), c));

    // A readable stroke beats a fill in either order. With an unreadable stroke the order counts:
    // after a readable fill it leaves the green in place, before it nothing is found. White space
    // ahead of the property name is skipped, but "stroke : red", with spaces around the colon, is
    // not found.
    struct Case
    {
        const char* text;
        bool found;
        const char* rgb;
        // True when the declarations say none and yield no colour: fill:none sets it, but
        // stroke:none;fill:blue finds blue and leaves it false. An unreadable paint such as
        // url(#g) does not set it either.
        bool noPaint;
    } cases[] = {
        { "fill:#ff0000;stroke:#0000ff", true, "0,0,255", false },
        { "stroke:#0000ff;fill:#ff0000", true, "0,0,255", false },
        { "stroke:url(#g);fill:#00ff00", false, "", false },
        { "fill:#00ff00;stroke:url(#g)", true, "0,255,0", false },
        { "fill:none", false, "", true },
        { "stroke:none;fill:none", false, "", true },
        { "stroke:none;fill:blue", true, "0,0,255", false },
        { "fill: none", false, "", false } /* " none" is read as a colour and fails */,
        { "opacity:0.5; stroke : red", false, "", false },
        { " stroke:red", true, "255,0,0", false },
    };
    for (const Case& k : cases) {
        QColor colour;
        bool noPaint = false;
        EXPECT_EQ(ParseStyleDeclarations(QString::fromLatin1(k.text), colour, noPaint), k.found) << k.text;
        if (k.found) {
            EXPECT_EQ(Rgb(colour), QString::fromLatin1(k.rgb)) << k.text;
        }
        EXPECT_EQ(noPaint, k.noPaint) << k.text;
    }
}

class SvgPaintTest : public ::testing::Test
{
protected:
    // The colour of the one shape the content imports, or "dropped".
    QString ColourOf(const QString& content)
    {
        // The translator is made here and passed in because its layerMap, which ties a shape to
        // its colour, is read after the import.
        SVGTranslator t;
        SvgResult r = ImportSvg(SvgDocument(content), &t);
        const QList<Shape*> leaves = r.Leaves();
        if (leaves.isEmpty()) return QStringLiteral("dropped");
        // The first entry whose shapes hold the leaf gives the colour. A leaf in no entry gives
        // "unmapped", which no row expects, so that case fails with a telling text instead of
        // passing for black.
        for (const ImportLayerEntry& e : t.layerMap.Entries())
            if (e.shapes.contains(leaves.first()))
                return QStringLiteral("%1,%2,%3").arg(e.red).arg(e.green).arg(e.blue);
        return QStringLiteral("unmapped");
    }
    ScopedLayerTable layers;
};

// An element that yields no colour, whether from none or from an unreadable url, hands the
// question to its parent: the rect with stroke:url(#g) takes #123456 from its group, 18,52,86,
// although its own style has a green fill. With no paint written anywhere the shape is black; with
// nothing but none it is dropped.
TEST_F(SvgPaintTest, ElementPaintClimbsTheAncestors)
{
    struct Case
    {
        const char* content;
        const char* colour;
    } cases[] = {
        { "<rect width='5' height='5' style='fill:#ff0000;stroke:#0000ff'/>", "0,0,255" },
        { "<rect width='5' height='5' style='fill:none'/>", "dropped" },
        { "<g stroke='red'><rect width='5' height='5' style='fill:none'/></g>", "255,0,0" },
        { "<g style='stroke:#00ff00'><rect width='5' height='5' stroke='none' fill='none'/></g>", "0,255,0" },
        { "<rect width='5' height='5' stroke='none' fill='#00f'/>", "0,0,255" },
        { "<rect width='5' height='5' fill='undefined'/>", "0,0,0" },
        { "<rect width='5' height='5' fill='NONE'/>", "dropped" },
        { "<g fill='#123456'><rect width='5' height='5' style='stroke:url(#g);fill:#00ff00'/></g>",
            "18,52,86" },
        { "<rect width='5' height='5'/>", "0,0,0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourOf(QString::fromLatin1(c.content)), QString::fromLatin1(c.colour)) << c.content;
}

// Rows that end in 0,0,0 are those where no class rule reached the rect: it falls back to the
// black of an unpainted shape and is not dropped. An empty rule such as .a{} does not end the
// search through the element's classes.
TEST_F(SvgPaintTest, ClassRules)
{
    struct Case
    {
        const char* content;
        const char* colour;
    } cases[] = {
        { "<style>.a{fill:red} .b, .c {stroke:blue}</style><rect class='c' width='5' height='5'/>",
            "0,0,255" },
        { "<style>.a{fill:red}.a{stroke:#00ff00}</style><rect class='a' width='5' height='5'/>", "0,255,0" },
        { "<style>path{fill:red} .a{fill:blue}</style><rect class='a' width='5' height='5'/>", "0,0,0" },
        { "<style>/* c */ .a{fill:blue}</style><rect class='a' width='5' height='5'/>", "0,0,0" },
        { "<style>@font-face{font-family:x} .a{fill:blue}</style><rect class='a' width='5' height='5'/>",
            "0,0,255" },
        { "<style>.a{} .b{fill:red}</style><rect class='a b' width='5' height='5'/>", "255,0,0" },
        { "<style><![CDATA[ .st0{fill:#FF8000;} ]]></style><rect class='st0' width='5' height='5'/>",
            "255,128,0" },
        // A style sheet colours only what follows it, unless it sits in the
        // root's first defs.
        { "<rect class='a' width='5' height='5'/><style>.a{fill:red}</style>", "0,0,0" },
        { "<rect class='a' width='5' height='5'/><defs><style>.a{fill:red}</style></defs>", "255,0,0" },
        // The style attribute comes before the classes.
        { "<style>.a{fill:red}</style><rect class='a' style='fill:blue' width='5' height='5'/>", "0,0,255" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourOf(QString::fromLatin1(c.content)), QString::fromLatin1(c.colour)) << c.content;
}

// Fills the caller's tree and returns its root. A new call replaces what the tree held, so one
// tree can serve several snippets in turn, as long as each element is used before the next call.
SvgElement Parse(SvgTree& doc, const char* text)
{
    doc.Read(QByteArray(text), 256);
    return doc.documentElement();
}

void Read(SvgTree& doc, const QString& text)
{
    doc.Read(text.toUtf8(), 256);
}

// classStyles holds one text for a class: its rules are joined by semicolons in the sheet's order,
// and a selector list such as ".b, .c" files the same declarations under both names.
TEST(SvgCss, SheetsAndClassText)
{
    SVGTranslator t;
    SvgTree doc;
    t.ParseStyleSheet(Parse(doc, "<style>.a{fill:red} .b, .c {stroke:blue} .a{stroke:green}</style>"));
    EXPECT_EQ(t.classStyles.value("a"), QStringLiteral("fill:red;stroke:green"));
    EXPECT_EQ(t.classStyles.value("b"), QStringLiteral("stroke:blue"));
    EXPECT_EQ(t.classStyles.value("c"), QStringLiteral("stroke:blue"));
    SvgTree element;
    // The rules in the sheet's order, each property at its last rule.
    EXPECT_EQ(
        t.GetClassStyle(Parse(element, "<rect class='b a'/>")), QStringLiteral("fill:red;stroke:green"));
    EXPECT_EQ(t.GetClassStyle(Parse(element, "<rect class='b'/>")), QStringLiteral("stroke:blue"));
    EXPECT_EQ(t.GetClassStyle(Parse(element, "<rect class='zz'/>")), QString());

    // pos is read and written: the scan starts there and leaves it on the brace that opens the
    // rule's body. In the selector, \31 is a CSS escape for the character with hex code 31, the
    // digit 1, and the space only ends the escape, so the 2 and 3 after it are plain characters.
    qsizetype pos = 0;
    const QString escaped = QStringLiteral(".\\31 23{x}");
    EXPECT_EQ(ReadCssSelector(escaped, pos), QStringLiteral(".123"));
    EXPECT_EQ(escaped.at(pos), QLatin1Char('{'));
}

TEST(SvgCss, InheritedStyle)
{
    SvgTree doc;
    doc.Read(QByteArray(
                 "<g style='fill:red;stroke:#00f'><g><rect style='fill:blue;fill:green;font:a:b'/></g></g>"),
        256);
    // Outer g, inner g, rect. The inner g has no style, so stroke has to come from two levels up,
    // through an element that says nothing.
    const SvgElement rect = doc.documentElement().firstChildElement().firstChildElement();
    const QMap<QString, QString> map = CollectInheritedStyle(rect);
    EXPECT_EQ(map.value("fill"), QStringLiteral("green")) << "the later declaration wins";
    EXPECT_EQ(map.value("stroke"), QStringLiteral("#00f"));
    EXPECT_FALSE(map.contains("font")) << "a value with a colon is ignored";
}

TEST(SvgCss, FontSizes)
{
    SVGTranslator t;
    EXPECT_FLOAT_EQ(t.CurrentFontSize(), 16.0f);
    SvgTree doc;
    doc.Read(QByteArray("<svg font-size='16'><g font-size='150%'><text style=\"font-size:'2em'\"/>"
                        "<text font-size='-5'/><text font-size='12pt'/><text class='big'/></g></svg>"),
        256);
    t.classStyles.insert("big", "fill:red;font-size:3rem");
    const SvgElement svg = doc.documentElement();
    const SvgElement g = svg.firstChildElement();
    // Outermost first: g's 150% is taken of the 16 on top of the stack and gives 24, and the first
    // text's 2em is then taken of that 24 and gives 48.
    t.PushFontSize(svg);
    t.PushFontSize(g);
    EXPECT_FLOAT_EQ(t.CurrentFontSize(), 24.0f);
    QList<float> sizes;
    for (SvgElement e = g.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        t.PushFontSize(e);
        sizes.append(t.CurrentFontSize());
        // Popped so that the next sibling is measured against g. Left on the stack, the first
        // text's 48 would be what the negative size keeps, instead of 24.
        t.fontSizes.removeLast();
    }
    EXPECT_FLOAT_EQ(sizes[0], 48.0f);
    EXPECT_FLOAT_EQ(sizes[1], 24.0f) << "a negative size keeps the parent's";
    // 12pt at 96 pixels to the inch is 12 * 96 / 72 = 16.
    EXPECT_NEAR(sizes[2], 16.0f, 1e-4f);
    EXPECT_FLOAT_EQ(sizes[3], 48.0f) << "rem: three times the root's 16";
}

// A property declared twice in one style takes the later value, whether the
// shorthand or the longhand comes first, in the font-size stack and in the
// inherited style the text import reads.
TEST(SvgCss, TheLaterOfTwoDeclarationsWins)
{
    struct Case
    {
        const char* style;
        float size;
        const char* sizeText;
    };
    const Case cases[] = {
        { "font: 36px sans-serif; font-size: 10px", 10, "10px" },
        { "font-size: 10px; font: 36px sans-serif", 36, "36px" },
        { "font-size: 10px; font-size: 20px", 20, "20px" },
        { "font: 12px serif; font: 14px serif", 14, "14px" },
        // A shorthand that does not read takes nothing back.
        { "font-size: 10px; font: caption", 10, "10px" },
    };
    for (const Case& c : cases) {
        SvgTree doc;
        Read(doc, QStringLiteral("<svg><text style='%1'/></svg>").arg(QLatin1String(c.style)));
        const SvgElement text = doc.documentElement().firstChildElement();
        SVGTranslator t;
        t.PushFontSize(doc.documentElement());
        t.PushFontSize(text);
        EXPECT_FLOAT_EQ(t.CurrentFontSize(), c.size) << c.style;
        EXPECT_EQ(CollectInheritedStyle(text).value("font-size"), QLatin1String(c.sizeText)) << c.style;
        // Reads the declarations without any element. The shorthand is expanded where it stands,
        // so "font: 36px sans-serif; font-size: 10px" holds font-size:36px ahead of font-size:
        // 10px, and the last readable one is taken.
        EXPECT_EQ(DeclarationValue(ExpandFontShorthand(QLatin1String(c.style)), QStringLiteral("font-size")),
            QLatin1String(c.sizeText))
            << c.style;
    }
    // A class rule appended later wins over an earlier one.
    SVGTranslator t;
    t.classStyles.insert("a", "font-size:8px;fill:red;font-size:9px");
    SvgTree doc;
    doc.Read(QByteArray("<svg><text class='a'/></svg>"), 256);
    t.PushFontSize(doc.documentElement());
    t.PushFontSize(doc.documentElement().firstChildElement());
    EXPECT_FLOAT_EQ(t.CurrentFontSize(), 9.0f);
}

// CSS drops a declaration it cannot read, so an earlier one of the name
// stays in force; and of two class rules the later in the sheet wins,
// whatever order the class attribute names them in.
TEST(SvgCss, UnreadableDeclarationsAndTheOrderOfRules)
{
    // For the rules of one class around another's, the joined text of .a is
    // font-size:10px;stroke:red. Placed as a whole at its last rule it would come after .b, and
    // 10px would win. The order therefore has to hold for single declarations: the 20px of .b
    // stands, and the later stroke of .a still applies.
    struct Case
    {
        const char* name;
        const char* sheet;
        const char* attributes;
        float size;
        // Empty means that the style gives no anchor. For stroke below, empty means that
        // ParseStyle must find no paint. A size of 16 is the default, for rows that set none.
        const char* anchor;
        const char* stroke;
    };
    const Case cases[] = {
        { "an unreadable size after a readable one", "", "style='font-size:30px; font-size: bogus'", 30, "",
            "" },
        { "a size without its number", "", "style='font-size:30px;font-size:px'", 30, "", "" },
        { "a negative size", "", "style='font-size:30px;font-size:-4px'", 30, "", "" },
        { "a readable size after an unreadable one", "", "style='font-size:bogus;font-size:20px'", 20, "",
            "" },
        { "an unreadable anchor", "", "style='text-anchor:middle;text-anchor:centre'", 16, "middle", "" },
        { "the later rule of the sheet", ".b{font-size:12px} .c{font-size:26px}", "class='c b'", 26, "", "" },
        { "the later rule, classes in sheet order", ".b{font-size:12px} .c{font-size:26px}", "class='b c'",
            26, "", "" },
        { "a later rule that does not read", ".c{font-size:26px} .b{font-size:huge}", "class='c b'", 26, "",
            "" },
        { "rules of one class around another's", ".a{font-size:10px} .b{font-size:20px} .a{stroke:red}",
            "class='b a'", 20, "", "255,0,0" },
        { "the later stroke rule", ".b{stroke:#ff0000} .c{stroke:#0000ff}", "class='c b'", 16, "",
            "0,0,255" },
        { "an unreadable stroke rule", ".c{stroke:#0000ff} .b{stroke:bogus}", "class='c b'", 16, "",
            "0,0,255" },
        { "the later stroke in a style", "", "style='stroke:#ff0000;stroke:#0000ff'", 16, "", "0,0,255" },
        { "an unreadable stroke in a style", "", "style='stroke:bogus;stroke:#0000ff;stroke:rgb(x'", 16, "",
            "0,0,255" },
        // A style's own declaration weighs more than a class rule.
        { "a style over a class rule", ".c{stroke:#ff0000}", "class='c' style='stroke:#0000ff'", 16, "",
            "0,0,255" },
    };
    for (const Case& c : cases) {
        SVGTranslator t;
        SvgTree sheet;
        // The temporary bytes behind constData() live until the end of this statement, long enough
        // for Parse to copy them. The sheet has a tree of its own; what it leaves for the document
        // is the classStyles of t.
        t.ParseStyleSheet(
            Parse(sheet, QStringLiteral("<style>%1</style>").arg(c.sheet).toUtf8().constData()));
        SvgTree doc;
        Read(doc, QStringLiteral("<svg><text %1/></svg>").arg(QLatin1String(c.attributes)));
        const SvgElement text = doc.documentElement().firstChildElement();
        t.PushFontSize(doc.documentElement());
        t.PushFontSize(text);
        EXPECT_FLOAT_EQ(t.CurrentFontSize(), c.size) << c.name;
        // CollectInheritedStyle takes no translator, so class rules do not reach it; the row with
        // an anchor writes it in the style attribute.
        EXPECT_EQ(CollectInheritedStyle(text).value("text-anchor"), QLatin1String(c.anchor)) << c.name;
        QColor colour;
        bool noPaint = false;
        const bool painted = t.ParseStyle(text, colour, noPaint);
        EXPECT_EQ(painted, *c.stroke != '\0') << c.name;
        if (painted) {
            EXPECT_EQ(Rgb(colour), QLatin1String(c.stroke)) << c.name;
        }
    }
    // The inherited style keeps the readable declaration too.
    SvgTree doc;
    doc.Read(QByteArray("<g style='font-size:9px'><text style='font-size:30px;font-size:bogus'/></g>"), 256);
    const SvgElement text = doc.documentElement().firstChildElement();
    EXPECT_EQ(CollectInheritedStyle(text).value("font-size"), QStringLiteral("30px"));
    EXPECT_EQ(
        DeclarationValue(QStringLiteral("font-size:30px; font-size: bogus"), QStringLiteral("font-size")),
        QStringLiteral("30px"));
}

// The shorthand gives way to its longhands, with those it does not name reset to normal. The text
// around it is kept to the character, which is why the dropped "font: 12px; fill:blue" leaves "
// fill:blue" with its space. The angle after oblique is accepted but not carried over.
TEST(SvgCss, FontShorthand)
{
    struct Case
    {
        const char* declarations;
        const char* expanded;
    };
    const Case cases[] = {
        // matplotlib with svg.fonttype none.
        { "font: 36px 'DejaVu Sans'; text-anchor: start",
            "font-style:normal;font-variant:normal;font-weight:normal;font-stretch:normal;font-size:36px;"
            "line-height:normal;font-family:'DejaVu Sans'; text-anchor: start" },
        { "font: italic 700 12px 'DejaVu Sans', 'Bitstream Vera Sans', sans-serif",
            "font-style:italic;font-variant:normal;font-weight:700;font-stretch:normal;font-size:12px;"
            "line-height:normal;font-family:'DejaVu Sans', 'Bitstream Vera Sans', sans-serif" },
        { "fill:red;font:small-caps bold condensed 2em/1.5 serif",
            "fill:red;font-style:normal;font-variant:small-caps;font-weight:bold;font-stretch:condensed;"
            "font-size:2em;line-height:1.5;font-family:serif" },
        { "font: oblique 10deg 150% / 120% \"Free Sans\"",
            "font-style:oblique;font-variant:normal;font-weight:normal;font-stretch:normal;font-size:150%;"
            "line-height:120%;font-family:\"Free Sans\"" },
        // A keyword size is the length CSS gives it.
        { "font: large serif",
            "font-style:normal;font-variant:normal;font-weight:normal;font-stretch:normal;font-size:18px;"
            "line-height:normal;font-family:serif" },
        // What does not read is dropped, as CSS drops it: no family, no
        // size (a bare number is a weight), a system font, a word unknown.
        { "font: 12px; fill:blue", " fill:blue" },
        { "font: 700 serif;fill:blue", "fill:blue" },
        { "font: caption", "" },
        { "font: huge 12px serif", "" },
        // Other properties that start with the name are no shorthand.
        { "font-size:9px;font-family:x", "font-size:9px;font-family:x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFontShorthand(QString::fromLatin1(c.declarations)), QString::fromLatin1(c.expanded))
            << c.declarations;

    // Style attributes and class rules read it; the size reaches the
    // font-size stack.
    SVGTranslator t;
    // One tree serves twice, first for the sheet and then for the document. The rules outlast the
    // second Read because classStyles holds them.
    SvgTree doc;
    t.ParseStyleSheet(Parse(doc, "<style>.label{font: 30px 'DejaVu Sans'}</style>"));
    doc.Read(QByteArray("<svg><text style=\"font: 36px 'DejaVu Sans'\"/><text class='label'/>"
                        "<text style='font: bold 2em serif'/></svg>"),
        256);
    QList<float> sizes;
    // The svg element is not pushed, so 2em is taken of the default 16 and gives 32. Popping each
    // text keeps the 36 and 30 before it out of that sum.
    for (SvgElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        t.PushFontSize(e);
        sizes.append(t.CurrentFontSize());
        t.fontSizes.removeLast();
    }
    EXPECT_EQ(sizes, QList<float>({ 36.0f, 30.0f, 32.0f }));
    const QMap<QString, QString> map = CollectInheritedStyle(doc.documentElement().firstChildElement());
    EXPECT_EQ(map.value("font-family"), QStringLiteral("'DejaVu Sans'"));
    EXPECT_EQ(map.value("font-size"), QStringLiteral("36px"));
}

} // namespace
