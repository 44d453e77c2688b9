#include "DxfTestSupport.h"

#include "app/DebugLog.h"
#include "shapes/text/TextShape.h"

#include <gtest/gtest.h>

namespace {

class DxfTexts : public ::testing::Test
{
protected:
    DxfImportFixture fixture;

    QList<TextShape*> Texts(const DxfResult& r)
    {
        QList<TextShape*> out;
        for (Shape* s : r.Leaves())
            if (s->GetType() == ShapeType::Text) out.append(static_cast<TextShape*>(s));
        return out;
    }
};

TEST_F(DxfTexts, TextHeightIsTheHeightOfCapitals)
{
    ASSERT_FALSE(fixture.family.isEmpty());
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~TEXT~10~5~20~5~40~2.5~1~HEH")));
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->font.name, fixture.family) << "the default font";
    EXPECT_EQ(texts[0]->Text, QStringLiteral("HEH"));
    EXPECT_EQ(texts[0]->AlignV, 2);
    const Rect2 box = ExactBounds(texts[0]);
    EXPECT_NEAR(box.height, 2.5f, 0.05f);
    EXPECT_NEAR(box.y, 5.0f, 0.05f) << "on the baseline";
}

TEST_F(DxfTexts, JustificationOfTextsAndAttributes)
{
    const DxfResult r
        = ImportDxf(DxfFile(QStringLiteral("0~TEXT~10~0~20~0~11~20~21~0~40~2~72~4~1~Mid~"
                                           "0~ATTRIB~10~0~20~0~11~20~21~0~40~2~72~4~1~Att~2~TAG~"
                                           "0~TEXT~10~3~20~0~40~2~72~1~1~One")));
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0]->AlignH, 1) << "72 = 4 centres a text";
    EXPECT_EQ(texts[0]->GetWorldTransform().dx, 20.0f) << "at the second point";
    EXPECT_EQ(texts[1]->AlignH, 0) << "but not an attribute";
    EXPECT_EQ(texts[2]->AlignH, 1);
    EXPECT_EQ(texts[2]->GetWorldTransform().dx, 3.0f) << "without a second point, at the first";
}

TEST_F(DxfTexts, UnknownFontsFallBackOnTheDefault)
{
    const QString tables
        = QStringLiteral("0~TABLE~2~STYLE~0~STYLE~2~Odd~3~nosuch.ttf~1000~No Such Family~0~ENDTAB");
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2~7~Odd~1~x"), tables));
    ASSERT_EQ(Texts(r).size(), 1);
    EXPECT_EQ(Texts(r)[0]->font.name, fixture.family);
    EXPECT_EQ(ResolveDxfFont(fixture.family.toUpper()).name, fixture.family) << "names in any case";
    EXPECT_EQ(ResolveDxfFont(fixture.family + QStringLiteral(".TTF")).name, fixture.family);
    EXPECT_EQ(ResolveDxfFont(QStringLiteral("romans.shx")).name, fixture.family) << "no SHX fonts loaded";
}

TEST_F(DxfTexts, MTextLinesAndAttachment)
{
    const DxfResult r
        = ImportDxf(DxfFile(QStringLiteral("0~MTEXT~10~50~20~20~40~2.5~41~30~71~5~72~1~1~First\\PSecond")));
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->Text, QStringLiteral("First\nSecond"));
    EXPECT_EQ(texts[0]->LineCount, 2);
    const Rect2 box = texts[0]->GetBounds();
    EXPECT_NEAR(box.x + box.width / 2, 50.0f, 0.01f) << "attachment 5 centres the bounds";
    EXPECT_NEAR(box.y + box.height / 2, 20.0f, 0.01f);
}

TEST_F(DxfTexts, MTextWithoutWidthAndDirection)
{
    // ezdxf's add_mtext: neither the column width (41) nor the drawing
    // direction (72), and here once without the attachment (71) either.
    const char* ezdxf = "  0\nSECTION\n  2\nENTITIES\n  0\nMTEXT\n  5\n2F\n330\n17\n100\nAcDbEntity\n  8\n0\n"
                        "100\nAcDbMText\n 10\n10.0\n 20\n20.0\n 30\n0.0\n 40\n5.0\n 71\n1\n  1\nHello MTEXT\n"
                        "  0\nENDSEC\n  0\nEOF\n";
    const DxfResult full = ImportAs(QStringLiteral("dxf"),
        DxfFile(QStringLiteral("0~MTEXT~10~10~20~20~40~5~41~0~71~1~72~1~1~Hello MTEXT")));
    ASSERT_EQ(Texts(full).size(), 1);
    const Rect2 expected = Texts(full)[0]->GetBounds();
    for (const QByteArray& file : { QByteArray(ezdxf), QByteArray(ezdxf).replace(" 71\n1\n", "") }) {
        const DxfResult r = ImportAs(QStringLiteral("dxf"), file);
        const QList<TextShape*> texts = Texts(r);
        ASSERT_EQ(texts.size(), 1) << file.constData();
        EXPECT_EQ(texts[0]->Text, QStringLiteral("Hello MTEXT"));
        EXPECT_TRUE(r.messages.isEmpty());
        const Rect2 box = texts[0]->GetBounds();
        EXPECT_NEAR(box.x, expected.x, 1e-4) << "top left at the insertion point";
        EXPECT_NEAR(box.y, expected.y, 1e-4);
        EXPECT_NEAR(box.width, expected.width, 1e-4);
        EXPECT_NEAR(box.height, expected.height, 1e-4);
    }
    EXPECT_NEAR(expected.x, 10.0f, 0.5f);
}

