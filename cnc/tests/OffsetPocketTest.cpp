/*
 * Generates pocket-family operations (pocket, rest pocket, surfacing, face) from small shapes and
 * checks the toolpaths and warnings that come out. The helpers below boil an OP_INFO down to ring
 * radii, a turning sum or a list of region and level pairs, so that a test can compare order and
 * geometry without naming single moves. Most tests go through the fixture's Run, which makes the
 * info and hands it to the builder; tests that need the rest-pocket flag call GeneratePocketOp
 * themselves. The builder lives as long as one test, so its current point, progress and project
 * setup carry over from one run to the next within that test. The last test takes the longer way
 * through a whole build with linked operations.
 */
#include "PocketRegionCheck.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/ClearedArea.h"
#include "shapes/bitmap/BitmapShape.h"

#include "CutBuildTestSupport.h"

#include <QSet>

#include <algorithm>

namespace {

double Radius(const ToolpathVert& v, float cx, float cy)
{
    return std::hypot(double(v.x) - cx, double(v.y) - cy);
}

// The distinct distances of the cutting moves' ends from the centre at one
// level, in cutting order, each within 0.05 of the last folded.
QList<double> RingRadii(const OP_INFO& info, float z, float cx, float cy, float feed)
{
    // Reads the vertices rather than the moves, so a toolpath's first vertex counts too when its
    // level and feed match.
    QList<double> out;
    for (const Toolpath& t : info.toolpaths)
        for (const ToolpathVert& v : t.verts) {
            // Level and feed are compared exactly. Half the feed is let in as well, so with a feed
            // of 10 a ring cut at 5 still counts, while vertices with other feeds are passed over.
            if (v.z != z || (v.feed != feed && v.feed != feed * 0.5f)) continue;
            const double r = Radius(v, cx, cy);
            // The comparison is with the last radius kept, not with the last vertex: after 8.50 a
            // vertex at 8.53 is folded, but 8.56 is kept, being 0.06 away. A radius that comes
            // back later is listed again, which is what lets the callers check the order.
            if (out.isEmpty() || std::fabs(out.last() - r) > 0.05) out.append(r);
        }
    return out;
}

// Sum of the cross products of the level's cutting moves about a centre:
// positive when they run counter-clockwise.
double Turning(const OP_INFO& info, float z, float cx, float cy)
{
    // Each term is twice the signed area of the triangle from the centre to the move's ends; from
    // (1, 0) to (0, 1) it is +1. A full lap at radius r therefore adds close to 2 * pi * r * r,
    // about 454 at 8.5. Moves that change level are left out.
    double sum = 0;
    for (const Move& m : CuttingMoves(info))
        if (m.from.z == z && m.to.z == z)
            sum += (double(m.from.x) - cx) * (double(m.to.y) - cy)
                - (double(m.from.y) - cy) * (double(m.to.x) - cx);
    return sum;
}

// Which of the shapes (by x range) and which level each cutting feed move
// belongs to, in cutting order, repeats folded.
QList<QPair<int, float>> RegionLevels(const OP_INFO& info, float splitX, float feed)
{
    QList<QPair<int, float>> out;
    for (const Move& m : CuttingMoves(info)) {
        // Ramps and plunges change z, and links may run at another feed; neither may start a new
        // entry in the list.
        if (m.to.feed != feed || m.from.z != m.to.z) continue;
        // The end of the move decides the side, and an x equal to splitX counts as the right-hand
        // shape, 1.
        const QPair<int, float> key(m.to.x < splitX ? 0 : 1, m.to.z);
        if (out.isEmpty() || out.last() != key) out.append(key);
    }
    return out;
}

// GoogleTest makes a new fixture object for each test, so nothing the builder holds leaks from one
// test into another. Several runs inside one test do share it.
class OffsetPocket : public ::testing::Test
{
protected:
    // The info is made with the address of op. Callers declare op before the info they get back,
    // so the info is destroyed first.
    std::shared_ptr<OP_INFO> Run(Cut_Pocket& op, const QList<Shape*>& shapes)
    {
        auto info = MakePocketInfo(&op, shapes);
        // The second argument is the rest-pocket flag, which Run leaves off.
        builder.GeneratePocketOp(info, false, nullptr);
        return info;
    }

