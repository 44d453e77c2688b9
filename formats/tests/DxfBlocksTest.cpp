#include "DxfTestSupport.h"

#include "formats/registry/ImportBudget.h"

#include <gtest/gtest.h>

namespace {

class DxfBlocks : public ::testing::Test
{
protected:
    DxfImportFixture fixture;
};

QString Block(const char* name, const QString& content, const char* base = "10~0~20~0")
{
    return QStringLiteral("0~BLOCK~2~%1~70~0~%2~%3~0~ENDBLK~")
        .arg(QLatin1String(name), QLatin1String(base), content);
}

TEST_F(DxfBlocks, InsertsPlaceCopiesByScaleRotationAndBase)
{
    const QString blocks = Block("B", QStringLiteral("0~LINE~10~1~20~1~11~2~21~1"), "10~1~20~1");
    const DxfResult r = ImportDxf(
        DxfFile(QStringLiteral("0~INSERT~2~B~10~10~20~0~41~2~42~1~50~90~0~INSERT~2~Missing~10~0~20~0"),
            QString(), blocks));
    ASSERT_EQ(r.Paths().size(), 1u);
    const QList<Point2> ends = PrimitivePoints(r.Paths()[0]);
    ASSERT_EQ(ends.size(), 2);
    EXPECT_NEAR(ends[0].x, 10.0f, 1e-5);
    EXPECT_NEAR(ends[0].y, 0.0f, 1e-5);
    EXPECT_NEAR(ends[1].x, 10.0f, 1e-5);
    EXPECT_NEAR(ends[1].y, 2.0f, 1e-5);
}

TEST_F(DxfBlocks, NestedBlocksResolveWhateverTheirOrder)
{
    // B inserts A, which is defined after it; the copies keep the colours of
    // the shapes inside.
    const QString blocks = Block("B", QStringLiteral("0~CIRCLE~62~1~10~0~20~0~40~1~0~INSERT~2~A~10~5~20~0"))
        + Block("A", QStringLiteral("0~LINE~62~5~10~0~20~0~11~1~21~0"));
    DXFTranslator t;
    const DxfResult r
        = ImportDxf(DxfFile(QStringLiteral("0~INSERT~2~B~10~100~20~0~41~2~42~2~0~INSERT~2~B~10~200~20~0"),
                        QString(), blocks),
            &t);
    ASSERT_EQ(r.Paths().size(), 2u);
    EXPECT_EQ(r.Leaves().size(), 4);
    EXPECT_EQ(PrimitivePoints(r.Paths()[0]), (QList<Point2> { { 110, 0 }, { 112, 0 } }));
    EXPECT_EQ(PrimitivePoints(r.Paths()[1]), (QList<Point2> { { 205, 0 }, { 206, 0 } }));
    ASSERT_EQ(t.layerMap.Entries().size(), 2);
    EXPECT_EQ(t.layerMap.Entries()[1].blue, 255);
    EXPECT_EQ(t.layerMap.Entries()[1].shapes.size(), 4) << "the line, its copy in B and both copies of B";
}

TEST_F(DxfBlocks, CircularReferencesAreReportedAndDropped)
{
    const QString blocks = Block("A", QStringLiteral("0~LINE~10~0~20~0~11~1~21~0~0~INSERT~2~B~10~5~20~0"))
        + Block("B", QStringLiteral("0~LINE~10~0~20~3~11~1~21~3~0~INSERT~2~A~10~5~20~0"));
    LogCapture log;
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~INSERT~2~A~10~0~20~0"), QString(), blocks));
    EXPECT_TRUE(
        log.Contains(QStringLiteral("Not all block insert references could be fixed - possible circular?")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("=> ")).size(), 2);
    ASSERT_EQ(r.Leaves().size(), 1) << "A's own line, no placeholder";
    EXPECT_EQ(PrimitivePoints(r.Paths()[0]), (QList<Point2> { { 0, 0 }, { 1, 0 } }));
}

TEST_F(DxfBlocks, BlocksWithoutShapesAreDiscarded)
{
    const QString blocks = Block("P", QStringLiteral("0~POINT~10~1~20~1"))
        + Block("Q", QStringLiteral("0~INSERT~2~P~10~0~20~0~0~CIRCLE~10~0~20~0~40~1"));
    const DxfResult r = ImportDxf(
        DxfFile(QStringLiteral("0~INSERT~2~P~10~0~20~0~0~INSERT~2~Q~70~3~10~0~20~0"), QString(), blocks));
    ASSERT_EQ(r.Leaves().size(), 1) << "one copy of Q's circle, array counts aside";
    EXPECT_EQ(r.Leaves()[0]->GetType(), ShapeType::Ellipse);
}

// Every copy an insert places holds the points of its block in the
// import's budget: copies that do not fit are left out with a word, and the
// rest of the drawing, its own line among it, still comes in.
TEST_F(DxfBlocks, InsertFloodsKeepWhatFitsAndSaySo)
{
    // Ten inserts per level: L<n> is 10^n copies of a 10,000-vertex polyline.
    auto levels = [](int count) {
        QString polyline = QStringLiteral("0~LWPOLYLINE~90~10000~70~1");
        for (int i = 0; i < 10000; ++i)
            polyline += QStringLiteral("~10~%1~20~%2").arg(i % 100).arg(i / 100);
        QString blocks = Block("L0", polyline);
        for (int level = 1; level <= count; ++level) {
            QString content;
            for (int i = 0; i < 10; ++i)
                content += QStringLiteral("0~INSERT~2~L%1~10~%2~20~0~").arg(level - 1).arg(i * 3);
            content.chop(1);
            blocks += Block(QStringLiteral("L%1").arg(level).toLatin1().constData(), content);
        }
        return blocks;
    };
    const auto entities = [](int top) {
        return QStringLiteral("0~INSERT~2~L%1~10~0~20~0~0~LINE~10~0~20~-5~11~1~21~-5").arg(top);
    };
    // 64 MiB hold some 1.3 million points: L1 and the hundred copies of L2
    // fit, not the ten copies of L2 that L3 places.
    DXFTranslator t;
    int asks = 0;
    ImportBudget budget([&](int32_t, int32_t) {
        ++asks;
        return true;
    });
    budget.SetLimits(qint64(64) << 20, ImportBudget::BaseWork);
    t.setBudget(&budget);
    const DxfResult r = ImportDxf(DxfFile(entities(3), QString(), levels(3)), &t);
    ASSERT_TRUE(r.shape);
    const QList<PathShape*> paths = r.Paths();
    ASSERT_FALSE(paths.isEmpty());
    EXPECT_EQ(PrimitivePoints(paths.last()), (QList<Point2> { { 0, -5 }, { 1, -5 } })) << "the line";
    EXPECT_LE(budget.Held(), budget.MemoryLimit());
    EXPECT_GT(asks, 0) << "the copies asked the progress";
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("block insert(s) were left out")))
        << r.messages[0].text.toStdString();
    EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("64 MiB"))) << r.messages[0].text.toStdString();

    // Within the budget every copy comes in, without a word.
    const DxfResult fine = ImportDxf(DxfFile(entities(2), QString(), levels(2)));
    ASSERT_TRUE(fine.shape);
    EXPECT_EQ(fine.Paths().size(), 101u);
    EXPECT_TRUE(fine.messages.isEmpty());
}

