/*
 * Imports small SVG documents and checks the texts and pictures that come out: where their ink and
 * boxes lie, their size and font, and what is said about those left out. The fixture loads a known
 * font and makes it the default before a test imports anything; Texts and Bitmaps then pick the
 * leaves of one kind from a result, in leaf order. Expected places come from font metrics, from
 * plain numbers or from a second import of the same thing written plainly. The picture tests also
 * set memory bounds, to bring about loads that must fail or must just fit.
 */
#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QRawFont>

#include "testsupport/PngBytes.h"
#include "testsupport/PngHeader.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The buffer writes straight into bytes, so no file is needed. The result is the raw PNG; callers
// encode it as Base64 themselves.
QByteArray PngData(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened gives an empty array, not a failure at this point. The tests that
// read fixtures therefore assert r.group() first.
QByteArray ReadFixture(const char* name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/svg/text/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SvgTextImage : public ::testing::Test
{
protected:
    // The font is registered with Qt before the registry drops and rereads the system families, so
    // that it can be among those found. If the file cannot be loaded, family stays empty, which
    // TspansFollowOnInNormalFlow asserts against. prefs can be used here because members are
    // constructed before the constructor's body runs.
    SvgTextImage()
    {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        family = families.isEmpty() ? QString() : families.first();
        FontRegistry::Instance().removeSystemFonts();
        FontRegistry::Instance().addSystemFamilies();
        prefs->DefaultFontName = family;
    }

    // The type is tested first because static_cast checks nothing itself. The pointers are the
    // ones the result lists, and the tests keep that result in scope while they use them.
    static QList<TextShape*> Texts(const SvgResult& r)
    {
        QList<TextShape*> out;
        for (Shape* s : r.Leaves())
            if (s->GetType() == ShapeType::Text) out.append(static_cast<TextShape*>(s));
        return out;
    }
    static QList<BitmapShape*> Bitmaps(const SvgResult& r)
    {
        QList<BitmapShape*> out;
        for (Shape* s : r.Leaves())
            if (s->GetType() == ShapeType::Bitmap) out.append(static_cast<BitmapShape*>(s));
        return out;
    }
    // The pen position of a text, in the document's user units: the shape
    // sits where its ink starts, one left bearing after the pen.
    static float PenX(TextShape* t)
    {
        // Works on a copy, so the shape's own font keeps its size. At 4096 pixels the bearing is
        // measured finely and then scaled back: 410 there is 410 * 5 / 4096, about 0.5, for a text
        // 5 high. It needs a text that is not empty and a transform that does not scale, as Height
        // goes in as it is.
        QFont font = t->font.font;
        font.setPixelSize(4096);
        const float bearing = float(QFontMetricsF(font).leftBearing(t->Text.at(0))) * t->Height / 4096.0f;
        return t->GetWorldTransform().dx - bearing;
    }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    QString family;
};

TEST_F(SvgTextImage, TspansFollowOnInNormalFlow)
{
    ASSERT_FALSE(family.isEmpty());
    const SvgResult r
        = ImportSvg(SvgDocument(QStringLiteral("<text x=\"10\" y=\"20\" font-family=\"'%1', sans-serif\" "
                                               "font-size=\"5\">Hello<tspan>World</tspan></text>")
                                    .arg(family)));
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->Text, QStringLiteral("Hello"));
    EXPECT_EQ(texts[1]->Text, QStringLiteral("World"));
    EXPECT_EQ(texts[0]->font.name, family) << "the first family of the list, quotes gone";
    EXPECT_FLOAT_EQ(texts[0]->Height, 5.0f);
    // The markup has no space between Hello and the tspan, yet the second text is expected one
    // space further on, so the space is measured along with the word.
    const QString measured = QStringLiteral("Hello ");
    float advance = 0.0f;
    for (int i = 0; i < measured.size(); ++i)
        advance += texts[0]->CharAdvance(measured, i);
    EXPECT_NEAR(PenX(texts[1]) - PenX(texts[0]), advance, 1e-4) << "one space after the first";
    EXPECT_NEAR(PenX(texts[0]), 10.0f, 1e-4);
}

// Three x values for three letters make three texts of one letter. In the second element the
// tspan's own x of 60 overrides the outer list, and "ef" stays one text that starts behind d, not
// at the list's 50. That makes five in all.
TEST_F(SvgTextImage, PositionListsPlaceEachCharacter)
{
    const SvgResult r = ImportSvg(
        SvgDocument(QStringLiteral("<text x=\"10 20 30\" y=\"5\">abc</text>"
                                   "<text x=\"0 50\" y=\"9\"><tspan x=\"60\">d</tspan>ef</text>")));
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i]->Text, QString(QChar('a' + i)));
        EXPECT_NEAR(PenX(texts[i]), 10.0f * (i + 1), 1e-4) << i;
    }
    // Text after a tspan with a single position follows on from the pen.
    EXPECT_EQ(texts[3]->Text, QStringLiteral("d"));
    EXPECT_NEAR(PenX(texts[3]), 60.0f, 1e-4);
    EXPECT_EQ(texts[4]->Text, QStringLiteral("ef"));
    EXPECT_GT(PenX(texts[4]), 60.0f);
}