    CutBuilder builder;
};

} // namespace

TEST_F(OffsetPocket, CircularPocketCutsRingsAStepoverApartInnermostFirst)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    // Depths count downwards as positive numbers, while z is negative: a final depth of 1 is cut
    // at z = -1, the level read below.
    op->finalDepth = 1.0f;
    auto info = Run(*op, { MakeRing(0, 0, 10) });
    ASSERT_FALSE(info->toolpaths.isEmpty());
    const QList<double> radii = RingRadii(*info, -1.0f, 0, 0, 10.0f);
    // The tool centre runs 1.5 inside the wall, then every 1.2 further in,
    // the smallest ring first.
    ASSERT_GE(radii.size(), 6) << radii.size();
    for (qsizetype i = 1; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i] - radii[i - 1], 1.2, 0.05) << i;
    // The ring radius of 10 less the tool radius of 1.5 gives 8.5. The clearance guard also takes
    // a little off, which the tolerance absorbs.
    EXPECT_NEAR(radii.last(), 8.5, 0.05);
    // Six steps in from the wall give 8.5 - 6 * 1.2 = 1.3, and the guard brings that just below
    // 1.3. The bound thus asks for at least that seventh ring, from where a radius of 1.5 reaches
    // the centre.
    EXPECT_LT(radii.first(), 1.3);
    EXPECT_TRUE(op->messages.warnings.isEmpty()) << op->messages.warnings.join("|").toStdString();
}

TEST_F(OffsetPocket, ConventionalRunsEveryRingTheOtherWayRound)
{
    // Indexed by cutDirection: 0 is climb and 1 is conventional.
    double turning[2] = {};
    for (int direction : { 0, 1 }) {
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
        op->cutDirection = direction;
        auto info = Run(*op, { MakeRing(0, 0, 10) });
        // The final depth is left at the helper's value here, and z = -2 is one of the levels it
        // reaches.
        turning[direction] = Turning(*info, -2.0f, 0, 0);
    }
    EXPECT_GT(turning[0], 100.0) << "climb inside a pocket runs counter-clockwise";
    // The two sums need to be opposite within 5 percent, not mirror images to the last digit,
    // since links between the rings add to them too.
    EXPECT_NEAR(turning[1], -turning[0], std::fabs(turning[0]) * 0.05);
}

TEST_F(OffsetPocket, InitialFeedScaleSlowsTheRingCutIntoSolidMaterial)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    op->finalDepth = 1.0f;
    op->useInitialFeedScale = true;
    // The scale is a percentage: 50 percent of the feed of 10 is 5, the value that sorts the moves
    // below into slow and fast.
    op->initialFeedScale = 50.0f;
    auto info = Run(*op, { MakeRing(0, 0, 10) });
    QList<double> slow, fast;
    for (const Move& m : CuttingMoves(*info)) {
        if (m.from.z != -1.0f || m.to.z != -1.0f) continue;
        (m.to.feed == 5.0f ? slow : fast).append(Radius(m.to, 0, 0));
    }
    // Both lists must hold something before max_element and min_element are dereferenced, since on
    // an empty list these return the end iterator. ASSERT leaves the test at this point, where
    // EXPECT would go on.
    ASSERT_FALSE(slow.isEmpty());
    ASSERT_FALSE(fast.isEmpty());
    EXPECT_LT(*std::max_element(slow.begin(), slow.end()), 1.3) << "only the innermost ring";
    // The bound lies below the innermost ring at about 1.3, so a full-speed move may end on that
    // ring, but not nearer the centre than 0.9.
    EXPECT_GT(*std::min_element(fast.begin(), fast.end()), 0.9);
}

TEST_F(OffsetPocket, LevelsStepByThePassDepthDownToTheFinalDepth)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    op->passDepth = 2.0f;
    op->finalDepth = 5.0f;
    auto info = Run(*op, { MakeRing(0, 0, 10) });
    // Two full passes reach -2 and -4; a third would reach -6, so it is cut short at the final
    // depth of 5. The list is also in cutting order, from the top down.
    EXPECT_EQ(CutLevels(*info, 10.0f), (QList<float> { -2, -4, -5 }));
}

