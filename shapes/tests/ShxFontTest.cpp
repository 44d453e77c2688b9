#include "ShxTestFont.h"

#include "testsupport/CapturedMessages.h"
#include "testsupport/ProcessBounds.h"

#include "shapes/PathShape.h"
#include "shapes/text/ShxFontLibrary.h"
#include "shapes/text/TextFormat.h"
#include "shapes/text/TextMeasure.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace {

using B = ShxFontBuilder;

TextFormat LoadBasic(const ShxFontBuilder& f)
{
    TextFormat format;
    EXPECT_TRUE(format.Load(f.Shapes()));
    return format;
}

int CountType(const PathShape& p, int type)
{
    int n = 0;
    for (const Prim& pr : p.prims())
        n += pr.type == type;
    return n;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ShxFont, ShapesFileNameGlyphsAndMetrics)
{
    TextFormat f = LoadBasic(B::Basic());
    EXPECT_EQ(f.name, QStringLiteral("TESTFONT"));
    ASSERT_EQ(f.glyphs.size(), 3);
    EXPECT_EQ(f.glyphs[0].length, 4); // the information record is not drawn
    EXPECT_EQ(f.glyphs[1].name, QByteArray("X"));
    EXPECT_EQ(f.glyphs[1].bytes.size(), f.glyphs[1].length);
    EXPECT_FLOAT_EQ(f.above, 8);
    EXPECT_FLOAT_EQ(f.below, 3);
    EXPECT_FLOAT_EQ(f.xWidth, 6);

    ShxFontBuilder noInfo = B::Basic();
    noInfo.withInfo = false;
    TextFormat g = LoadBasic(noInfo);
    EXPECT_TRUE(g.name.isEmpty());
    EXPECT_EQ(g.glyphs[0].name, QByteArray("X"));
}

TEST(ShxFont, RejectsFilesItCannotRead)
{
    const QByteArray good = B::Basic().Shapes();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "short", good.left(20) },
        { "unknown header", QByteArray("AutoCAD-86 shapes 2.0\r\n\x1a") + good.mid(24) },
        { "cut inside the index", good.left(34) },
        { "cut inside a definition", good.left(good.size() - 3) },
        { "unifont count", QByteArray("AutoCAD-86 unifont 1.0\r\n\x1a\xff\xff\x01\x00\x00\x00", 31) },
    };
    for (const Case& c : cases) {
        TextFormat f;
        EXPECT_FALSE(f.Load(c.bytes)) << c.name;
    }
}