TEST_F(SvgTextImage, InkLandsWhereSvgDrawsIt)
{
    // The font's own metrics, in font units scaled to 20 millimetres.
    const QRawFont raw(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 2048);
    ASSERT_TRUE(raw.isValid());
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("nQ"));
    ASSERT_EQ(glyphs.size(), 2);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    // The raw font is opened at 2048 pixels, so this factor turns its metrics into those of a 20px
    // text, with a user unit of one millimetre.
    const double k = 20.0 / 2048.0;
    const double advance = (advances[0].x() + advances[1].x()) * k;
    const double inkLeft = raw.boundingRect(glyphs[0]).left() * k;
    // Q starts after the whole advance of n, and the ink ends at the right edge of Q's box, not at
    // the end of its advance.
    const double inkRight = (advances[0].x() + raw.boundingRect(glyphs[1]).right()) * k;
    // Tests the expectation itself before it is used: 1.816 is 186 of 2048 units at size 20. A
    // font with other metrics stops the test here, not in the comparisons below.
    ASSERT_NEAR(50.0 + inkLeft, 51.816, 0.002) << "the left bearing of n";

    struct Case
    {
        const char* anchor;
        double share;
    };
    const Case cases[] = { { "start", 0.0 }, { "middle", 0.5 }, { "end", 1.0 } };
    for (const Case& c : cases) {
        const SvgResult r = ImportSvg(
            SvgDocument(QStringLiteral("<text x=\"50\" y=\"40\" text-anchor=\"%1\" "
                                       "style=\"font-family:'DejaVu Sans';font-size:20px\">nQ</text>")
                            .arg(QLatin1String(c.anchor))));
        const QList<TextShape*> texts = Texts(r);
        ASSERT_EQ(texts.size(), 1) << c.anchor;
        const Rect2 box = ExactBounds(texts[0]);
        // The anchor moves the pen by a share of the advance width, not of the ink width. For
        // middle the pen is at 50 less half the advance, and the ink still starts one left bearing
        // after it.
        const double pen = 50.0 - c.share * advance;
        EXPECT_NEAR(box.x, pen + inkLeft, 0.01) << c.anchor;
        EXPECT_NEAR(box.Right(), pen + inkRight, 0.01) << c.anchor;
    }
}