TEST_F(OffsetPocket, StepoverWiderThanTheRadiusAddsTracesAlongTheAxis)
{
    // The tool-centre region is 40 by 11.6: rings at 0, 2 and 4 stop 1.8
    // short of the axis, more than the 1.5 radius clears.
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 2.0f);
    op->finalDepth = 1.0f;
    auto info = Run(*op, { MakeRectangle(0, 0, 43, 14.6f) });
    double worst = 0;
    // The samples lie on the long axis, y = 7.3, which is half of 14.6. They keep 10 away from
    // both short sides, where the rings close round the axis and would hide a gap in the middle.
    for (float x = 10; x <= 33; x += 1.0f) {
        // The large start value stays if no move lies on the level, so an empty result fails the
        // check instead of passing it.
        double nearest = 1e9;
        for (const Move& m : CuttingMoves(*info)) {
            if (m.from.z != -1.0f || m.to.z != -1.0f) continue;
            const double dx = double(m.to.x) - m.from.x, dy = double(m.to.y) - m.from.y;
            const double len2 = dx * dx + dy * dy;
            // The projection of the sample on the move, clamped to the segment: 0 is its start and
            // 1 its end. A move of no length would divide by zero, so its start point is used.
            const double t
                = len2 > 0 ? std::clamp(((x - m.from.x) * dx + (7.3 - m.from.y) * dy) / len2, 0.0, 1.0) : 0;
            nearest = std::min(nearest, std::hypot(m.from.x + t * dx - x, m.from.y + t * dy - 7.3));
        }
        // The worst sample decides. The innermost ring runs 1.5 + 4 = 5.5 inside the wall, so
        // without the added trace this would be 7.3 - 5.5 = 1.8 and fail against 1.5.
        worst = std::max(worst, nearest);
    }
    EXPECT_LT(worst, 1.5) << "every point of the axis is within the tool's reach";
}

// A house whose roof peak is an obtuse convex corner (157 degrees at a peak
// height of 24.5). The rings round the peak came from a medial axis whose
// branch into the peak had been pruned away, so they cut across below it and
// left up to 0.45 mm more than the stepover; flatter and steeper roofs were fine.
TEST_F(OffsetPocket, RingsReachIntoObtuseConvexCorners)
{
    // The walls stay 20 high and the peak moves up from 23 to 30, so the roof rises by 3 to 10
    // over a half width of 20. The angle at the peak gets sharper with each step.
    for (const float peak : { 23.0f, 24.0f, 24.5f, 25.0f, 30.0f }) {
        SCOPED_TRACE(testing::Message() << "peak " << peak);
        auto op = MakePocketOp<Cut_Pocket>(1.0f, 0.2f);
        op->finalDepth = 1.0f;
        op->outlinePass = 0;
        pocketcheck::Layout house;
        house.outline.pts = { Point2(0, 0), Point2(40, 0), Point2(40, 20), Point2(20, peak), Point2(0, 20) };
        auto info = Run(*op, pocketcheck::ShapesOf(house));
        ASSERT_FALSE(info->toolpaths.isEmpty());
        QString where;
        // The 0.5 is the radius of the 1.0 tool and -1.0 the level of the final depth. The place
        // found is handed back through where, for the failure message.
        const double left = pocketcheck::WorstUncovered(*info, house, 0.5, -1.0f, 0.04, 1.0, where);
        // The limit is the stepover of 0.2 plus 0.04, the same 0.04 that is passed to the
        // measurement; leftovers of the size described above lie well beyond it.
        EXPECT_LE(left, 0.2 + 0.04) << "at " << where.toStdString();
        EXPECT_LE(pocketcheck::WorstIntrusion(*info, house, 0.5, where), 0.035) << where.toStdString();
    }
}

