#include "DxfTestSupport.h"

#include "app/DebugLog.h"
#include "formats/dxf/AciPalette.h"
#include "shapes/parametric/EllipseShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

const char* const Line = "0~LINE~8~0~10~100~20~50~11~110~21~50";

// The group codes and values a translator reads from the text, in order.
QList<QPair<int, QByteArray>> Pairs(const QByteArray& text)
{
    DXFTranslator t;
    t.data = text.constData();
    t.size = text.size();
    t.pos = 0;
    QList<QPair<int, QByteArray>> out;
    int code = 0;
    QByteArray value;
    while (t.ReadPair(code, value))
        out.append({ code, value });
    return out;
}

class DxfReader : public ::testing::Test
{
protected:
    DxfImportFixture fixture;
};

TEST_F(DxfReader, LineEndsOfEveryKindReadAlike)
{
    const QString items = QStringLiteral("0~SECTION~  2~ENTITIES~0~TEXT~1~ two words  ~0~ENDSEC");
    const auto lf = Pairs(DxfText(items, "\n"));
    ASSERT_EQ(lf.size(), 5);
    EXPECT_EQ(lf[1].first, 2) << "leading blanks before a code are skipped";
    EXPECT_EQ(lf[4].second, QByteArray("ENDSEC"));
    EXPECT_EQ(lf[3].second, QByteArray("two words")) << "leading blanks go, trailing ones are trimmed";
    EXPECT_EQ(Pairs(DxfText(items, "\r\n")), lf);
    EXPECT_EQ(Pairs(DxfText(items, "\n\r")), lf);

    // Two equal line ends are two lines: CR CR leaves an empty value line.
    DXFTranslator t;
    const QByteArray text("1\r\rX\n");
    t.data = text.constData();
    t.size = text.size();
    QByteArray line;
    EXPECT_TRUE(t.ReadLine(line));
    EXPECT_EQ(line, QByteArray("1\r"));
    EXPECT_TRUE(t.ReadLine(line));
    EXPECT_EQ(line, QByteArray("\r"));
    EXPECT_TRUE(t.ReadLine(line));
    EXPECT_EQ(line, QByteArray("X\n"));
    EXPECT_FALSE(t.ReadLine(line));

    // A value that runs into the end of the data is not used.
    EXPECT_EQ(Pairs(QByteArray("0\nLINE\n10\n5")).size(), 1);
}

TEST_F(DxfReader, SectionsInAnyOrderReadAlike)
{
    const QString header = QStringLiteral("9~$EXTMIN~10~100~20~50");
    const QString tables = QStringLiteral("0~TABLE~2~LAYER~0~LAYER~2~A~62~5~0~ENDTAB");
    const QString entities = QStringLiteral("0~LINE~8~A~10~100~20~50~11~110~21~50");
    const DxfResult usual = ImportDxf(DxfFile(entities, tables, QString(), header));
    const QByteArray reversed = DxfText(QStringLiteral("0~SECTION~2~ENTITIES~%1~0~ENDSEC~"
                                                       "0~SECTION~2~TABLES~%2~0~ENDSEC~"
                                                       "0~SECTION~2~HEADER~%3~0~ENDSEC~0~EOF")
                                            .arg(entities, tables, header));
    const DxfResult other = ImportDxf(reversed);
    ASSERT_EQ(usual.Paths().size(), 1u);
    ASSERT_EQ(other.Paths().size(), 1u);
    EXPECT_EQ(PrimitivePoints(usual.Paths()[0]), PrimitivePoints(other.Paths()[0]));
    EXPECT_EQ(PrimitivePoints(usual.Paths()[0]), (QList<Point2> { { 0, 0 }, { 10, 0 } }));
    DXFTranslator t;
    ImportDxf(reversed, &t);
    ASSERT_EQ(t.layerMap.Entries().size(), 1);
    EXPECT_EQ(t.layerMap.Entries()[0].blue, 255) << "the layer's colour 5";
}

TEST_F(DxfReader, ExtentsShiftTheDrawingUnlessTheyAreNonsense)
{
    struct Case
    {
        const char* header;
        Point2 start;
    } cases[] = {
        { "9~$EXTMIN~10~100~20~50", { 0, 0 } },
        { "9~$EXTMIN~10~100~20~50~9~$EXTMAX~10~2e8~20~60", { 100, 50 } },
        { "9~$EXTMIN~10~100~20~50~9~$EXTMAX~10~90~20~60", { 100, 50 } },
        { "9~$EXTMAX~10~200~20~100", { 100, 50 } },
    };
    for (const Case& c : cases) {
        const DxfResult r
            = ImportDxf(DxfFile(QLatin1String(Line), QString(), QString(), QLatin1String(c.header)));
        ASSERT_EQ(r.Paths().size(), 1u) << c.header;
        EXPECT_EQ(PrimitivePoints(r.Paths()[0]).first(), c.start) << c.header;
    }
}

