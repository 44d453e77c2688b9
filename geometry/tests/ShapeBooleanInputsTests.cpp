/*
 * Checks what ShapeBoolean puts into its clipper before a boolean runs. The tests fill it through
 * PrepareInputs or directly through AddShapePaths, then run a non-zero union over it and judge the
 * input by the loops and area that come out. Under that rule the direction of a loop matters: an
 * inner loop running like the outer one is filled, a reversed one stays a hole.
 */
#include "geometry/ShapeBoolean.h"

#include "GeometryTestPaths.h"
#include "geometry/ClipperUtils.h"
#include "geometry/ProgressSource.h"
#include "shapes/Layer.h"

#include <gtest/gtest.h>

#include <cmath>

using geotest::PathSet;

namespace {

struct RecordingSource : ProgressSource
{
    // Writes into the source through a reference, so the source has to outlive its tasks. The test
    // declares it before the ShapeBoolean for that order of destruction.
    struct Task : ProgressTask
    {
        explicit Task(RecordingSource& s)
            : source(s)
        {
        }
        void SetValue(int v) override { source.values.append(v); }
        bool WasCanceled() override { return false; }
        void SetMaximum(int) override { }
        RecordingSource& source;
    };
    std::unique_ptr<ProgressTask> Begin(const QString&, int maximum, int duration, bool cancellable) override
    {
        maxima.append(maximum);
        durations.append(duration);
        // Once true it stays true, so a single cancellable task is enough to show up.
        anyCancellable = anyCancellable || cancellable;
        return std::make_unique<Task>(*this);
    }
    QList<int> maxima, durations, values;
    bool anyCancellable = false;
};

ClipperLib::Paths Union(ShapeBoolean& sb)
{
    ClipperLib::Paths solution;
    EXPECT_TRUE(sb.clipper.Execute(ClipperLib::Union, solution, ClipperLib::NonZero));
    return solution;
}

double TotalArea(const ClipperLib::Paths& paths)
{
    // Clipper areas are signed and a hole counts negative, so a 10 mm square with a 4 mm hole
    // gives 100 - 16 = 84. Dividing by the scale twice turns square units into square millimetres.
    double area = 0;
    for (const ClipperLib::Path& p : paths)
        area += ClipperLib::Area(p);
    return area / (ShapeBoolean::Scale * ShapeBoolean::Scale);
}

} // namespace

TEST(ShapeBooleanInputs, ARingDrawnOneWayReachesTheClipperWithItsHoleReversed)
{
    for (bool quiet : { false, true }) {
        PathSet paths;
        PathShape* outer = paths.Square(0, 0, 10);
        paths.Square(3, 3, 4); // runs the same way as the outline
        outer->AppendPath(*paths.list[1]->GetPath());
        RecordingSource source;
        ShapeBoolean sb;
        sb.quiet = quiet;
        sb.progressSource = &source;
        sb.subject = outer;
        sb.PrepareInputs();
        const ClipperLib::Paths solution = Union(sb);
        if (quiet) {
            EXPECT_EQ(solution.size(), 1u) << "as drawn, the hole is filled";
            EXPECT_NEAR(TotalArea(solution), 100, 1e-6);
            EXPECT_TRUE(source.maxima.isEmpty()) << "quiet shows no progress";
        } else {
            EXPECT_EQ(solution.size(), 2u) << "the union keeps the hole";
            EXPECT_NEAR(TotalArea(solution), 84, 1e-6);
            EXPECT_EQ(source.maxima, (QList<int> { 2 }));
            EXPECT_EQ(source.durations, (QList<int> { 300 }));
            EXPECT_FALSE(source.anyCancellable);
            ASSERT_FALSE(source.values.isEmpty());
            EXPECT_EQ(source.values.last(), 2);
        }
    }
}

TEST(ShapeBooleanInputs, MillimetresBecomeRoundedClipperUnits)
{
    PathSet paths;
    paths.Polyline({ Point2(1, 1), Point2(2, 1), Point2(2, 2) }, true);
    paths.Polyline({ Point2(0.0001f, 5), Point2(0.5f, 5), Point2(0.5f, 6) }, true);
    ShapeBoolean sb;
    sb.quiet = true;
    for (Shape* s : paths.list)
        sb.AddShapePaths(s, false);
    const ClipperLib::Paths solution = Union(sb);
    ASSERT_EQ(solution.size(), 2u);
    // The start value lies above any coordinate used here; the largest is 2 mm, or 8192 units.
    ClipperLib::cInt minX[2] = { 1 << 30, 1 << 30 };
    for (size_t k = 0; k < 2; ++k)
        for (const ClipperLib::IntPoint& p : solution[k])
            minX[k] = std::min(minX[k], p.X);
    // One millimetre is 4096 units, while 0.0001 mm is about 0.4 units and ends at 0. Either order
    // of the two polygons is accepted.
    EXPECT_TRUE((minX[0] == 4096 && minX[1] == 0) || (minX[0] == 0 && minX[1] == 4096));
}

TEST(ShapeBooleanInputs, EveryLoopOfAPathIsAPolygonAndCountsItsLayer)
{
    PathSet paths;
    PathShape* two = paths.Square(0, 0, 1);
    two->AppendPath(*paths.Square(5, 0, 1));
    Layer layer;
    layer.index = 3;
    two->SetLayer(&layer);
    ShapeBoolean sb;
    sb.AddShapePaths(two, false);
    EXPECT_EQ(Union(sb).size(), 2u);
    // The list grows to the layer's index plus one, and the shape counts once although it has two
    // loops.
    EXPECT_EQ(sb.layerCounts, (QList<qint32> { 0, 0, 0, 1 }));
}

TEST(ShapeBooleanInputs, APreparedJobOnlyRefillsTheClipper)
{
    PathSet paths;
    PathShape* square = paths.Square(0, 0, 10);
    ShapeBoolean sb;
    sb.quiet = true;
    sb.subject = square;
    sb.PrepareInputs();
    ASSERT_EQ(sb.subjectPaths.size(), 1);
    const PathShape* kept = sb.subjectPaths[0];
    EXPECT_NE(kept, square) << "the job flattens into paths of its own";

    sb.prepared = true;
    sb.subject = nullptr; // a prepared run no longer reads the shapes
    sb.PrepareInputs();
    ASSERT_EQ(sb.subjectPaths.size(), 1);
    // Compares addresses: the path must be the same object, not an equal copy.
    EXPECT_EQ(sb.subjectPaths[0], kept);
    EXPECT_NEAR(TotalArea(Union(sb)), 100, 1e-6);

    sb.prepared = false;
    // Without the flag the paths are built anew, and with no subject the list ends up empty.
    sb.PrepareInputs();
    EXPECT_TRUE(sb.subjectPaths.isEmpty());
    sb.ClearPreparedPaths();
}