// An outline of 17 corners round an island of 8, a 6 mm mill at a 3 mm
// stepover. A final-depth link from one ring to the next ran straight across
// the outer ring's round corner and cut 0.076 mm into the wall.
TEST_F(OffsetPocket, LinksBetweenRingsStayClearOfTheWalls)
{
    pocketcheck::Layout layout;
    layout.outline.pts = { Point2(23.0601597f, 2.75738025f), Point2(15.3437366f, 12.0294685f),
        Point2(24.0209923f, 31.5406227f), Point2(15.1798992f, 21.1768246f), Point2(11.6721973f, 16.8506985f),
        Point2(13.4971666f, 21.3947239f), Point2(-5.8513546f, 15.194726f), Point2(-23.0593987f, 30.1663475f),
        Point2(-21.7223129f, 24.2665653f), Point2(-33.4215088f, 6.24930477f),
        Point2(-16.499115f, 2.47323108f), Point2(-27.1646881f, -3.45275569f),
        Point2(-21.2142506f, -3.66253567f), Point2(-15.3773975f, -15.2454472f),
        Point2(-27.0817757f, -27.0806274f), Point2(6.57390785f, -22.0084305f),
        Point2(11.1307402f, -19.5955067f) };
    layout.islands.append(
        pocketcheck::Polygon { { Point2(2.75582504f, -3.36186242f), Point2(-10.2199364f, -3.82755733f),
            Point2(-9.30727386f, 4.60131216f), Point2(-8.13465023f, 7.73161554f),
            Point2(-0.939668179f, 9.68313026f), Point2(-0.134654075f, 9.98724365f),
            Point2(2.86525059f, 9.46420193f), Point2(5.14975452f, 2.54075336f) } });
    // All four pairs of entry type and depth order run on the same layout, as both settings
    // influence how the tool gets from one ring to the next.
    for (const int entry : { 0, 1 })
        for (const int order : { 0, 1 }) {
            SCOPED_TRACE(testing::Message() << "entry " << entry << " depth order " << order);
            // The builder is shared by the four runs, so its current point is put back; otherwise
            // a run would depend on the one before it.
            builder.currentPoint = Point2();
            auto op = MakePocketOp<Cut_Pocket>(6.0f, 3.0f);
            op->cutEntryType = entry;
            op->depthOrder = order;
            op->outlinePass = 2;
            op->rampAngle = 10.0f;
            auto info = Run(*op, pocketcheck::ShapesOf(layout));
            ASSERT_FALSE(info->toolpaths.isEmpty());
            QString where;
            // The tool radius is 3.0. A cut of 0.076 into the wall, as described above, is more
            // than twice the limit of 0.035. The streamed text is read after the call has filled
            // where.
            EXPECT_LE(pocketcheck::WorstIntrusion(*info, layout, 3.0, where), 0.035) << where.toStdString();
        }
}