// A bigfont may point many codes at one definition: the font holds what its
// file holds, and a call from the shared definition back into it is still a
// call of a glyph into itself.
TEST(ShxFont, BigfontEntriesThatShareADefinitionShareItsBytes)
{
    const QByteArray strokes = QByteArray(1, '\0') + QByteArray(64'000, char(0x10)) + B::Bytes({ 0x14 });
    QList<quint16> codes;
    for (int code = 1; code <= 1000; ++code)
        codes.append(quint16(code));
    const QList<int> of(codes.size(), 0);
    TextFormat shared;
    ASSERT_TRUE(shared.Load(B::Bigfont(codes, of, { strokes })));
    ASSERT_EQ(shared.glyphs.size(), 1000);
    QSet<const char*> held;
    for (const ShxGlyph& g : std::as_const(shared.glyphs)) {
        held.insert(g.bytes.constData());
        EXPECT_EQ(g.length, 64'001);
    }
    EXPECT_EQ(held.size(), 1) << "the glyphs hold copies of their definition";
    std::unique_ptr<PathShape> x(shared.RenderText(QStringLiteral("X")));
    EXPECT_EQ(x->prims().size(), 64'001);

    // Each named, the split is shared as well.
    TextFormat named;
    ASSERT_TRUE(named.Load(B::Bigfont({ 'X', 'Y' }, { 0, 0 }, { "glyph" + strokes })));
    EXPECT_EQ(named.glyphs[1].name, QByteArray("glyph"));
    EXPECT_EQ(named.glyphs[1].bytes.constData(), named.glyphs[0].bytes.constData());

    // Codes 1 and 2 share a definition that calls code 2.
    TextFormat looping;
    QString problem;
    EXPECT_FALSE(looping.Load(
        B::Bigfont({ 1, 2, 'X' }, { 0, 0, 1 }, { B::Bytes({ 0, 7, 2, 0x10 }), B::Bytes({ 0, 0x14 }) }),
        &problem));
    EXPECT_TRUE(problem.contains(QLatin1String("calls itself"))) << problem.toStdString();
}

namespace {

// A bigfont whose first glyphs are own (code and definition, one after
// another), the rest entries (code, offset, length) into region, which
// follows them: entries may point into one another's definitions.
QByteArray OverlappingBigfont(const QList<std::pair<quint16, QByteArray>>& own, const QByteArray& region,
    const QList<std::tuple<quint16, int, int>>& entries)
{
    QByteArray out("AutoCAD-86 bigfont 1.0\r\n\x1a", 25);
    const qsizetype count = own.size() + entries.size();
    B::Put16(out, quint16(count));
    B::Put16(out, quint16(count));
    B::Put16(out, 0);
    quint32 at = quint32(out.size() + 8 * count);
    QByteArray definitions;
    const auto entry = [&](quint16 code, qsizetype length, quint32 offset) {
        B::Put16(out, code);
        B::Put16(out, quint16(length));
        char b[4];
        qToLittleEndian(offset, b);
        out.append(b, 4);
    };
    for (const auto& [code, definition] : own) {
        entry(code, definition.size(), at + quint32(definitions.size()));
        definitions += definition;
    }
    const quint32 regionAt = at + quint32(definitions.size());
    for (const auto& [code, offset, length] : entries)
        entry(code, length, regionAt + quint32(offset));
    return out + definitions + region;
}

// The same glyphs, each definition a copy of its own.
QByteArray SpreadBigfont(QList<std::pair<quint16, QByteArray>> own, const QByteArray& region,
    const QList<std::tuple<quint16, int, int>>& entries)
{
    for (const auto& [code, offset, length] : entries)
        own.append({ code, region.mid(offset, length) });
    return OverlappingBigfont(own, QByteArray(), {});
}

// Entries 256 and on, entry i starting at byte i * step of the region, each
// length bytes long give or take a few (so that no two end alike).
QList<std::tuple<quint16, int, int>> Staggered(int count, int step, int length)
{
    QList<std::tuple<quint16, int, int>> entries;
    for (int i = 0; i < count; ++i)
        entries.append({ quint16(256 + i), i * step, length - i % 7 });
    return entries;
}

double LoadMs(const QByteArray& file)
{
    double quickest = 0;
    for (int k = 0; k < 3; ++k) {
        TextFormat format;
        const double start = ProcessBounds::CpuMs();
        EXPECT_TRUE(format.Load(file));
        const double ms = ProcessBounds::CpuMs() - start;
        quickest = k == 0 ? ms : std::min(quickest, ms);
    }
    return quickest;
}

} // namespace

// A bigfont's entries may start inside one another's definitions (entry i
// of 65,535 at byte i): the font holds its file once, its glyphs views of
// it, and its load takes time that grows with the file, not with the
// definitions' bytes together: ten times the entries, each ten times as
// long, take some ten times as long, not a hundred.
TEST(ShxFont, BigfontEntriesThatOverlapHoldTheFileOnce)
{
    const auto font = [](int n) {
        const QByteArray region = QByteArray("\x14\x1c").repeated(n);
        QList<std::tuple<quint16, int, int>> entries;
        for (int i = 0; i < n; ++i)
            entries.append({ quint16(i + 1), i, n });
        return OverlappingBigfont({}, region, entries);
    };
    const QByteArray file = font(20'000);
    TextFormat format;
    ASSERT_TRUE(format.Load(file));
    ASSERT_EQ(format.glyphs.size(), 20'000);
    const char* begin = file.constData();
    const char* end = begin + file.size();
    for (const ShxGlyph& g : std::as_const(format.glyphs)) {
        EXPECT_TRUE(g.bytes.constData() >= begin && g.bytes.constData() + g.bytes.size() <= end)
            << "glyph " << g.code << " holds a copy of its definition";
        if (::testing::Test::HasFailure()) break;
    }
    // "X" strokes up and back 20,000 times from its byte on.
    std::unique_ptr<PathShape> x(format.RenderText(QStringLiteral("X")));
    EXPECT_EQ(x->prims().size(), 20'000);
    EXPECT_GT(format.above, 0);

    const double small = std::max(LoadMs(font(2'000)), 0.5);
    const double large = LoadMs(font(20'000));
    EXPECT_LT(large / small, 30.0) << small << " ms, then " << large << " ms";
}

// Overlapping definitions are checked as the same definitions each of its
// own would be: calls that run too much, nest too deep or call back into
// themselves refuse the font, calls voided by 14 or inside pairs do not.
TEST(ShxFont, OverlappingDefinitionsAreCheckedAsSeparateOnes)
{
    // Glyph 0, which only a call reaches, calls itself; 'A' runs 3,000
    // bytes; 'a' + k calls 'a' + k + 1, 'a' itself as deep as the bound, so
    // that a call to it nests one deeper.
    QList<std::pair<quint16, QByteArray>> own {
        { 0, B::Bytes({ 0, 7, 0 }) },
        { 'A', "A" + QByteArray(1, '\0') + QByteArray(3'000, char(0x14)) },
        { 'X', B::Bytes({ 0, 0x14, 0x14 }) },
    };
    for (int k = 0; k <= TextFormat::MaxSubshapeDepth; ++k)
        own.append({ quint16('a' + k),
            QByteArray(1, '\0')
                + (k < TextFormat::MaxSubshapeDepth ? B::Bytes({ 7, 'a' + k + 1 }) : B::Bytes({ 0x14 })) });
    struct Case
    {
        const char* name;
        QByteArray pattern;
        const char* problem; // empty: the font loads
    };
    const Case cases[] = {
        { "strokes", B::Bytes({ 0x14, 0x1c, 0x10 }), "" },
        { "a call to A in every 100 bytes", B::Bytes({ 7, 'A' }) + QByteArray(98, char(0x14)), "" },
        { "a call to A in every 8 bytes", B::Bytes({ 0x14, 7, 'A', 0x1c, 0x10, 0x12, 0x14, 0x1c }),
            "more than 65536 bytes" },
        { "calls to A voided", B::Bytes({ 14, 7, 'A', 0x1c, 0x10, 0x12, 0x14 }), "" },
        { "calls to A inside pairs", B::Bytes({ 9, 7, 'A', 7, 'A', 0, 0, 0x14 }), "" },
        { "a call to the chain", B::Bytes({ 0x14, 7, 'a', 0x1c, 0x10 }), "more than 16 deep" },
        { "a call to glyph 0", B::Bytes({ 0x14, 7, 0, 0x1c, 0x10 }), "calls itself" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray region = c.pattern.repeated(4'000 / c.pattern.size() + 2);
        const auto entries = Staggered(300, 1, 1'000);
        TextFormat overlapping, spread;
        QString overlappingProblem, spreadProblem;
        const bool loaded = overlapping.Load(OverlappingBigfont(own, region, entries), &overlappingProblem);
        EXPECT_EQ(loaded, *c.problem == 0) << overlappingProblem.toStdString();
        EXPECT_TRUE(overlappingProblem.contains(QLatin1String(c.problem)))
            << overlappingProblem.toStdString();
        EXPECT_EQ(spread.Load(SpreadBigfont(own, region, entries), &spreadProblem), loaded);
        EXPECT_EQ(overlappingProblem.toStdString(), spreadProblem.toStdString());
    }
}

TEST(ShxFont, UnifontReadsItsLatinName)
{
    ShxFontBuilder f = B::Basic();
    f.fontName = "Uni\xe9";
    TextFormat format;
    ASSERT_TRUE(format.Load(f.Unifont()));
    EXPECT_EQ(format.name, QString::fromLatin1("Uni\xe9"));
    EXPECT_FLOAT_EQ(format.above, 8);
    EXPECT_EQ(format.glyphs[0].length, 6);
}

TEST(ShxFont, ArcsSkipsAndVectorsOfAGlyph)
{
    ShxFontBuilder f = B::Basic();
    // A full circle of radius 2 (octant arc, octants byte 0), a skipped move, then a
    // quarter arc from octant 1 over two octants (fractional arc, no offsets),
    // then a vector of length 1 to the right.
    f.glyphs.append({ 'A', "A", B::Bytes({ 10, 2, 0x00, 14, 8, 5, 5, 11, 0, 0, 0, 2, 0x12, 0x10, 0 }) });
    TextFormat format = LoadBasic(f);
    std::unique_ptr<PathShape> p(format.RenderText(QStringLiteral("A")));
    EXPECT_EQ(CountType(*p, Prim::Bezier), 5);
    EXPECT_EQ(CountType(*p, Prim::Line), 1);
    // The circle runs round (-2, 0) from the pen and back.
    const QList<Vert>& V = p->verts();
    EXPECT_EQ(V[0].pos, Point2(0, 0));
    EXPECT_NEAR(V[p->prims()[1].p1].pos.x, -4, 1e-4);
    // After the skipped move the fractional arc starts where the circle ended.
    const Prim& quarter = p->prims()[4];
    EXPECT_NEAR(V[quarter.p0].pos.x, 0, 1e-4);
    EXPECT_NEAR(V[quarter.p0].pos.y, 0, 1e-4);
    const Point2 centre = Point2(0, 0) - Point2(std::cos(0.7853982f), std::sin(0.7853982f)) * 2;
    const Point2 end = centre + Point2(std::cos(2.3561945f), std::sin(2.3561945f)) * 2;
    EXPECT_NEAR(V[quarter.p1].pos.x, end.x, 1e-4);
    EXPECT_NEAR(V[quarter.p1].pos.y, end.y, 1e-4);
    const Prim& line = p->prims()[5];
    EXPECT_NEAR(V[line.p1].pos.x - V[line.p0].pos.x, 1, 1e-4);
}

TEST(ShxFont, VectorScaleLastsForTheString)
{
    ShxFontBuilder f = B::Basic();
    f.glyphs.append({ 'B', "B", B::Bytes({ 4, 2, 0x10, 0 }) });
    TextFormat format = LoadBasic(f);
    std::unique_ptr<PathShape> two(format.RenderText(QStringLiteral("BB")));
    ASSERT_EQ(two->prims().size(), 2);
    const QList<Vert>& V = two->verts();
    EXPECT_FLOAT_EQ(V[two->prims()[0].p1].pos.x - V[two->prims()[0].p0].pos.x, 2);
    EXPECT_FLOAT_EQ(V[two->prims()[1].p1].pos.x - V[two->prims()[1].p0].pos.x, 4);
    std::unique_ptr<PathShape> again(format.RenderText(QStringLiteral("B")));
    EXPECT_FLOAT_EQ(again->verts()[again->prims()[0].p1].pos.x, 2);
}

// Subshape calls are bounded by what they run, not only by their depth: a
// glyph that calls itself (even once), glyphs calling each other, a chain
// past the depth bound and a fan-out that would run past the byte bound
// refuse the font at once, before its metrics draw "X" (the 76-byte font
// whose "X" called itself ten times held up the start for minutes, 10^16
// glyphs deep). Parts called often and nested a few levels, as real fonts
// compose accents and radicals, load and draw every call.
TEST(ShxFont, SubshapeCallsAreBoundedByWhatTheyRun)
{
    // Glyph 'A' + k calls glyph 'A' + k + 1 `fan` times; the last draws a
    // stroke.
    const auto chain = [](int levels, int fan) {
        ShxFontBuilder f = B::Basic();
        for (int k = 0; k < levels; ++k) {
            QByteArray bytes;
            for (int c = 0; c < fan; ++c)
                bytes += B::Bytes({ 7, 'A' + k + 1 });
            f.glyphs.append({ quint16('A' + k), QByteArray(1, char('A' + k)), bytes + B::Bytes({ 0 }) });
        }
        f.glyphs.append({ quint16('A' + levels), "leaf", B::Bytes({ 0x10, 0 }) });
        return f;
    };
    struct Case
    {
        const char* name;
        ShxFontBuilder font;
        const char* problem; // empty: the font loads
        int strokes = 0; // of the string "A" when it loads
    };
    ShxFontBuilder self = B::Basic();
    self.glyphs.append({ 'C', "C", B::Bytes({ 7, 'C', 0x10, 0 }) });
    ShxFontBuilder pair = B::Basic();
    pair.glyphs.append({ 'D', "D", B::Bytes({ 7, 'E', 0x10, 0 }) });
    pair.glyphs.append({ 'E', "E", B::Bytes({ 7, 'D', 0x10, 0 }) });
    ShxFontBuilder selfX;
    selfX.fontName = "fanfont";
    selfX.glyphs.append({ 'X', "X",
        B::Bytes({ 1, 0x14, 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X', 7, 'X',
            0 }) });
    ShxFontBuilder skipped = B::Basic();
    skipped.glyphs.append({ 'A', "A", B::Bytes({ 14, 7, 'A', 0x10, 0 }) });
    const Case cases[] = {
        { "a glyph calling itself", self, "calls itself" },
        { "two glyphs calling each other", pair, "calls itself" },
        { "X calling itself ten times", selfX, "calls itself" },
        { "a chain one past the depth bound", chain(TextFormat::MaxSubshapeDepth + 1, 1),
            "more than 16 deep" },
        { "ten calls a level, six levels", chain(6, 10), "more than 65536 bytes" },
        { "a chain as deep as the bound", chain(TextFormat::MaxSubshapeDepth, 1), "", 1 },
        { "four calls a level, five levels", chain(5, 4), "", 1024 },
        { "a call meant for vertical text only", skipped, "", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedMessages log;
        TextFormat format;
        QString problem;
        const bool loaded = format.Load(c.font.Shapes(), &problem);
        EXPECT_EQ(loaded, *c.problem == 0) << problem.toStdString();
        if (!loaded) {
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
            EXPECT_TRUE(log.Contains(problem)) << "the log says why";
            EXPECT_TRUE(format.glyphs.isEmpty());
            continue;
        }
        std::unique_ptr<PathShape> drawn(format.RenderText(QStringLiteral("A")));
        EXPECT_EQ(drawn->prims().size(), c.strokes);
    }
}

// A vector scale multiplied past a float's range moves and draws nothing:
// the strokes before it stay, none ends at an infinity.
TEST(ShxFont, AVectorScalePastAFloatDrawsNothingMore)
{
    ShxFontBuilder f = B::Basic();
    QByteArray bytes = B::Bytes({ 0x10 });
    for (int k = 0; k < 20; ++k)
        bytes += B::Bytes({ 4, 255 });
    bytes += B::Bytes({ 0x10, 8, 1, 1, 10, 1, 0x00, 12, 1, 1, 10, 0 });
    f.glyphs.append({ 'S', "S", bytes });
    TextFormat format = LoadBasic(f);
    std::unique_ptr<PathShape> drawn(format.RenderText(QStringLiteral("S")));
    ASSERT_EQ(drawn->prims().size(), 1);
    for (const Vert& v : drawn->verts())
        EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
}

TEST(ShxFont, MissingGlyphsLeaveNoGapAndSpacingFollowsGlyphs)
{
    TextFormat format = LoadBasic(B::Basic());
    EXPECT_FLOAT_EQ(format.TextWidth(QStringLiteral("X")), 8);
    EXPECT_FLOAT_EQ(format.TextWidth(QStringLiteral("X?X")), 16);
    format.setLetterSpacing(10);
    EXPECT_FLOAT_EQ(format.TextWidth(QStringLiteral("X?X")), 36);
    EXPECT_FLOAT_EQ(format.CharAdvance('X'), 8);
    EXPECT_FLOAT_EQ(format.CharAdvance('?'), 0);
    std::unique_ptr<PathShape> p(format.RenderText(QStringLiteral("X?X")));
    float maxX = 0;
    for (const Vert& v : p->verts())
        maxX = std::max(maxX, v.pos.x);
    EXPECT_FLOAT_EQ(maxX, 8 + 10 + 6);
}

TEST(ShxFont, ItalicShearsAndPixelSizeScales)
{
    TextFormat format = LoadBasic(B::Basic());
    format.setPixelSize(0); // ignored
    EXPECT_EQ(format.pixelSize, 100);
    EXPECT_FLOAT_EQ(format.scale, 1);
    format.setPixelSize(16);
    EXPECT_FLOAT_EQ(format.scale, 2);
    format.setItalic(true);
    std::unique_ptr<PathShape> p(format.RenderText(QStringLiteral("X")));
    // The top of the first stroke, (6, 8) in font units.
    EXPECT_EQ(p->verts()[1].pos, Point2(12 + 0.3f * 8, 16)); // the slant reads font units
}

TEST(ShxMeasure, MetricsScaleToThePixelSize)
{
    KXFont font;
    font.flags = KXFont::Shx;
    font.format = LoadBasic(B::Basic());
    font.setPixelSize(100);
    font.setBold(true); // no effect on strokes
    const TextMeasure m(font);
    const TextMeasureF mf(font);
    EXPECT_EQ(m.capHeight(), 100);
    EXPECT_EQ(m.ascent(), 100);
    EXPECT_EQ(m.descent(), 38); // 37.5 rounds away from zero
    EXPECT_EQ(m.height(), 138);
    EXPECT_EQ(m.strikeOutPos(), 50);
    EXPECT_NEAR(mf.lineSpacing(), 151.25, 1e-3);
    EXPECT_EQ(m.textWidth(QStringLiteral("XX")), 200);
    EXPECT_EQ(m.textWidth(QStringLiteral("XX"), 1), 100);
    double left = -1;
    EXPECT_DOUBLE_EQ(mf.tightWidthAndLeft(QStringLiteral("X"), left), 100);
    EXPECT_EQ(left, 0);
    // Measuring never changes the font.
    EXPECT_EQ(mf.textWidth(QStringLiteral("X")), mf.textWidth(QStringLiteral("X")));
    font.setLetterSpacing(QFont::PercentageSpacing, 10);
    EXPECT_FLOAT_EQ(font.format.letterSpacing, 10);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
}

TEST(ShxLibrary, ScansSubfoldersInPathOrderAndKeepsTheLatestKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    const QByteArray font = B::Basic().Shapes();
    ShxFontBuilder noX;
    noX.glyphs.append({ 'j', "j", B::Bytes({ 0x84, 0 }) });
    WriteFile(dir.filePath(QStringLiteral("b.shx")), font);
    WriteFile(dir.filePath(QStringLiteral("sub/a.SHX")), font);
    WriteFile(dir.filePath(QStringLiteral("sub/b.shx")), font);
    WriteFile(dir.filePath(QStringLiteral("broken.shx")), font.left(40));
    WriteFile(dir.filePath(QStringLiteral("nox.shx")), noX.Shapes());
    ShxFontBuilder fan = B::Basic();
    fan.glyphs.append({ 'F', "F", B::Bytes({ 7, 'F', 7, 'F', 0x10, 0 }) });
    WriteFile(dir.filePath(QStringLiteral("fan.shx")), fan.Shapes());
    WriteFile(dir.filePath(QStringLiteral("notes.txt")), font);

    ShxFontLibrary lib;
    CapturedMessages log;
    lib.ScanFolders({ dir.path() });
    ASSERT_EQ(lib.entries.size(), 3);
    EXPECT_TRUE(log.Contains(QStringLiteral("SHX font %1 left out: glyph 70 (\"F\") calls itself")
                                 .arg(dir.filePath(QStringLiteral("fan.shx")))))
        << log.Text().toStdString();
    // Every font left out has its word, those that cannot be read and those
    // without a height too.
    EXPECT_TRUE(log.Contains(QStringLiteral("SHX font %1 left out: it is no SHX font this program can read")
                                 .arg(dir.filePath(QStringLiteral("broken.shx")))))
        << log.Text().toStdString();
    EXPECT_TRUE(
        log.Contains(QStringLiteral("SHX font %1 left out: its \"X\" draws nothing, so it has no height")
                         .arg(dir.filePath(QStringLiteral("nox.shx")))))
        << log.Text().toStdString();
    EXPECT_TRUE(lib.entries[0]->path.endsWith(QStringLiteral("/b.shx")));
    EXPECT_TRUE(lib.entries[1]->path.endsWith(QStringLiteral("sub/a.SHX")));
    EXPECT_EQ(lib.byKey.size(), 2);
    EXPECT_EQ(lib.Find(QStringLiteral("b")), lib.entries[2]);
    EXPECT_EQ(lib.entries[0]->displayName, QStringLiteral("TESTFONT"));
    EXPECT_FLOAT_EQ(lib.entries[0]->nominalHeight, 11);
    EXPECT_FALSE(lib.LoadFile(dir.filePath(QStringLiteral("missing.shx"))));

    lib.Clear();
    EXPECT_TRUE(lib.entries.isEmpty());
    EXPECT_TRUE(lib.byKey.isEmpty());
    lib.Clear(); // clearing an empty library is fine
    EXPECT_TRUE(lib.LoadFile(dir.filePath(QStringLiteral("b.shx"))));
    EXPECT_EQ(lib.entries.size(), 1);
}