// Each document is compared with one that has the texts written where the copies should land. A
// use adds its x and y, so 10 + 30 and 20 + 5 give 40 and 25, and translate(0 40) gives 10 and 60.
// Where the use stands before the text, its copy comes first as well, because the lists are
// compared index by index.
TEST_F(SvgTextImage, TextsInDefinitionsComeThroughUse)
{
    struct Case
    {
        const char* name;
        const char* document;
        // The pen positions the copies must have, as texts written there.
        const char* placed;
    };
    const Case cases[] = {
        { "defined in defs",
            "<defs><text id=\"t\" x=\"10\" y=\"20\" font-size=\"5\">Hi</text></defs>"
            "<use xlink:href=\"#t\" x=\"30\" y=\"5\"/><use href=\"#t\" transform=\"translate(0 40)\"/>",
            "<text x=\"40\" y=\"25\" font-size=\"5\">Hi</text><text x=\"10\" y=\"60\" "
            "font-size=\"5\">Hi</text>" },
        { "used before it is drawn",
            "<use xlink:href=\"#t\" x=\"30\"/><text id=\"t\" x=\"10\" y=\"20\" font-size=\"5\">Hi</text>",
            "<text x=\"40\" y=\"20\" font-size=\"5\">Hi</text><text x=\"10\" y=\"20\" "
            "font-size=\"5\">Hi</text>" },
        { "inside a defined group",
            "<defs><g id=\"g\"><text x=\"10\" y=\"20\" font-size=\"5\">Hi</text></g></defs>"
            "<use xlink:href=\"#g\" x=\"30\" y=\"5\"/>",
            "<text x=\"40\" y=\"25\" font-size=\"5\">Hi</text>" },
    };
    for (const Case& c : cases) {
        const SvgResult used = ImportSvg(SvgDocument(QString::fromLatin1(c.document)));
        const SvgResult placed = ImportSvg(SvgDocument(QString::fromLatin1(c.placed)));
        const QList<TextShape*> copies = Texts(used);
        const QList<TextShape*> expected = Texts(placed);
        // Asserted, not just expected, because the loop indexes both lists with the count of one.
        ASSERT_EQ(copies.size(), expected.size()) << c.name;
        for (qsizetype i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(copies[i]->Text, QStringLiteral("Hi")) << c.name;
            const Rect2 a = ExactBounds(copies[i]);
            const Rect2 b = ExactBounds(expected[i]);
            EXPECT_NEAR(a.x, b.x, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(a.y, b.y, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(a.width, b.width, 1e-3) << c.name << " " << i;
        }
    }
}

TEST_F(SvgTextImage, StyleOfTexts)
{
    const SvgResult r = ImportSvg(SvgDocument(
        QStringLiteral("<text x=\"1\" y=\"1\" text-anchor=\"end\">a</text>"
                       "<text x=\"1\" y=\"1\" dominant-baseline=\"middle\" font-weight=\"700\">b</text>"
                       "<text x=\"1\" y=\"1\" font-weight=\"bold\" font-family=\"No Such Family\">c</text>"
                       "<text x=\"1\" y=\"1\" font-size=\"20\">d<tspan font-size=\"50%\">e</tspan></text>"
                       "<text x=\"1\" y=\"1\" fill=\"none\">hidden</text>"
                       "<text x=\"1\" y=\"1\"><tspan>x</tspan>\n  <tspan>y</tspan></text>")));
    const QList<TextShape*> texts = Texts(r);
    // a, b, c, d, e, x and y. The text with fill none is dropped, and a tspan makes a text of its
    // own.
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[0]->AlignH, 2);
    EXPECT_EQ(texts[1]->AlignV, 1);
    EXPECT_FALSE(texts[1]->Bold) << "numeric weights are not bold";
    EXPECT_TRUE(texts[2]->Bold);
    EXPECT_EQ(texts[2]->font.name, family) << "unknown families take the default font";
    EXPECT_FLOAT_EQ(texts[3]->Height, 20.0f);
    // The 50% is taken of the enclosing text's 20.
    EXPECT_FLOAT_EQ(texts[4]->Height, 10.0f);
    EXPECT_EQ(texts[5]->Text, QStringLiteral("x"));
    EXPECT_EQ(texts[6]->Text, QStringLiteral("y")) << "white space with a line feed makes nothing";
}

// matplotlib's SVG with svg.fonttype none: user units are points, texts
// carry the font shorthand.
QByteArray MatplotlibDocument(const QString& style, const QString& sheet = QString())
{
    // style is a whole attribute, such as class="label", and sheet is made of complete rules,
    // since the document's own * rule follows directly. Both go in through one arg call, which
    // does not search the inserted texts for further markers. A width of 216pt over a viewBox of
    // 216 makes the user unit one point.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
        "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"216pt\" height=\"72pt\" "
        "viewBox=\"0 0 216 72\" xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n"
        " <defs>\n  <style type=\"text/css\">%2*{stroke-linejoin: round; stroke-linecap: butt}</style>\n"
        " </defs>\n <g id=\"figure_1\">\n  <g id=\"text_1\">\n"
        "   <text %1 x=\"21.6\" y=\"50.4\" transform=\"rotate(-0 21.6 50.4)\">Hello</text>\n"
        "  </g>\n </g>\n</svg>\n")
        .arg(style, sheet)
        .toUtf8();
}