TEST_F(DxfReader, InsUnitsChooseTheScaleWhenDetectionIsOn)
{
    struct Case
    {
        int insUnits;
        bool detect;
        int preference;
        float scale;
    } cases[] = {
        { 1, true, 0, 25.4f },
        { 2, true, 0, 304.8f },
        { 4, true, 4, 1.0f },
        { 5, true, 0, 10.0f },
        { 6, true, 0, 1000.0f },
        { 7, true, 0, 1000000.0f },
        { 8, true, 0, 0.0254f },
        { 0, true, 4, 25.4f },
        { 3, true, 1, 10.0f },
        { 1, false, 0, 1.0f },
    };
    for (const Case& c : cases) {
        fixture.prefs->DXFAutoDetectUnits = c.detect;
        fixture.prefs->DXFUnits = c.preference;
        DXFTranslator t;
        ImportDxf(DxfFile(QStringLiteral("0~LINE~10~0~20~0~11~1~21~0"), QString(), QString(),
                      QStringLiteral("9~$INSUNITS~70~%1").arg(c.insUnits)),
            &t);
        EXPECT_FLOAT_EQ(t.GetUnitScale(), c.scale) << c.insUnits << " " << c.detect;
    }
}

TEST_F(DxfReader, LayerColoursVisibilityAndEntityColours)
{
    const QString tables = QStringLiteral("0~TABLE~2~LAYER~"
                                          "0~LAYER~2~Off~62~-1~"
                                          "0~LAYER~2~True~62~5~420~16711680~"
                                          "0~LAYER~2~Blue~62~5~"
                                          "0~ENDTAB");
    struct Case
    {
        const char* entity;
        int shapes;
        QColor colour;
    } cases[] = {
        { "0~CIRCLE~8~Off~10~0~20~0~40~1", 0, {} },
        { "0~CIRCLE~8~Off~60~0~10~0~20~0~40~1", 1, { 255, 0, 0 } },
        { "0~CIRCLE~8~True~10~0~20~0~40~1", 1, { 255, 0, 0 } },
        { "0~CIRCLE~8~Blue~62~7~10~0~20~0~40~1", 1, { 0, 0, 0 } },
        { "0~CIRCLE~8~Blue~62~256~10~0~20~0~40~1", 1, { 0, 0, 255 } },
        { "0~CIRCLE~8~Blue~62~16711680~10~0~20~0~40~1", 1, { 255, 0, 0 } },
        // Layer names do not depend on letter case.
        { "0~CIRCLE~8~BLUE~10~0~20~0~40~1", 1, { 0, 0, 255 } },
        { "0~CIRCLE~8~off~10~0~20~0~40~1", 0, {} },
    };
    for (const Case& c : cases) {
        DXFTranslator t;
        // An entity before it in another colour must not lend its colour.
        const DxfResult r = ImportDxf(
            DxfFile(QStringLiteral("0~CIRCLE~62~3~10~50~20~0~40~1~") + QLatin1String(c.entity), tables), &t);
        ASSERT_EQ(r.Leaves().size(), qsizetype(1 + c.shapes)) << c.entity;
        if (!c.shapes) continue;
        ASSERT_EQ(t.layerMap.Entries().size(), 2) << c.entity;
        const ImportLayerEntry& e = t.layerMap.Entries()[1];
        EXPECT_EQ(QColor(e.red, e.green, e.blue), c.colour) << c.entity;
    }
    EXPECT_EQ(AciPalette(0), QColor(0, 0, 0));
    EXPECT_EQ(AciPalette(7), QColor(0, 0, 0));
    EXPECT_EQ(AciPalette(13), QColor(189, 126, 126));
    EXPECT_EQ(AciPalette(250), QColor(51, 51, 51));
}

TEST_F(DxfReader, TablesKeepOnlyUsableLineTypesAndStyles)
{
    DXFTranslator t;
    ImportDxf(DxfFile(QLatin1String(Line),
                  QStringLiteral("0~TABLE~2~LTYPE~"
                                 "0~LTYPE~2~Single~73~1~40~1~49~1~"
                                 "0~LTYPE~2~Zero~73~2~40~0~49~1~49~-1~"
                                 "0~LTYPE~2~dashdot~73~2~40~1~49~0.5~49~-0.5~0~ENDTAB~"
                                 "0~TABLE~2~STYLE~0~STYLE~2~Notes~3~arial.ttf~41~0.8~0~STYLE~3~x~0~ENDTAB")),
        &t);
    EXPECT_EQ(t.lineTypeTable.keys(), QStringList { QStringLiteral("DASHDOT") });
    EXPECT_EQ(t.lineTypeTable.value(QStringLiteral("DASHDOT")).dashes, (QList<float> { 0.5f, -0.5f }));
    ASSERT_EQ(t.styleTable.keys(), QStringList { QStringLiteral("NOTES") });
    EXPECT_FLOAT_EQ(t.styleTable.value(QStringLiteral("NOTES")).widthFactor, 0.8f);
}