// A chain of blocks, each inserting the next one unit further right, down
// to one holding a line: within the depth a project keeps the line comes
// in placed by every insert; deeper chains are left out with a warning,
// without copying the chain into itself level by level.
TEST_F(DxfBlocks, ChainsOfNestedBlocksImportOrAreLeftOutWithAMessage)
{
    const auto chain = [](int depth) {
        QString blocks;
        for (int k = 0; k + 1 < depth; ++k)
            blocks += Block(QStringLiteral("N%1").arg(k).toLatin1().constData(),
                QStringLiteral("0~INSERT~2~N%1~10~1~20~0").arg(k + 1));
        blocks += Block(QStringLiteral("N%1").arg(depth - 1).toLatin1().constData(),
            QStringLiteral("0~LINE~10~0~20~0~11~1~21~0"));
        return blocks;
    };
    struct Case
    {
        int depth;
        bool imports;
    } cases[] = { { 250, true }, { 1000, false }, { 2000, false }, { 5000, false } };
    for (const Case& c : cases) {
        const DxfResult r = ImportDxf(DxfFile(
            QStringLiteral("0~INSERT~2~N0~10~0~20~0~0~LINE~10~0~20~5~11~1~21~5"), QString(), chain(c.depth)));
        ASSERT_TRUE(r.shape) << c.depth << ": the drawing's own line still comes in";
        if (c.imports) {
            ASSERT_EQ(r.Paths().size(), 2u) << c.depth;
            EXPECT_EQ(PrimitivePoints(r.Paths()[0]),
                (QList<Point2> { { float(c.depth - 1), 0 }, { float(c.depth), 0 } }))
                << c.depth;
            EXPECT_TRUE(r.messages.isEmpty()) << c.depth;
            continue;
        }
        ASSERT_EQ(r.Paths().size(), 1u) << c.depth;
        EXPECT_EQ(PrimitivePoints(r.Paths()[0]), (QList<Point2> { { 0, 5 }, { 1, 5 } })) << c.depth;
        ASSERT_EQ(r.messages.size(), 1) << c.depth;
        EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("1 block insert(s) were left out")))
            << c.depth << ": " << r.messages[0].text.toStdString();
        EXPECT_TRUE(r.messages[0].text.contains(QString::number(DXFTranslator::MaxBlockDepth))) << c.depth;
    }
    // A drawing of nothing but the deep insert gives nothing, and says why.
    const DxfResult only
        = ImportDxf(DxfFile(QStringLiteral("0~INSERT~2~N0~10~0~20~0"), QString(), chain(300)));
    EXPECT_FALSE(only.shape);
    ASSERT_EQ(only.messages.size(), 1);
    EXPECT_TRUE(only.messages[0].text.contains(QStringLiteral("left out")));
}

} // namespace