TEST_F(SvgTextImage, FontShorthandSetsSizeAndFamily)
{
    const SvgResult plain = ImportAs(QStringLiteral("svg"),
        MatplotlibDocument(QStringLiteral("style=\"font-family:'DejaVu Sans';font-size:36px\"")));
    const QList<TextShape*> longhand = Texts(plain);
    ASSERT_EQ(longhand.size(), 1);
    const Rect2 expected = ExactBounds(longhand[0]);
    // The ink of "Hello" in DejaVu Sans: 2.381 by 0.774 of the em, here 36
    // points; before, the shorthand was not read and the text came in at
    // the default 16.
    EXPECT_NEAR(expected.width, 36 * 25.4f / 72 * 2.381f, 0.05f);
    // 36 points are 36 * 25.4 / 72 = 12.7 mm, so Hello should be about 30.2 mm wide and 9.8 mm
    // high.
    EXPECT_NEAR(expected.height, 36 * 25.4f / 72 * 0.774f, 0.05f);
    const struct
    {
        const char* name;
        QString style;
        QString sheet;
    } cases[] = {
        { "style",
            QStringLiteral("style=\"font: 36px 'DejaVu Sans', 'Bitstream Vera Sans', sans-serif; "
                           "text-anchor: start\""),
            QString() },
        { "style sheet", QStringLiteral("class=\"label\""),
            QStringLiteral(".label { font: 36px 'DejaVu Sans' } ") },
        { "normal and a line height", QStringLiteral("style=\"font: normal 36px/1.2 'DejaVu Sans'\""),
            QString() },
    };
    for (const auto& c : cases) {
        const SvgResult r = ImportAs(QStringLiteral("svg"), MatplotlibDocument(c.style, c.sheet));
        const QList<TextShape*> texts = Texts(r);
        ASSERT_EQ(texts.size(), 1) << c.name;
        EXPECT_EQ(texts[0]->font.name, longhand[0]->font.name) << c.name;
        // Height stays in user units, here points, while the bounds are in millimetres; the scale
        // between the two is left to the transform.
        EXPECT_FLOAT_EQ(texts[0]->Height, 36.0f) << c.name;
        const Rect2 box = ExactBounds(texts[0]);
        EXPECT_NEAR(box.width, expected.width, 1e-3) << c.name;
        EXPECT_NEAR(box.height, expected.height, 1e-3) << c.name;
    }
}

TEST_F(SvgTextImage, TextHeightsAreBounded)
{
    // 1 user unit is 1 millimetre in SvgDocument's frame.
    const SvgResult r = ImportSvg(
        SvgDocument(QStringLiteral("<text x=\"10\" y=\"20\" font-size=\"8\">small</text>\n"
                                   "<text x=\"10\" y=\"20\" font-size=\"1e8\">huge</text>\n"
                                   "<text x=\"10\" y=\"20\" font-size=\"1e39\">endless</text>\n"
                                   "<text x=\"10\" y=\"20\" style=\"font: 1e9px serif\">shorthand</text>")));
    const QList<TextShape*> texts = Texts(r);
    // 1e39 is past the largest float, about 3.4e38, so it has no finite value and its text goes.
    // 1e8 is a usable number that is only too high, so its text stays and is cut down. With the
    // third text gone, index 2 is the shorthand one.
    ASSERT_EQ(texts.size(), 3) << "the text of no finite size is left out";
    EXPECT_FLOAT_EQ(texts[0]->Height, 8.0f);
    for (int i : { 1, 2 }) {
        EXPECT_FLOAT_EQ(texts[i]->Height, TextShape::MaxHeight) << texts[i]->Text.toStdString();
        const Matrix2& m = texts[i]->Transform;
        // The length of (m21, m22) is the transform's vertical scale, so the product is the height
        // on the work area. A bounded Height that the transform scaled up again would pass the
        // check above and fail here.
        EXPECT_NEAR(texts[i]->Height * std::hypot(m.m21, m.m22), TextShape::MaxHeight, 1.0f);
    }
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("SVG Import"));
    const QStringList lines = r.messages[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
        QStringLiteral(
            "Line 2 : the text height '1e8' does not fit a work area; the text was made 15000 mm high"));
    EXPECT_EQ(lines[1],
        QStringLiteral(
            "Line 3 : the text height '1e39' is not a number a text can have; the text was left out"));
    // For a shorthand the note names the size inside it, not the whole declaration.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Line 4 : the text height '1e9px'")));
}

