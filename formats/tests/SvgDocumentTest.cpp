#include "FormatsTestSupport.h"

#include "shapes/parametric/RectShape.h"

#include "formats/svg/SvgTree.h"

#include <gtest/gtest.h>

namespace {

constexpr float Px96 = 0.26458332f;
constexpr float Px72 = 0.35277778f;

class SvgDocumentTest : public ::testing::Test
{
protected:
    ScopedLayerTable layers;
    ScopedPreferences prefs;
};

TEST_F(SvgDocumentTest, MillimetreViewBoxGivesMillimetresAtBothPixelSizes)
{
    const QByteArray text
        = SvgDocument(QStringLiteral("<rect x=\"20\" y=\"10\" width=\"10\" height=\"10\"/>"),
            QStringLiteral("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\""));
    for (bool at96 : { true, false }) {
        prefs->Svg96dpi = at96;
        SvgResult r = ImportSvg(text);
        ASSERT_TRUE(r.group()) << at96;
        const Rect2 b = ExactBounds(r.shape.get());
        EXPECT_NEAR(b.width, 10.0f, 1e-4f) << at96;
        EXPECT_NEAR(b.height, 10.0f, 1e-4f);
        EXPECT_NEAR(b.x, 20.0f, 1e-4f);
        // The top edge lies on y = 0 and the drawing runs towards negative y.
        EXPECT_NEAR(b.y, -20.0f, 1e-4f);
    }
}

TEST_F(SvgDocumentTest, RootViewports)
{
    const QString square = QStringLiteral("<rect width=\"10\" height=\"10\"/>");
    struct Case
    {
        const char* attributes;
        bool imports;
        float size; // of the square, millimetres at 96 per inch
    } cases[] = {
        { "width=\"200\" height=\"100\"", true, 10 * Px96 },
        { "width=\"100%\" height=\"100%\" viewBox=\"0 0 300 150\"", true, 10 * Px96 },
        { "width=\"600\" height=\"300\" viewBox=\"0 0 300 150\"", true, 20 * Px96 },
        { "width=\"100mm\" viewBox=\"0 0 50 50\"", true, 10 * Px96 } /* one size: the viewBox's */,
        { "width=\"200\" height=\"100\" viewBox=\"0 0 300\"", true, 10 * Px96 } /* three numbers: ignored */,
        { "viewBox=\"0 0 0 50\"", false, 0 },
        { "width=\"0\" height=\"100\"", false, 0 },
        { "width=\"50\" height=\"-5\"", false, 0 },
        { "viewBox=\"0,0,abc,50\"", false, 0 },
    };
    for (const Case& c : cases) {
        LogCapture log;
        SvgResult r = ImportSvg(SvgDocument(square, QString::fromLatin1(c.attributes)));
        ASSERT_EQ(bool(r.group()), c.imports) << c.attributes;
        EXPECT_TRUE(r.messages.isEmpty());
        if (!c.imports) {
            EXPECT_TRUE(log.Contains(QStringLiteral("root viewport"))) << c.attributes;
            continue;
        }
        EXPECT_NEAR(ExactBounds(r.shape.get()).width, c.size, 1e-4f) << c.attributes;
    }
}

TEST_F(SvgDocumentTest, ViewBoxOriginAndRootPositionMoveTheDrawing)
{
    SvgResult r
        = ImportSvg(SvgDocument(QStringLiteral("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>"),
            QStringLiteral("x=\"5\" width=\"100mm\" height=\"100mm\" viewBox=\"10 10 100 100\"")));
    ASSERT_TRUE(r.group());
    const Rect2 b = ExactBounds(r.shape.get());
    // x 5 is in user units of the parent, so it is scaled by the pixel size
    // but not by the viewBox.
    EXPECT_NEAR(b.x, 5 * Px96, 1e-4f);
    EXPECT_NEAR(b.Bottom(), 0.0f, 1e-4f);
}

TEST_F(SvgDocumentTest, ProducerCommentsChooseThePixelSize)
{
    const QString square = QStringLiteral("<rect width=\"10\" height=\"10\"/>");
    struct Case
    {
        const char* before;
        bool autoDpi;
        float size;
    } cases[] = {
        { "<!-- Generator: Adobe Illustrator 24.0.0 -->", true, 10 * Px72 },
        { "<!-- Silhouette Studio, saved as Adobe Illustrator -->", true, 10 * Px96 },
        { "<!-- Adobe Illustrator --><!-- Created with Inkscape -->", true, 10 * Px96 },
        { "<!-- Created with Inkscape --><!-- Adobe Illustrator -->", true, 10 * Px72 },
        { "<!-- Adobe Illustrator -->", false, 10 * Px96 },
    };
    for (const Case& c : cases) {
        prefs->SvgAutoDpi = c.autoDpi;
        const QByteArray text
            = QByteArray(c.before) + SvgDocument(square, QStringLiteral("width=\"200\" height=\"100\""));
        SvgResult r = ImportSvg(text);
        ASSERT_TRUE(r.group()) << c.before;
        EXPECT_NEAR(ExactBounds(r.shape.get()).width, c.size, 1e-4f) << c.before;
    }

    // Inkscape's own attributes switch to 96 per inch even at 72.
    prefs->SvgAutoDpi = true;
    prefs->Svg96dpi = false;
    const QByteArray inkscape = SvgDocument(square,
        QStringLiteral(
            "width=\"200\" height=\"100\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\""));
    EXPECT_NEAR(ExactBounds(ImportSvg(inkscape).shape.get()).width, 10 * Px96, 1e-4f);
    prefs->SvgAutoDpi = false;
    EXPECT_NEAR(ExactBounds(ImportSvg(inkscape).shape.get()).width, 10 * Px72, 1e-4f);
    // Without a preferences record the user unit is a 96th of an inch.
    {
        Preferences* saved = theApp.preferences;
        theApp.preferences = nullptr;
        SVGTranslator t;
        EXPECT_FLOAT_EQ(t.pixelSize, Px96);
        theApp.preferences = saved;
    }
}

TEST_F(SvgDocumentTest, TrailingZeroBytesAndBrokenXml)
{
    QByteArray text = SvgDocument(QStringLiteral("<rect width=\"10\" height=\"10\"/>"));
    text.append(QByteArray(3, '\0'));
    EXPECT_TRUE(ImportSvg(text).group());

    SvgResult bad = ImportSvg("<svg><rect width=\"10\"></svg>");
    EXPECT_FALSE(bad.shape);
    ASSERT_EQ(bad.messages.size(), 1);
    EXPECT_EQ(bad.messages[0].title, QStringLiteral("Error parsing SVG"));
    EXPECT_TRUE(bad.messages[0].text.contains(QStringLiteral(" - on line 1, column ")));

    SVGTranslator quiet;
    quiet.quiet = true;
    LogCapture log;
    SvgResult logged = ImportSvg("<svg><rect></svg>", &quiet);
    EXPECT_TRUE(logged.messages.isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("An error occurred while reading:")));