TEST_F(DxfTexts, TextHeightsAreBounded)
{
    const QByteArray file = DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2.5~1~Small~"
                                                   "0~TEXT~10~0~20~0~40~1e8~1~Big~"
                                                   "0~MTEXT~10~0~20~0~40~1e8~1~Big M~"
                                                   "0~TEXT~10~0~20~0~40~1e39~1~Endless~"
                                                   "0~MTEXT~10~0~20~0~40~nan~1~Nothing~"
                                                   "0~ATTRIB~10~0~20~0~40~2~1~\\H1e9;Coded~2~TAG"));
    // The line of the n-th value line that reads so.
    auto lineOf = [&](const char* value, int n = 1) {
        qsizetype at = -1;
        for (int i = 0; i < n; ++i)
            at = file.indexOf(QByteArray("\n") + value + "\n", at + 1);
        return int(file.left(at + 1).count('\n')) + 1;
    };
    const DxfResult r = ImportAs(QStringLiteral("dxf"), file);
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 4) << "the texts of no finite height are left out";
    EXPECT_EQ(texts[0]->Text, QStringLiteral("Small"));
    EXPECT_LT(texts[0]->Height, 5.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(texts[i]->Height, TextShape::MaxHeight) << texts[i]->Text.toStdString();
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("DXF Import"));
    const QString made
        = QStringLiteral("Line %1 : the text height '%2' does not fit a work area; the text was "
                         "made 15000 mm high");
    const QString left = QStringLiteral(
        "Line %1 : the text height '%2' is not a number a text can have; the text was left out");
    EXPECT_EQ(r.messages[0].text.split(QLatin1Char('\n')),
        QStringList({ made.arg(lineOf("1e8")).arg("1e8"), made.arg(lineOf("1e8", 2)).arg("1e8"),
            left.arg(lineOf("1e39")).arg("1e39"), left.arg(lineOf("nan")).arg("nan"),
            made.arg(lineOf("\\H1e9;Coded") - 2).arg("1e+09") }));
}

// Texts, attributes and MTEXT (in chunks) longer than a text may be are
// left out with a word naming the line that passed the bound; a text as long
// as a text may be comes in.
TEST_F(DxfTexts, TextsLongerThanATextMayBeAreLeftOut)
{
    const QString longest(TextShape::MaxLength, QLatin1Char('a'));
    QStringList chunks;
    for (int k = 0; k < TextShape::MaxLength / 250; ++k)
        chunks << QStringLiteral("3~") + QString(250, QLatin1Char('b'));
    const QByteArray file = DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2.5~1~%1~"
                                                   "0~TEXT~10~0~20~0~40~2.5~1~%1a~"
                                                   "0~ATTRIB~10~0~20~0~40~2.5~1~%1a~2~TAG~"
                                                   "0~MTEXT~10~0~20~0~40~2.5~%2~1~b")
                                        .arg(longest, chunks.join(QLatin1Char('~'))));
    const DxfResult r = ImportAs(QStringLiteral("dxf"), file);
    const QList<TextShape*> texts = Texts(r);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->Text, longest);
    const auto lineOf = [&](qsizetype at) { return int(file.left(at).count('\n')) + 1; };
    const qsizetype second = file.indexOf(longest.toUtf8() + "a");
    const qsizetype third = file.indexOf(longest.toUtf8() + "a", second + 1);
    const QString note = QStringLiteral("Line %1 : the text of %L2 characters is longer than a text may be "
                                        "(%L3); the text was left out");
    const auto noteAt = [&](qsizetype at) {
        return note.arg(lineOf(at)).arg(TextShape::MaxLength + 1).arg(TextShape::MaxLength);
    };
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].text.toStdString(),
        QStringList({ noteAt(second), noteAt(third), noteAt(file.lastIndexOf("\n1\nb\n") + 3) })
            .join(QLatin1Char('\n'))
            .toStdString());
}