TEST_F(OffsetPocket, ARegionTooThinForMoreRingsIsCutOnceAlongItsBoundary)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    op->finalDepth = 1.0f;
    // With a radius of 1.5 on both sides, a height of 3.2 leaves a strip of 0.2 for the tool
    // centre, less the guard on each side. Another ring 1.2 further in has no room.
    auto info = Run(*op, { MakeRectangle(0, 0, 30, 3.2f) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    QList<Move> cuts;
    // Only moves at the cutting feed of 10 are kept, so an entry at another feed does not disturb
    // the count of four sides.
    for (const Move& m : CuttingMoves(*info))
        if (m.to.feed == 10.0f) cuts.append(m);
    ASSERT_EQ(cuts.size(), 4) << "one lap round the tool-centre rectangle";
    // One radius in, and the guard that keeps the tool clear of the wall.
    const float in = 1.5f + ClearanceGuard;
    for (const Move& m : cuts) {
        EXPECT_TRUE(m.to.x == in || m.to.x == 30.0f - in) << m.to.x;
        // The y itself picks the side it is measured against: below the middle, 1.6, the lower
        // edge, otherwise the upper one. The x check above is exact, while this one allows for
        // rounding.
        EXPECT_NEAR(m.to.y, m.to.y < 1.6f ? in : 3.2f - in, 1e-3f);
    }
}

TEST_F(OffsetPocket, TwoPocketsTimesThreeLevelsInDepthOrderOrAreaOrder)
{
    for (int depthOrder : { 0, 1 }) {
        SCOPED_TRACE(depthOrder);
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
        op->finalDepth = 3.0f;
        op->depthOrder = depthOrder;
        auto info = Run(*op, { MakeRectangle(0, 0, 10, 10), MakeRectangle(30, 0, 40, 10) });
        // Put back for the next round of the loop, so that both depth orders start from the same
        // place. The info already generated is not touched by it.
        builder.currentPoint = Point2();
        using L = QPair<int, float>;
        // With order 1 a level starts in the pocket where the last one ended, so the sides run 0
        // 1, 1 0, 0 1 and the tool does not cross over merely to go deeper. With the other order a
        // pocket is finished before the next one starts.
        const QList<L> want = depthOrder == 1
            ? QList<L> { { 0, -1 }, { 1, -1 }, { 1, -2 }, { 0, -2 }, { 0, -3 }, { 1, -3 } }
            : QList<L> { { 0, -1 }, { 0, -2 }, { 0, -3 }, { 1, -1 }, { 1, -2 }, { 1, -3 } };
        EXPECT_EQ(RegionLevels(*info, 20.0f, 10.0f), want);
        // Between the two pockets the tool goes up to the retract height.
        int crossings = 0;
        // Moves is used here and not CuttingMoves, because the crossings are made by moves above
        // the stock.
        for (const Move& m : Moves(*info))
            if ((m.from.x < 20) != (m.to.x < 20)) {
                ++crossings;
                EXPECT_EQ(m.from.z, 5.0f);
                EXPECT_EQ(m.to.z, 5.0f);
            }
        // Depth order crosses once within each of the three levels and not between them, which
        // makes 3; area order crosses once, after the first pocket is done.
        EXPECT_EQ(crossings, depthOrder == 1 ? 3 : 1);
    }
}

TEST_F(OffsetPocket, EntryTypesOtherThanPlungeOrRampAreRefused)
{
    struct Case
    {
        int entry;
        bool trochoidal;
        bool refused;
    };
    // Entry 3 appears twice: it is refused by plain offset clearing, yet accepted with trochoidal
    // clearing switched on. The last case is a control that has to pass without the warning.
    for (const Case& c : { Case { 2, false, true }, Case { 3, false, true }, Case { 3, true, false },
             Case { 1, false, false } }) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " trochoidal " << c.trochoidal);
        auto op = MakePocketOp<Cut_Pocket>();
        op->cutEntryType = c.entry;
        op->useTrochoidal = c.trochoidal;
        auto info = Run(*op, { MakeRectangle(0, 0, 20, 20) });
        EXPECT_EQ(op->messages.warnings.contains(
                      QStringLiteral("has an unsupported entry type and will be skipped")),
            c.refused);
        // A helical entry is taken by trochoidal clearing, which cuts the pocket.
        EXPECT_EQ(info->toolpaths.isEmpty(), c.refused);
    }
}

TEST_F(OffsetPocket, OpenShapesAndBitmapsAreDroppedWithTheirWarning)
{
    const QString open = QStringLiteral("contains one or more open shapes that will be skipped");
    const QString bitmaps = QStringLiteral("contains one or more bitmaps that will be skipped");
    {
        auto op = MakePocketOp<Cut_Pocket>();
        // The false leaves the polyline open, although its three points would make a triangle if
        // closed.
        auto info = Run(*op, { MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false) });
        EXPECT_TRUE(info->toolpaths.isEmpty());
        // The whole list is compared, so a second warning or a repeated one fails as well.
        EXPECT_EQ(op->messages.warnings, QStringList { open });
        EXPECT_TRUE(op->messages.troubleshoot);
    }
    {
        auto op = MakePocketOp<Cut_Pocket>();
        auto info = Run(*op, { new BitmapShape });
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_EQ(op->messages.warnings, QStringList { bitmaps });
    }
    {
        auto op = MakePocketOp<Cut_Pocket>();
        auto info = Run(*op, { new BitmapShape, MakeRectangle(0, 0, 20, 20) });
        EXPECT_FALSE(info->toolpaths.isEmpty()) << "the other shapes are still cut";
        EXPECT_EQ(op->messages.warnings, QStringList { bitmaps });
        // The working shapes are empty after the run, even though one of the two shapes was cut.
        EXPECT_TRUE(info->workingShapes.isEmpty());
    }
}