// A text longer than a text may be is left out with a word, in normal flow
// and placed character by character; one as long as a text may be comes in.
TEST_F(SvgTextImage, TextsLongerThanATextMayBeAreLeftOut)
{
    // One text is exactly at the limit and the other a single character over, so a bound that is
    // off by one shows up in the count of texts.
    const QString longest(TextShape::MaxLength, QLatin1Char('a'));
    const QString longer = longest + QLatin1Char('a');
    const SvgResult r = ImportSvg(SvgDocument(QStringLiteral("<text x=\"1\" y=\"2\">%1</text>\n"
                                                             "<text x=\"1\" y=\"2\">%2</text>\n"
                                                             "<text x=\"1 2\" y=\"2\">%2</text>")
                                                  .arg(longest, longer)));
    const QList<TextShape*> texts = Texts(r);
    // The third text is refused as a whole, although its list of x values would place characters
    // one by one; its note gives the full length.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->Text.size(), TextShape::MaxLength);
    ASSERT_EQ(r.messages.size(), 1);
    // arg fills the lowest marker that is left, so line, length and limit must be given in that
    // order. %L writes a number with the locale's digit grouping, which the expected text has to
    // share with the message.
    const QString note = QStringLiteral("Line %1 : the text of %L2 characters is longer than a text may be "
                                        "(%L3); the text was left out");
    EXPECT_EQ(r.messages[0].text.split(QLatin1Char('\n')),
        QStringList({ note.arg(2).arg(longer.size()).arg(TextShape::MaxLength),
            note.arg(3).arg(longer.size()).arg(TextShape::MaxLength) }));
}

TEST_F(SvgTextImage, EmbeddedPicturesFillTheirBox)
{
    const QByteArray png = PngData(100, 50).toBase64();
    auto image = [&](const QString& attributes) { return QStringLiteral("<image %1/>").arg(attributes); };
    // The line break after 40 characters checks that white space inside the Base64 text does not
    // stop it from being read.
    const QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.left(40))
        + QLatin1Char('\n') + QString::fromLatin1(png.mid(40));
    // Five images, of which two come in. A filled href wins over xlink:href, and an empty one
    // gives way to it. The other three lack a width, lack the base64 marker or name a file.
    const SvgResult r = ImportSvg(
        SvgDocument(image(QStringLiteral(
                        "x=\"10\" y=\"10\" width=\"20\" height=\"20\" href=\"%1\" xlink:href=\"nothing.png\"")
                              .arg(data))
            + image(QStringLiteral("width=\"20\" height=\"20\" href=\"\" xlink:href=\"%1\"").arg(data))
            + image(QStringLiteral("height=\"20\" href=\"%1\"").arg(data))
            + image(QStringLiteral("width=\"20\" height=\"20\" href=\"data:image/png,%1\"")
                        .arg(QString::fromLatin1(png)))
            + image(QStringLiteral("width=\"20\" height=\"20\" href=\"picture.png\""))));
    const QList<BitmapShape*> pictures = Bitmaps(r);
    ASSERT_EQ(pictures.size(), 2) << "only embedded Base64 data with a size";
    // The picture is 100 by 50, and its proportions give way to the 20 by 20 box. In the document
    // the box runs from y 10 down to 30; on the work area, with y upwards, that is -30 to -10, so
    // its y is -30.
    const Rect2 box = pictures[0]->GetBounds();
    EXPECT_NEAR(box.width, 20.0f, 1e-3) << "stretched to the square";
    EXPECT_NEAR(box.height, 20.0f, 1e-3);
    EXPECT_NEAR(box.x, 10.0f, 1e-3);
    EXPECT_NEAR(box.y, -30.0f, 1e-3) << "y downwards in the document";
}