    // Whatever the root is called, it is read as the svg root.
    EXPECT_TRUE(
        ImportSvg("<drawing width=\"10\" height=\"10\"><rect width=\"1\" height=\"1\"/></drawing>").group());
    LogCapture empty;
    EXPECT_FALSE(ImportSvg(SvgDocument(QStringLiteral("<title>nothing</title>"))).shape);
    EXPECT_TRUE(empty.Contains(QStringLiteral("nothing to import")));
}

TEST_F(SvgDocumentTest, MirrorPreferencesMirrorTheImport)
{
    prefs->mirrorX = true;
    SvgResult r = ImportSvg(SvgDocument(QStringLiteral("<rect x=\"10\" width=\"10\" height=\"10\"/>")));
    const Rect2 b = ExactBounds(r.shape.get());
    EXPECT_NEAR(b.x, -20.0f, 1e-4f);
    EXPECT_NEAR(b.Bottom(), 0.0f, 1e-4f);
    prefs->mirrorX = false;
    prefs->mirrorY = true;
    r = ImportSvg(SvgDocument(QStringLiteral("<rect x=\"10\" width=\"10\" height=\"10\"/>")));
    EXPECT_NEAR(ExactBounds(r.shape.get()).y, 0.0f, 1e-4f);
}

TEST_F(SvgDocumentTest, Lengths)
{
    SVGTranslator t;
    float v = -1.0f;
    SvgLengthUnit unit;
    EXPECT_TRUE(t.SplitLength(QStringLiteral("12.5"), v, unit));
    EXPECT_FLOAT_EQ(v, 12.5f);
    EXPECT_EQ(unit, SvgLengthUnit::None);
    EXPECT_TRUE(t.SplitLength(QStringLiteral("1e3"), v, unit));
    EXPECT_FLOAT_EQ(v, 1000.0f);
    EXPECT_TRUE(t.SplitLength(QStringLiteral("1.2.3mm"), v, unit)) << "an unreadable number reads as 0";
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(unit, SvgLengthUnit::Mm);
    for (const char* bad : { "12px ", "12 px", "NaNmm", "12furlong", "12PX" }) {
        v = 7.0f;
        EXPECT_FALSE(t.SplitLength(QString::fromLatin1(bad), v, unit)) << bad;
        EXPECT_FALSE(t.ParseLength(QString::fromLatin1(bad), v, 0)) << bad;
        EXPECT_FLOAT_EQ(v, 7.0f) << "kept when unreadable";
    }
    EXPECT_FALSE(t.ParseLength(QString(), v, 0));
    EXPECT_FLOAT_EQ(v, 0.0f) << "empty text gives 0";

    t.viewportWidth = 300.0f;
    t.viewportHeight = 400.0f;
    struct Case
    {
        const char* text;
        int axis;
        float value;
    } cases[] = {
        { "10mm", 0, 10 / Px96 },
        { "1in", 1, 96.0f },
        { "72pt", 0, 96.0f },
        { "1pc", 0, 16.0f },
        { "4Q", 0, 1 / Px96 },
        { "4q", 0, 1 / Px96 },
        { "2cm", 0, 20 / Px96 },
        { "10%", 0, 30.0f },
        { "10%", 1, 40.0f },
        { "10%", 2, 35.355339f },
        { "10vw", 1, 30.0f },
        { "10vh", 0, 40.0f },
        { "10vmin", 0, 30.0f },
        { "10vmax", 0, 40.0f },
        { "3em", 0, 48.0f },
        { "2ex", 0, 16.0f },
        { "2ch", 0, 16.0f },
        { "1cap", 0, 11.2f },
        { "2rem", 0, 32.0f },
        { "5px", 0, 5.0f },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(t.ParseLength(QString::fromLatin1(c.text), v, c.axis)) << c.text;
        EXPECT_NEAR(v, c.value, 1e-3f) << c.text << " axis " << c.axis;
    }
}