TEST_F(OffsetPocket, ShapesTheToolDoesNotFitAreCountedInOneWarning)
{
    auto op = MakePocketOp<Cut_Pocket>(6.0f, 2.0f);
    // The same operation is generated twice and its messages are not reset in between, so a
    // warning appended without a look at the list would show up double.
    for (int build = 0; build < 2; ++build) {
        // Two of them are narrower than the tool.
        auto info = Run(
            *op, { MakeRectangle(0, 0, 5, 30), MakeRectangle(10, 0, 30, 30), MakeRectangle(40, 0, 45, 30) });
        bool inBig = false;
        for (const Move& m : CuttingMoves(*info)) {
            // The middle rectangle spans 10 to 30 and the radius is 3, so tool centres belong
            // between 13 and 27; 0.1 is allowed on either side. Any move in a narrow rectangle
            // falls outside these bounds.
            EXPECT_GT(m.to.x, 12.9f);
            EXPECT_LT(m.to.x, 27.1f);
            inBig = true;
        }
        // Without this flag, a run with no cutting moves would skip the loop and pass.
        EXPECT_TRUE(inBig);
    }
    EXPECT_EQ(op->messages.warnings,
        QStringList {
            QStringLiteral("has no toolpath created for 2 of the assigned shapes<br/>"
                           "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; - "
                           "there's a strong chance the bit is too large to fit in the geometry") })
        << "built twice, said once";
}

TEST_F(OffsetPocket, RestPocketRegionsWarnOnlyWhenNoneFits)
{
    const QString text
        = QStringLiteral("produced no toolpath<br/>"
                         "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; - "
                         "there's a strong chance the bit is too large to fit in the geometry");
    {
        auto op = MakePocketOp<Cut_RestPocket>(6.0f, 2.0f);
        auto info = MakePocketInfo(op.get(), { MakeRectangle(0, 0, 5, 30), MakeRectangle(40, 0, 45, 30) });
        // The true marks a rest pocket. Its warning covers the operation as a whole, unlike the
        // count of shapes that a plain pocket reports.
        builder.GeneratePocketOp(info, true, nullptr);
        EXPECT_TRUE(info->toolpaths.isEmpty());
        EXPECT_EQ(op->messages.warnings, QStringList { text });
    }
    {
        auto op = MakePocketOp<Cut_RestPocket>(6.0f, 2.0f);
        auto info = MakePocketInfo(op.get(), { MakeRectangle(0, 0, 5, 30), MakeRectangle(10, 0, 30, 30) });
        builder.GeneratePocketOp(info, true, nullptr);
        EXPECT_FALSE(info->toolpaths.isEmpty());
        // One of the two regions is too narrow here, but the other is cut, and that is enough to
        // keep a rest pocket silent.
        EXPECT_TRUE(op->messages.warnings.isEmpty());
    }
}