// A hundred images of one picture's data show one picture, decoded once:
// every bitmap shares its pixels and display copies, and the pictures'
// bound holds it once. Pictures whose loads the bound cannot hold, and
// pictures that could not be made, are left out and said; the rest of the
// drawing comes in.
TEST_F(SvgTextImage, PicturesOfOneDataAreDecodedOnceAndThoseLeftOutAreSaid)
{
    // At one bit a pixel this picture takes about 500,000 bytes, so a hundred separate decodes
    // would hold some 50 MB.
    QImage mono(2000, 2000, QImage::Format_Mono);
    mono.fill(1);
    const QByteArray png = PngBytes(mono);
    ImageLoadMemory need;
    ASSERT_TRUE(ImageLoadNeeds(png, need));
    const auto document = [](const QByteArray& data, int images) {
        QString content = QStringLiteral("<rect x='1' y='1' width='5' height='5'/>");
        for (int i = 0; i < images; ++i)
            content
                += QStringLiteral("<image x='%1' width='10' height='10' href='data:image/png;base64,%2'/>")
                       .arg(i * 10)
                       .arg(QString::fromLatin1(data.toBase64()));
        return SvgDocument(content);
    };
    const auto import = [](const QByteArray& file, qint64 memory, ImportBudget& budget) {
        // The budget belongs to the caller, because its figures are read after the import, when
        // the translator that was given its address is gone.
        budget.SetLimits(memory, ImportBudget::BaseWork);
        SVGTranslator t;
        t.setBudget(&budget);
        return ImportWith(t, file);
    };
    {
        ImportBudget budget;
        const SvgResult r = import(document(png, 100), qint64(256) << 20, budget);
        const QList<BitmapShape*> pictures = Bitmaps(r);
        ASSERT_EQ(pictures.size(), 100);
        for (BitmapShape* b : pictures) {
            // constBits reads without detaching, so equal addresses mean one shared pixel buffer.
            // bits() would give a shared image a copy of its own and make this fail.
            EXPECT_EQ(b->SourceImage.constBits(), pictures[0]->SourceImage.constBits()) << "one decode";
            EXPECT_EQ(b->FullPixmap.cacheKey(), pictures[0]->FullPixmap.cacheKey()) << "one display copy";
        }
        EXPECT_EQ(budget.Pictures().Held(), need.held) << "held once";
        EXPECT_LT(budget.Held(), qint64(1) << 20) << "beside a share for each bitmap";
        EXPECT_TRUE(r.messages.isEmpty());
    }
    const struct
    {
        const char* name;
        QByteArray data;
        // One byte under the peak of a single load in the first row, so that load is refused. In
        // the second it is MaxImageBytes, and the reason given is the decoding, not the memory.
        qint64 pictureBound;
        QString said;
    } cases[] = {
        { "past the pictures' bound", png, need.peak - 1,
            QStringLiteral("100 picture(s) were left out: decoded, they would hold more memory") },
        { "a picture that cannot be decoded", PngHeaderOnly(3000, 3000, 8, 0), MaxImageBytes,
            QStringLiteral(
                "100 picture(s) were left out: The image of 3000 x 3000 pixels could not be decoded") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Named so that it lasts to the end of the pass; a temporary would end with its own
        // statement. It is made before the budget and, as locals are destroyed in reverse order,
        // outlives it.
        const PictureBudget::ScopedDefault bound(c.pictureBound);
        ImportBudget budget;
        const SvgResult r = import(document(c.data, 100), qint64(256) << 20, budget);
        ASSERT_TRUE(r.shape) << "the rectangle comes in";
        EXPECT_TRUE(Bitmaps(r).isEmpty());
        EXPECT_EQ(r.Leaves().size(), 1);
        // A hundred pictures left out for one reason make one message with a count.
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_TRUE(r.messages[0].warning);
        EXPECT_TRUE(r.messages[0].text.startsWith(c.said)) << r.messages[0].text.toStdString();
    }
}

// One picture that a picture file of its own brings in comes in from an
// SVG too, however small the SVG: an 8000 x 8000 one-bit picture of 23 KB
// takes more than the drawing's share of an import, and less than the
// bound every picture has.
TEST_F(SvgTextImage, APictureComesInAsFromAFileOfItsOwn)
{
    QImage mono(8000, 8000, QImage::Format_Mono);
    mono.fill(0);
    const QByteArray png = PngBytes(mono);
    ImageLoadMemory need;
    ASSERT_TRUE(ImageLoadNeeds(png, need));
    // Without this the test would prove nothing, as a picture within the drawing's share would
    // come in anyway.
    ASSERT_GT(need.peak, ImportBudget::BaseMemory) << "past the drawing's share";
    ASSERT_TRUE(ImageTooLargeText(QSize(8000, 8000), QImage::Format_Mono).isEmpty())
        << "a file of its own loads";
    // As the program lets the platform's readers allocate.
    const int limit = QImageReader::allocationLimit();
    // Qt counts this limit in megabytes, hence the shift by 20. It is global to the process, so it
    // is put back right after the import and ahead of the checks, and later tests read with the
    // old value.
    QImageReader::setAllocationLimit(int(MaxImageBytes >> 20));
    const SvgResult r = ImportSvg(
        SvgDocument(QStringLiteral("<image width=\"10\" height=\"10\" href=\"data:image/png;base64,%1\"/>")
                        .arg(QString::fromLatin1(png.toBase64()))));
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(Bitmaps(r).size(), 1);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.value(0).text.toStdString();
}

TEST_F(SvgTextImage, MirroredPicturesStayInTheirBox)
{
    prefs->mirrorX = true;
    const QByteArray png = PngData(10, 10).toBase64();
    const SvgResult r = ImportSvg(SvgDocument(QStringLiteral(
        "<image x=\"10\" y=\"10\" width=\"20\" height=\"20\" href=\"data:image/png;base64,%1\"/>")
                                                  .arg(QString::fromLatin1(png))));
    const QList<BitmapShape*> pictures = Bitmaps(r);
    ASSERT_EQ(pictures.size(), 1);
    const Rect2 box = pictures[0]->GetBounds();
    EXPECT_NEAR(box.width, 20.0f, 1e-3);
    // The box from 10 to 30 comes out on the other side of zero, from -30 to -10.
    EXPECT_LT(box.x, 0.0f) << "the drawing is mirrored";
    // The picture turns within its box, so it reads as it did before.
    EXPECT_GT(pictures[0]->GetWorldTransform().m11, 0.0f);
}

TEST_F(SvgTextImage, InkscapeFileWithTextAndAClippedPicture)
{
    const SvgResult r = ImportSvg(ReadFixture("inkscape-text-image.svg"));
    ASSERT_TRUE(r.group());
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 5) << "Hello, World and a b c";
    EXPECT_EQ(texts[0]->font.name, family);
    const QList<Shape*> leaves = r.Leaves();
    const QList<BitmapShape*> pictures = Bitmaps(r);
    ASSERT_EQ(pictures.size(), 1);
    BitmapShape* picture = pictures[0];
    // The clip is a shape of its own among the leaves, linked both ways: the picture's CropShape
    // leads to it and its UsedBy leads back. Code that changes one link has to keep the other in
    // step.
    ASSERT_TRUE(picture->CropShape);
    EXPECT_EQ(picture->CropShape->UsedBy, picture);
    EXPECT_EQ(layers.IndexOf(picture->CropShape->GetLayer()), 30);
    EXPECT_EQ(leaves.indexOf(picture->CropShape) + 1, leaves.indexOf(picture)) << "the boundary comes first";
    const Rect2 clip = ExactBounds(picture->CropShape);
    // The clip is narrower than the picture, and GetBounds below still gives the full 20 by 20, so
    // clipping does not shrink the picture's box.
    EXPECT_NEAR(clip.width, 18.0f, 1e-2);
    const Rect2 box = picture->GetBounds();
    EXPECT_NEAR(box.width, 20.0f, 1e-3);
    EXPECT_NEAR(box.height, 20.0f, 1e-3);
}

TEST_F(SvgTextImage, PicturesInPatternsAreSkipped)
{
    const SvgResult r = ImportSvg(ReadFixture("rsvg-text-image.svg"));
    // The two checks below expect nothing to be found, which an unread fixture would satisfy as
    // well, so this has to show first that the drawing came in.
    ASSERT_TRUE(r.group());
    EXPECT_TRUE(Bitmaps(r).isEmpty()) << "the picture lives in a pattern";
    EXPECT_TRUE(Texts(r).isEmpty()) << "cairo draws text as outlines";
}

} // namespace
