#include "FormatsTestSupport.h"
#include "FuzzHarness.h"

#include "formats/postscript/AITranslator.h"
#include "formats/postscript/EPSTranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr float Pt = 25.4f / 72.0f;

QByteArray ReadFixture(const QString& name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/eps/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ImportResult ImportEps(const QByteArray& bytes)
{
    EPSTranslator eps;
    return ImportWith(eps, bytes);
}

QByteArray Eps(const QByteArray& header, const QByteArray& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n" + header + "%%EndComments\n" + body;
}

class EpsImport : public ::testing::Test
{
protected:
    void SetUp() override { saved = theApp.workArea.viewSize; }
    void TearDown() override { theApp.workArea.viewSize = saved; }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    WorkArea::Size saved;
};

TEST_F(EpsImport, HeaderChecks)
{
    for (const char* text : { "0 0 moveto 10 10 lineto stroke\n", "%PDF-1.4\n", "%%!PS\n", "" }) {
        const ImportResult r = ImportEps(text);
        EXPECT_FALSE(r.shape) << text;
        ASSERT_EQ(r.messages.size(), 1) << text;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Unsupported file type"));
        EXPECT_EQ(r.messages[0].text, QStringLiteral("This file does not appear to be an EPS file"));
    }
    // PostScript without the EPSF line runs the same way.
    for (const char* text :
        { "%!PS-Adobe-3.0\n0 0 moveto 10 10 lineto stroke\n", "%!\n0 0 moveto 10 10 lineto stroke\n",
            "%!PS\r\n%%BoundingBox: 0 0 10 10\r\n0 0 moveto 10 10 lineto stroke\r\n" }) {
        const ImportResult r = ImportEps(text);
        EXPECT_EQ(r.Paths().size(), 1) << text;
        EXPECT_TRUE(r.messages.isEmpty()) << text;
    }
    {
        EPSTranslator eps;
        const QByteArray text = Eps("%%BoundingBox: (atend)\n",
            "0 0 moveto 10 10 lineto stroke\n%%Trailer\n%%BoundingBox: 0 0 10 10\n");
        const ImportResult r = ImportWith(eps, text);
        EXPECT_TRUE(r.group());
        EXPECT_FALSE(eps.HasBoundingBox()) << "the trailer's box is never read";
    }
    {
        EPSTranslator eps;
        const ImportResult r = ImportWith(eps,
            Eps("%%BoundingBox: 1 2 30 40\n%%HiResBoundingBox: 1.5 2.5 29.5 x\n",
                "0 0 moveto 10 10 lineto stroke\n"));
        ASSERT_TRUE(eps.HasBoundingBox());
        EXPECT_EQ(QList<float>(eps.BoundingBox(), eps.BoundingBox() + 4),
            QList<float>({ 1.5f, 2.5f, 29.5f, 0.0f }));
    }
    {
        // A body line ends the header even without "%%EndComments".
        const ImportResult r = ImportEps(
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 moveto 10 10 lineto stroke\n");
        EXPECT_EQ(r.Paths().size(), 1);
    }
    EXPECT_FALSE(ImportEps(Eps("", "0 0 moveto 10 10 lineto\n")).shape) << "nothing painted";
}

TEST_F(EpsImport, PlacementAndMirroring)
{
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    {
        // No box, mirror-Y: y = 72 points lands 25.4 mm below the top.
        prefs->mirrorY = true;
        const ImportResult r = ImportEps(Eps("", "0 72 moveto 10 72 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.y, 400.0f - 25.4f, 1e-3);
        prefs->mirrorY = false;
    }
    {
        // The box's lower corner goes to the origin on both axes.
        const ImportResult r
            = ImportEps(Eps("%%BoundingBox: 100 200 172 272\n", "100 200 moveto 172 272 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        const Rect2 box = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(box.x, 0.0f, 1e-3);
        EXPECT_NEAR(box.y, 0.0f, 1e-3);
        EXPECT_NEAR(box.width, 25.4f, 1e-3);
        EXPECT_NEAR(box.height, 25.4f, 1e-3);
    }
    {
        // Mirrored, the box's far edge goes there, so the drawing still starts
        // at the origin.
        prefs->mirrorX = true;
        const ImportResult r
            = ImportEps(Eps("%%BoundingBox: 100 200 172 272\n", "100 200 moveto 136 272 lineto stroke\n"));
        ASSERT_EQ(r.Paths().size(), 1);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.x, 25.4f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[1].pos.x, 12.7f, 1e-3);
        EXPECT_NEAR(r.Paths()[0]->verts()[0].pos.y, 0.0f, 1e-3);
    }
}

TEST_F(EpsImport, IllustratorMarkersChangeTheReader)
{
    // Illustrator's line operators mean nothing to the EPS interpreter.
    const QByteArray body = "0 0 m\n72 0 L\n72 72 L\ns\n";
    EXPECT_FALSE(ImportEps(Eps("", body)).shape);
    const ImportResult handed = ImportEps(Eps("%AI5_FileFormat 3\n", body));
    ASSERT_EQ(handed.Paths().size(), 1) << "the Illustrator reader took it";
    EXPECT_EQ(handed.Paths()[0]->prims().size(), 3);

    // A marker without a version would send the file back and forth: each
    // reader keeps what was handed to it.
    {
        const QByteArray text = Eps("%AI5_FileFormat x\n", "0 0 m\n72 0 L\nS\n");
        const ImportResult viaEps = ImportEps(text);
        ASSERT_EQ(viaEps.Paths().size(), 1);
        AITranslator ai;
        const ImportResult viaAi = ImportWith(ai, text);
        EXPECT_FALSE(viaAi.shape) << "the EPS reader does not know L";
    }
}

TEST_F(EpsImport, FixturesImportTheirDrawing)
{
    const QJsonObject expected
        = QJsonDocument::fromJson(ReadFixture(QStringLiteral("expected.json"))).object();
    ASSERT_FALSE(expected.isEmpty());
    struct Case
    {
        const char* file;
        int paths;
        // The drawing's lower corner against the header box's, in
        // millimetres, where the file's coordinates give it exactly.
        float x;
        float y;
    };
    // cairo writes 142 points as the page height and a box from (28, 27);
    // ps2ai keeps cairo's coordinates under a box from the origin.
    const Case cases[] = {
        { "cairo.eps", 4, (28.348f - 28.0f) * Pt, (142.0f - 113.387f - 27.0f) * Pt },
        { "dos.eps", 4, (28.348f - 28.0f) * Pt, (142.0f - 113.387f - 27.0f) * Pt },
        { "inkscape.eps", 4, 0.0f, (86.0f - 85.055f) * Pt },
        { "ps2ai.eps", 4, 28.3477f * Pt, 28.6133f * Pt },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.file);
        const ImportResult r = ImportEps(ReadFixture(name));
        ASSERT_TRUE(r.group()) << c.file;
        EXPECT_EQ(r.Paths().size(), c.paths) << c.file;
        const Rect2 box = ExactBounds(r.group());
        // The source drawing is 80 by 30 millimetres.
        EXPECT_NEAR(box.width, 80.0f, 0.01f) << c.file;
        EXPECT_NEAR(box.height, 30.0f, 0.01f) << c.file;
        EXPECT_NEAR(box.x, c.x, 0.01f) << c.file;
        EXPECT_NEAR(box.y, c.y, 0.01f) << c.file;
        // Ghostscript's marks include the hairline strokes and fall on its
        // device's pixel grid.
        const QJsonArray gs = expected.value(name).toArray();
        ASSERT_EQ(gs.size(), 4) << c.file;
        EXPECT_NEAR(box.x, gs[0].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.y, gs[1].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.Right(), gs[2].toDouble(), 0.02) << c.file;
        EXPECT_NEAR(box.Bottom(), gs[3].toDouble(), 0.02) << c.file;
        QSet<QRgb> colours;
        for (Shape* s : r.Leaves())
            if (s->GetLayer()) colours.insert(s->GetLayer()->colour.rgb());
        EXPECT_EQ(colours.size(), 3) << c.file << ": red, blue and green on layers of their own";
    }
}

TEST_F(EpsImport, TypeThreeGlyphsKeepToTheirFont)
{
    // A plotting library's layout: the prolog's one-letter operators live in
    // its own dictionary, and the embedded Type 3 font defines glyphs l and
    // m whose procedures call l and m themselves.
    const ImportResult r = ImportEps(ReadFixture(QStringLiteral("type3-glyphs.eps")));
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 2) << "the white background and the blue line";
    const PathShape* line = r.Paths()[1];
    ASSERT_EQ(line->verts().size(), 4);
    const Point2 expected[] = { { 18, 18 }, { 54, 54 }, { 90, 36 }, { 126, 54 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(line->verts()[i].pos.x, expected[i].x * Pt, 1e-3) << i;
        EXPECT_NEAR(line->verts()[i].pos.y, expected[i].y * Pt, 1e-3) << i;
    }
    ASSERT_TRUE(line->GetLayer());
    EXPECT_EQ(line->GetLayer()->colour.rgb(), QColor(0, 0, 255).rgb());
    const Rect2 background = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(background.width, 144 * Pt, 1e-3);
    EXPECT_NEAR(background.height, 72 * Pt, 1e-3);
}

TEST_F(EpsImport, PostScriptDocumentsGiveTheirFirstPage)
{
    const ImportResult r = ImportEps(ReadFixture(QStringLiteral("two-pages.ps")));
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 1) << "the second page's line is left out";
    const Rect2 box = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(box.x, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.y, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.width, 72 * Pt, 1e-3);
    EXPECT_NEAR(box.height, 144 * Pt, 1e-3);
    EXPECT_TRUE(r.Paths()[0]->IsClosed());
    ASSERT_TRUE(r.Paths()[0]->GetLayer());
    EXPECT_EQ(r.Paths()[0]->GetLayer()->colour.rgb(), QColor(0, 0, 255).rgb());
}

TEST_F(EpsImport, FuzzedFixtures)
{
    FuzzHarness harness(
        [] { return std::make_unique<EPSTranslator>(); }, { QStringLiteral("Unsupported file type") });
    uint32_t seed = 5;
    for (const char* file :
        { "cairo.eps", "inkscape.eps", "ps2ai.eps", "dos.eps", "type3-glyphs.eps", "two-pages.ps" })
        harness.Run(QString::fromLatin1(file), ReadFixture(QString::fromLatin1(file)), seed++);
}

} // namespace