TEST_F(OffsetPocket, FullDepthWarningsFollowMethodOutlineAndKind)
{
    struct Case
    {
        const char* what;
        int type;
        int method;
        int outline;
        float maxDepth;
        bool warns;
    };
    // The columns are type, method (0 offset, 1 raster), outline pass (1 before, 2 after), stock
    // thickness and whether a warning is due. For a raster pocket the order of the outline pass
    // matters; the surfacing rows warn with either outline value; the offset pocket stays quiet.
    const Case cases[] = {
        { "raster pocket, outline before", OpType_Pocket, 1, 1, 2.0f, true },
        { "raster pocket, outline after", OpType_Pocket, 1, 2, 2.0f, false },
        { "raster pocket, outline before, not through", OpType_Pocket, 1, 1, 2.5f, false },
        { "offset surfacing", OpType_Surfacing, 0, 0, 2.0f, true },
        { "offset surfacing through the stock", OpType_Surfacing, 0, 2, 1.5f, true },
        { "offset pocket", OpType_Pocket, 0, 1, 2.0f, false },
    };
    CNCProjectSetup setup;
    // The builder gets a pointer, so the MaxDepth changed in the loop is seen by the next run
    // without setting it again.
    builder.projectSetup = &setup;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.MaxDepth = c.maxDepth;
        std::unique_ptr<Cut_Pocket> op = c.type == OpType_Surfacing
            ? std::unique_ptr<Cut_Pocket>(MakePocketOp<Cut_Surfacing>())
            : MakePocketOp<Cut_Pocket>();
        op->pocketMethod = c.method;
        op->outlinePass = c.outline;
        auto info = Run(*op, { MakeRectangle(0, 0, 20, 20) });
        EXPECT_FALSE(info->toolpaths.isEmpty()) << "generation goes on";
        // Exactly one warning or none is expected, so an unrelated message would also fail here.
        EXPECT_EQ(op->messages.warnings.size(), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_TRUE(op->messages.warnings.first().startsWith(
                QStringLiteral("is full-depth, and runs the profile pass first.<br>&nbsp;")));
        }
    }
}

TEST_F(OffsetPocket, WallsOffsetByTheRadiusAndTheStockToLeave)
{
    struct Case
    {
        bool rest;
        float wall;
    };
    // The helper's default tool has a radius of 1.5. With 0.5 to leave, a pocket keeps 1.5 + 0.5 =
    // 2.0 from the wall, while a rest pocket keeps 1.5.
    for (const Case& c : { Case { false, 2.0f }, Case { true, 1.5f } }) {
        SCOPED_TRACE(c.rest);
        std::unique_ptr<Cut_Pocket> op = c.rest ? std::unique_ptr<Cut_Pocket>(MakePocketOp<Cut_RestPocket>())
                                                : MakePocketOp<Cut_Pocket>();
        op->stockToLeave = 0.5f;
        auto info = MakePocketInfo(op.get(), { MakeRectangle(0, 0, 20, 20) });
        builder.GeneratePocketOp(info, c.rest, nullptr);
        // The limits start inside out, so with no cutting moves they keep their huge values and
        // the checks below fail.
        float minX = 1e9f, maxX = -1e9f;
        for (const Move& m : CuttingMoves(*info)) {
            minX = std::min({ minX, m.from.x, m.to.x });
            maxX = std::max({ maxX, m.from.x, m.to.x });
        }
        // Both keep the guard beyond the radius; a rest pocket's walls come
        // from the cleared area, without the stock.
        const float wall = c.wall + ClearanceGuard;
        EXPECT_FLOAT_EQ(minX, wall);
        EXPECT_FLOAT_EQ(maxX, 20.0f - wall);
    }
}

TEST_F(OffsetPocket, SurfacingCutsFromItsBoundaryInwards)
{
    auto op = MakePocketOp<Cut_Surfacing>(3.0f, 1.2f);
    op->finalDepth = 1.0f;
    auto info = Run(*op, { MakeRing(0, 0, 10) });
    const QList<double> radii = RingRadii(*info, -1.0f, 0, 0, 10.0f);
    ASSERT_GE(radii.size(), 6);
    // Surfacing takes off no tool radius: the first ring is the drawn circle of 10 itself, where a
    // pocket's outermost ring is at 8.5. From there the radii fall, 10, 8.8, 7.6 and so on, so the
    // difference below is taken the other way round.
    EXPECT_NEAR(radii.first(), 10.0, 0.05) << "the tool centre on the drawn boundary first";
    for (qsizetype i = 1; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i - 1] - radii[i], 1.2, 0.05) << i;
}