TEST_F(SvgDocumentTest, IdIndexTakesTheFirstOfEqualIds)
{
    SvgTree doc;
    ASSERT_EQ(doc.Read(QByteArray("<svg id='root'><g id='a'><rect id='b'/><g><circle id='a'/><path id='c'/>"
                                  "</g></g><rect id=''/><rect id='d'/></svg>"),
                  256),
        SvgTree::Result::Read);
    SVGTranslator t;
    t.IndexIds(doc.documentElement());
    EXPECT_EQ(t.idIndex.keys(), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(t.idIndex.value("a").tagName(), QStringLiteral("g"));
}

TEST_F(SvgDocumentTest, SeventyTwoPerInchPreference)
{
    prefs->Svg96dpi = false;
    SVGTranslator t;
    float v = 0.0f;
    ASSERT_TRUE(t.ParseLength(QStringLiteral("25.4mm"), v, 0));
    EXPECT_NEAR(v, 72.0f, 1e-3f);
    prefs->Svg96dpi = true;
    SVGTranslator u;
    ASSERT_TRUE(u.ParseLength(QStringLiteral("25.4mm"), v, 0));
    EXPECT_NEAR(v, 96.0f, 1e-3f);
}

// An element whose reading would take more work than the import may spend
// is left out with what it holds, the root among them, and the import says
// which and why; the rest is drawn.
TEST_F(SvgDocumentTest, AnElementOfTooManyAttributesIsLeftOutWithAWord)
{
    QByteArray attributes;
    for (int i = 0; i < 100'000; ++i)
        attributes += " data-a" + QByteArray::number(i) + "=\"1\"";
    const QString square = QStringLiteral("<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>");
    SvgResult r = ImportSvg(SvgDocument(
        QStringLiteral("\n<line x1=\"0\" y1=\"0\" x2=\"9\" y2=\"9\"%1/>").arg(QString::fromLatin1(attributes))
        + square));
    ASSERT_TRUE(r.shape);
    EXPECT_EQ(r.Leaves().size(), 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("SVG Import"));
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("1 element(s) were left out")))
        << r.messages[0].text.toStdString();
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("(100004 on line 2)")))
        << r.messages[0].text.toStdString();

    SvgResult root = ImportSvg("<svg" + attributes + ">" + square.toLatin1() + "</svg>");
    EXPECT_FALSE(root.shape);
    ASSERT_EQ(root.messages.size(), 1);
    EXPECT_TRUE(root.messages[0].text.contains(QStringLiteral("left out")))
        << root.messages[0].text.toStdString();
}

} // namespace