TEST_F(DxfTexts, MTextTakesTheExtensionRecordsString)
{
    const QByteArray file = DxfText(
        QStringLiteral("0~SECTION~2~OBJECTS~"
                       "0~DICTIONARY~5~A1~3~ACAD_MTEXT_2008_RT~360~A2~"
                       "0~XRECORD~5~A3~1~From the record~"
                       "0~DICTIONARY~5~A2~3~ACAD_XREC_ROUNDTRIP~360~A3~"
                       "0~ENDSEC~"
                       "0~SECTION~2~ENTITIES~"
                       "0~MTEXT~102~{ACAD_XDICTIONARY~360~A1~102~}~10~0~20~0~40~2~41~20~71~1~72~1~1~Plain~"
                       "0~ENDSEC~0~EOF"));
    // The extension dictionary of the MTEXT names the roundtrip dictionary,
    // whose entry is the record.
    DXFTranslator t;
    const DxfResult r = ImportDxf(file, &t);
    EXPECT_EQ(t.mtextDictionaryEntries.value(QStringLiteral("A1")), QStringLiteral("A2"));
    ASSERT_EQ(Texts(r).size(), 1);
    EXPECT_EQ(Texts(r)[0]->Text, QStringLiteral("Plain")) << "A2 is not a record";

    const DxfResult direct = ImportDxf(QByteArray(file).replace("5\nA3\n", "5\nA2\n"));
    ASSERT_EQ(Texts(direct).size(), 1);
    EXPECT_EQ(Texts(direct)[0]->Text, QStringLiteral("From the record"));
}

TEST_F(DxfTexts, IgnoringTextsKeepsAttributes)
{
    fixture.prefs->DxfIgnoreText = true;
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2~1~T~"
                                                         "0~MTEXT~10~0~20~0~40~2~41~20~71~1~72~1~1~M~"
                                                         "0~ATTRIB~10~0~20~0~40~2~1~A~2~TAG")));
    ASSERT_EQ(Texts(r).size(), 1);
    EXPECT_EQ(Texts(r)[0]->Text, QStringLiteral("A"));
}

TEST_F(DxfTexts, InlineCodes)
{
    QString text = QStringLiteral("\\H2.5;word\\H3x;");
    StripMTextCode(QLatin1Char('H'), text);
    EXPECT_EQ(text, QStringLiteral("word"));
    text = QStringLiteral("\\h1;x\\Hrest");
    StripMTextCode(QLatin1Char('H'), text);
    EXPECT_EQ(text, QStringLiteral("\\h1;x")) << "a code without ';' runs to the end";

    struct Case
    {
        const char* text;
        int alignment;
    } cases[] = {
        { "\\pxqr;\\pxql;Both", 0 },
        { "\\pxqc;x", 1 },
        { "\\pxqr;x", 2 },
        { "\\W0.8; x", 1 },
        { "\\W0.8;x", -1 },
        { "\\W1; x", -1 },
        { "\\pi1.5;x", 1 },
        { "plain", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MTextAlignment(QLatin1String(c.text)), c.alignment) << c.text;

    QString grouped = QStringLiteral("{\\fArial|b1|i0|c0|p34;Hello}");
    QString font;
    bool bold = false, italic = false;
    ParseFontGroups(grouped, font, bold, italic);
    EXPECT_EQ(grouped, QStringLiteral("Hello"));
    EXPECT_EQ(font, QStringLiteral("Arial"));
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic);

    QString twice = QStringLiteral("\\fArial|b0|i1;A\\FTimes|b1|i0;B");
    font.clear();
    ParseFontGroups(twice, font, bold, italic);
    EXPECT_EQ(twice, QStringLiteral("AB"));
    EXPECT_EQ(font, QStringLiteral("Arial"));
    EXPECT_FALSE(bold);
    EXPECT_TRUE(italic);

    QColor colour;
    ParseTextColourCode(QStringLiteral("\\c255;x"), colour);
    EXPECT_EQ(colour, QColor(255, 0, 0));
    ParseTextColourCode(QStringLiteral("\\c16711680;x"), colour);
    EXPECT_EQ(colour, QColor(0, 0, 255));
    float height = 0.0f;
    EXPECT_TRUE(ParseTextHeightCode(QStringLiteral("a\\H4.5;b"), height));
    EXPECT_FLOAT_EQ(height, 4.5f);
    EXPECT_FALSE(ParseTextHeightCode(QStringLiteral("\\H2x;b"), height));
}

} // namespace