TEST_F(OffsetPocket, FaceGrowsItsBoundaryByTheRadiusAndItsClearance)
{
    struct Case
    {
        float clearance;
        float grow;
    };
    // The clearance is a percentage of the tool radius: 0 grows the face by 1.5, and 100 by 1.5 +
    // 1.5 = 3.0, so the 20 wide rectangle is then cut from x = -3 to 23.
    for (const Case& c : { Case { 0.0f, 1.5f }, Case { 100.0f, 3.0f } }) {
        SCOPED_TRACE(c.clearance);
        auto op = MakePocketOp<Cut_Face>(3.0f, 1.2f);
        op->faceClearancePcnt = c.clearance;
        op->finalDepth = 1.0f;
        auto info = Run(*op, { MakeRectangle(0, 0, 20, 10) });
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
        for (const Move& m : CuttingMoves(*info)) {
            minX = std::min({ minX, m.from.x, m.to.x });
            maxX = std::max({ maxX, m.from.x, m.to.x });
            minY = std::min({ minY, m.from.y, m.to.y });
        }
        EXPECT_NEAR(minX, -c.grow, 1e-3f);
        EXPECT_NEAR(maxX, 20.0f + c.grow, 1e-3f);
        EXPECT_NEAR(minY, -c.grow, 1e-3f);
    }
}

TEST_F(OffsetPocket, CancelDuringTheSecondRegionsAxisLeavesNoToolpath)
{
    // Answers yes once the progress reaches the second region's share.
    struct CancelInSecond : FakeReporter
    {
        void SetValue(int value) override
        {
            // The base class records the value, and the last check reads that record.
            FakeReporter::SetValue(value);
            last = value;
        }
        // The answer goes back to no from 1700 on, so the cancel has to be noticed inside the
        // window and then remembered by the builder, not asked for again at the end.
        bool WasCanceled() override { return last >= 1000 && last < 1700; }
        int last = 0;
    };
    CancelInSecond reporter;
    builder.progress = &reporter;
    auto op = MakePocketOp<Cut_Pocket>();
    auto info = Run(*op, { MakeRectangle(0, 0, 20, 20), MakeRectangle(40, 0, 60, 20) });
    // The reporter is a local and goes before the fixture's builder does, so the pointer is taken
    // back.
    builder.progress = nullptr;
    // The first region was finished when the cancel came, but its toolpaths are dropped too.
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_TRUE(builder.cancelled);
    EXPECT_TRUE(reporter.values.contains(1000)) << "the second region's share starts at 1000 of 2000";
}

TEST_F(CutBuildTest, PocketKindsAreGeneratedByTheBuild)
{
    auto* pocket = AddOp<Cut_Pocket>({ Rect(0, 0, 30, 30) });
    auto* rest = AddOp<Cut_RestPocket>({ Rect(0, 0, 30, 30) });
    auto* surfacing = AddOp<Cut_Surfacing>({ Rect(40, 0, 20, 20) });
    auto* face = AddOp<Cut_Face>({ Rect(70, 0, 20, 20) });
    pocket->ToolDef.diameter = 6.0f;
    pocket->stepOver = 2.4f;
    rest->ToolDef.diameter = 2.0f;
    rest->stepOver = 0.8f;
    // The chain is set from both ends, one call for each direction. The rest pocket's tool of 2 is
    // smaller than the pocket's 6, which leaves material in the corners for it.
    pocket->SetNextLink(rest);
    rest->SetPrevLink(pocket);
    Build();
    pocket->SetNextLink(nullptr);
    rest->SetPrevLink(nullptr);

    // The casts give the list a single element type, as the four pointers are of different
    // classes.
    for (const auto* op : { static_cast<Cut_Cnc*>(pocket), static_cast<Cut_Cnc*>(rest),
             static_cast<Cut_Cnc*>(surfacing), static_cast<Cut_Cnc*>(face) }) {
        SCOPED_TRACE(op->GetType());
        ASSERT_TRUE(op->result);
        EXPECT_GT(op->result->toolpaths.size(), 1) << "the leading retract and the passes";
    }
    for (const char* label : { "Computing Pocket...", "Computing Rest Pocket...", "Computing Surfacing op...",
             "Computing Face op..." })
        EXPECT_TRUE(reporter.labels.contains(QString::fromLatin1(label))) << label;
    EXPECT_FALSE(builder.cancelled);
}