TEST_F(DxfReader, FilesWithoutDrawingGiveNull)
{
    const QByteArray binary = QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(200, '\x01');
    struct Case
    {
        const char* label;
        QByteArray text;
    } cases[] = {
        { "binary", binary },
        { "empty", QByteArray() },
        { "no entities section", DxfText(QStringLiteral("0~SECTION~2~HEADER~0~ENDSEC~0~EOF")) },
        { "nothing drawn", DxfFile(QStringLiteral("0~POINT~10~1~20~1")) },
        { "bad code line", DxfText(QStringLiteral("0~SECTION~2~ENTITIES~x~LINE~0~ENDSEC")) },
    };
    for (const Case& c : cases) {
        const DxfResult r = ImportDxf(c.text);
        EXPECT_FALSE(r.shape) << c.label;
        EXPECT_TRUE(r.messages.isEmpty()) << c.label;
    }
}

TEST_F(DxfReader, UnhandledEntitiesAreLogged)
{
    DebugLogEnabled = true;
    LogCapture log;
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~HATCH~10~0~20~0~") + QLatin1String(Line)));
    DebugLogEnabled = false;
    EXPECT_EQ(r.Paths().size(), 1u);
    EXPECT_TRUE(log.Contains(QStringLiteral("Unhandled entity:")));
}

TEST_F(DxfReader, AutoCloseJoinsLinesThatMeet)
{
    fixture.prefs->DXFAutoClose = 0.01f;
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~LINE~10~0~20~0~11~10~21~0~"
                                                         "0~LINE~10~10.005~20~0~11~10~21~10~"
                                                         "0~LINE~10~10~20~10~11~0~21~0~"
                                                         "0~CIRCLE~10~50~20~50~40~1")));
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 1u);
    EXPECT_TRUE(r.Paths()[0]->IsClosed()) << "the triangle's ends met within the tolerance";
    EXPECT_EQ(r.Leaves().size(), 2);
}

// LINEs drawn end to end, as a polyline exported line by line, join into
// one path of every line in order, whichever way the file lists them, in
// CPU time that grows with their number (ten times the lines take some ten
// times the time, not a hundred), and the import asks its progress as it
// joins. Each join used to copy and normalise the whole path made so far:
// 10,000 lines took 54 s with one progress call.
TEST_F(DxfReader, LinesEndToEndJoinIntoOnePathInTimeGrowingWithThem)
{
    fixture.prefs->DXFAutoClose = 0.01f;
    const auto chain = [](int n, bool backwards) {
        QByteArray lines;
        for (int k = 0; k < n; ++k) {
            const int i = backwards ? n - 1 - k : k;
            lines += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i * 0.5) + "\n20\n"
                + QByteArray::number((i % 2) * 0.5) + "\n11\n" + QByteArray::number((i + 1) * 0.5) + "\n21\n"
                + QByteArray::number(((i + 1) % 2) * 0.5) + "\n";
        }
        return "0\nSECTION\n2\nENTITIES\n" + lines + "0\nENDSEC\n0\nEOF\n";
    };
    const auto cpuMs = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (const bool backwards : { false, true }) {
        SCOPED_TRACE(backwards ? "listed backwards" : "listed in order");
        double ms[2] = { 1e30, 1e30 };
        const int sizes[2] = { 1000, 10'000 };
        for (int s = 0; s < 2; ++s) {
            const QByteArray text = chain(sizes[s], backwards);
            // The least of three, as a busy machine stretches some.
            for (int round = 0; round < 3; ++round) {
                const double start = cpuMs();
                const DxfResult r = ImportDxf(text);
                ms[s] = std::min(ms[s], cpuMs() - start);
                ASSERT_EQ(r.Paths().size(), 1u);
                const QList<Point2> points = PrimitivePoints(r.Paths()[0]);
                ASSERT_EQ(points.size(), sizes[s] + 1);
                const Point2 far(float(sizes[s]) * 0.5f, 0);
                EXPECT_EQ(points.first(), backwards ? far : Point2(0, 0));
                EXPECT_EQ(points.last(), backwards ? Point2(0, 0) : far);
            }
        }
        EXPECT_LT(ms[1], 30 * ms[0]) << ms[0] << " ms for " << sizes[0] << " lines, " << ms[1] << " ms for "
                                     << sizes[1];
    }
    // The asks of the reading alone, and with the joining.
    int asks[2] = { 0, 0 };
    for (int join = 0; join < 2; ++join) {
        fixture.prefs->DXFAutoClose = join ? 0.01f : 0.0f;
        DXFTranslator translator;
        translator.setProgressCallback([&](int32_t, int32_t) {
            ++asks[join];
            return true;
        });
        const DxfResult r = ImportDxf(chain(60'000, false), &translator);
        EXPECT_EQ(r.Paths().size(), join ? 1u : 60'000u);
    }
    EXPECT_GE(asks[1], asks[0] + 4) << "asked while it joined";
}

TEST_F(DxfReader, MirrorPreferencesMirrorTheImport)
{
    fixture.prefs->mirrorX = true;
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~LINE~10~1~20~2~11~5~21~2")));
    ASSERT_EQ(r.Paths().size(), 1u);
    EXPECT_EQ(PrimitivePoints(r.Paths()[0]), (QList<Point2> { { -1, 2 }, { -5, 2 } }));
}

} // namespace
