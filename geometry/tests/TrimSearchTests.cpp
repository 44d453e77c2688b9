/*
 * Checks the trim search, which takes a pick on a path, finds the crossings on either side of it
 * and cuts out the stretch between them. Test shapes live in a PathSet whose whole list is handed
 * to the search. Find fills in point, primitive index and parameter for both ends; CutPathRun,
 * DeleteSegment and Apply work from those fields, so a successful Find comes first. Edits go to a
 * recording undo, which lets the tests compare the exact order of calls.
 */
#include "geometry/TrimSearch.h"

#include "GeometryTestPaths.h"
#include "RecordingShapeUndo.h"

#include <gtest/gtest.h>

#include <memory>

using geotest::PathSet;

namespace {

// The lambda ignores the query rectangle and reads the list when called, so shapes added later are
// found too. It holds a reference: the set must outlive the returned search.
TrimSearch SearchOver(PathSet& set)
{
    TrimSearch s;
    s.shapesInRect = [&set](const Rect2&) { return set.list; };
    return s;
}

// Takes the first primitive's start, then the end of each one, which traces the path only if the
// primitives are chained in order. A closed path gives its first point again at the end.
QList<Point2> Points(const PathShape& p)
{
    QList<Point2> out;
    for (const Prim& pr : p.prims()) {
        if (out.isEmpty()) out.append(p.verts()[pr.p0].pos);
        out.append(p.verts()[pr.p1].pos);
    }
    return out;
}

void ExpectNear(const Point2& want, const Point2& got)
{
    EXPECT_NEAR(want.x, got.x, 1e-4) << "y " << got.y;
    EXPECT_NEAR(want.y, got.y, 1e-4) << "x " << got.x;
}

} // namespace

TEST(TrimSearch, LineBetweenTwoCrossingLines)
{
    PathSet set;
    PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
    set.Polyline({ { 3, -2 }, { 3, 2 } }, false);
    set.Polyline({ { 7, -2 }, { 7, 2 } }, false);
    TrimSearch s = SearchOver(set);
    ASSERT_TRUE(s.Find(line, 0, 0.5f));
    ExpectNear({ 3, 0 }, s.startPoint);
    ExpectNear({ 7, 0 }, s.endPoint);
    // The line is 10 long, so the crossings at x = 3 and x = 7 have the parameters 0.3 and 0.7.
    EXPECT_NEAR(0.3f, s.startT, 1e-5);
    EXPECT_NEAR(0.7f, s.endT, 1e-5);
    EXPECT_EQ(2, s.cutters.size());
    EXPECT_FALSE(s.SpansWholePath());

    line->SetSelected(true);
    geotest::RecordingShapeUndo undo;
    s.DeleteSegment(false, undo, set.list);
    // The pieces go in before the original is deleted and the selection is set last, all within
    // one undo step.
    EXPECT_EQ(QStringList({ "begin Trim Path", "add", "delete", "select", "end" }), undo.calls);
    ASSERT_EQ(1, undo.added.size());
    ASSERT_EQ(2, undo.added[0].size());
    const QList<Point2> a = Points(*undo.added[0][0]->GetPath());
    const QList<Point2> b = Points(*undo.added[0][1]->GetPath());
    ASSERT_EQ(2, a.size());
    ASSERT_EQ(2, b.size());
    ExpectNear({ 0, 0 }, a[0]);
    ExpectNear({ 3, 0 }, a[1]);
    ExpectNear({ 7, 0 }, b[0]);
    ExpectNear({ 10, 0 }, b[1]);
    EXPECT_EQ(QList<Shape*>({ line }), undo.deleted);
    EXPECT_EQ(undo.added[0], undo.selection); // the picked line was selected
}

TEST(TrimSearch, OpenRunEndsStandInForMissingCrossings)
{
    PathSet set;
    PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
    set.Polyline({ { 5, -2 }, { 5, 2 } }, false);
    TrimSearch s = SearchOver(set);
    ASSERT_TRUE(s.Find(line, 0, 0.25f));
    ExpectNear({ 0, 0 }, s.startPoint);
    EXPECT_EQ(0, s.startIndex);
    EXPECT_FLOAT_EQ(0.25f, s.startT); // the pick's own parameter, not 0
    ExpectNear({ 5, 0 }, s.endPoint);

    // Past the crossing the roles swap: the end falls back to the run's own end and endT holds the
    // pick. The search object is reused, so Find has to overwrite the earlier result.
    ASSERT_TRUE(s.Find(line, 0, 0.75f));
    ExpectNear({ 5, 0 }, s.startPoint);
    ExpectNear({ 10, 0 }, s.endPoint);
    EXPECT_FLOAT_EQ(0.75f, s.endT);

    // A pick exactly on the only crossing has no segment.
    EXPECT_FALSE(s.Find(line, 0, 0.5f));
}

TEST(TrimSearch, CrossingAtPrimitiveEndIsKeyedBeforeTheNext)
{
    PathSet set;
    PathShape* path = set.Polyline({ { 0, 0 }, { 5, 0 }, { 10, 0 } }, false);
    set.Polyline({ { 5, -1 }, { 5, 1 } }, false);
    TrimSearch s = SearchOver(set);
    ASSERT_TRUE(s.Find(path, 0, 0.5f));
    EXPECT_EQ(0, s.endIndex);
    // The vertex at x = 5 is both the end of primitive 0 and the start of primitive 1. A parameter
    // just under 1 keeps the two apart when crossings are ordered by index and parameter. The
    // tolerance of 1e-7 is tighter than the 1e-6 gap, so a plain 1 would fail here.
    EXPECT_NEAR(0.999999f, s.endT, 1e-7);
    ASSERT_TRUE(s.Find(path, 1, 0.5f));
    EXPECT_EQ(1, s.startIndex);
    EXPECT_EQ(0.0f, s.startT);
}

TEST(TrimSearch, ClosedLoopWithOneCrossingHasNoSegment)
{
    PathSet set;
    PathShape* square = set.Square(0, 0, 10);
    set.Polyline({ { 5, -2 }, { 5, 2 } }, false);
    TrimSearch s = SearchOver(set);
    // The pick is on the side at y = 10 and only the side at y = 0 is cut, so both directions
    // around the loop arrive at the same crossing. closed and run are filled in even though Find
    // fails.
    EXPECT_FALSE(s.Find(square, 2, 0.5f));
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(4, s.run.size());
}

TEST(TrimSearch, OpenEndsCutWithinTheTolerance)
{
    struct Case
    {
        float gap;
        bool cuts;
    };
    for (const Case c : { Case { 0.045f, true }, Case { 0.06f, false } }) {
        PathSet set;
        PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
        set.Polyline({ { 5, 2 }, { 5, c.gap } }, false);
        TrimSearch s = SearchOver(set);
        // The gap is the distance from the cutter's end to the line, so the limit lies between
        // 0.045 and 0.06. Beyond it nothing cuts the line, and Find fails instead of returning the
        // whole path.
        EXPECT_EQ(c.cuts, s.Find(line, 0, 0.25f)) << c.gap;
        // The cut point is the cutter's own end, (5, 0.045), not its projection (5, 0); the 1e-4
        // in ExpectNear tells them apart.
        if (c.cuts) ExpectNear({ 5, c.gap }, s.endPoint);
    }
}

TEST(TrimSearch, RectangleTrimLeavesOneOpenPath)
{
    PathSet set;
    PathShape* square = set.Square(0, 0, 10);
    set.Polyline({ { 5, -1 }, { 5, 11 } }, false);
    TrimSearch s = SearchOver(set);
    // Primitive 1 is the side at x = 10, so the half right of x = 5 goes. What remains passes
    // through the loop's first vertex, (0, 0), and must not be split there.
    ASSERT_TRUE(s.Find(square, 1, 0.5f));
    const QList<PathShape*> pieces = CutPathRun(
        *square, s.startT, s.startPoint, s.startIndex, s.endT, s.endPoint, s.endIndex, s.run, s.closed);
    ASSERT_EQ(1, pieces.size());
    const QList<Point2> pts = Points(*pieces[0]);
    ASSERT_EQ(4, pts.size());
    ExpectNear({ 5, 10 }, pts[0]);
    ExpectNear({ 0, 10 }, pts[1]);
    ExpectNear({ 0, 0 }, pts[2]);
    ExpectNear({ 5, 0 }, pts[3]);
    EXPECT_FALSE(pieces[0]->IsClosed());
    qDeleteAll(pieces);
}

TEST(TrimSearch, WrapOnOnePrimitiveKeepsThePieceBetweenTheCrossings)
{
    PathSet set;
    PathShape* square = set.Square(0, 0, 10);
    set.Polyline({ { 3, -1 }, { 3, 1 } }, false);
    set.Polyline({ { 7, -1 }, { 7, 1 } }, false);
    TrimSearch s = SearchOver(set);
    // The segment runs from x = 7 on primitive 0 around the loop to x = 3 on the same primitive.
    // With equal indices, startT 0.7 above endT 0.3 is what tells this wrap from a short segment
    // inside one primitive.
    ASSERT_TRUE(s.Find(square, 2, 0.5f));
    EXPECT_EQ(s.startIndex, s.endIndex);
    EXPECT_GT(s.startT, s.endT);
    const QList<PathShape*> pieces = CutPathRun(
        *square, s.startT, s.startPoint, s.startIndex, s.endT, s.endPoint, s.endIndex, s.run, s.closed);
    ASSERT_EQ(1, pieces.size());
    const QList<Point2> pts = Points(*pieces[0]);
    ASSERT_EQ(2, pts.size());
    ExpectNear({ 3, 0 }, pts[0]);
    ExpectNear({ 7, 0 }, pts[1]);
    qDeleteAll(pieces);
}

TEST(TrimSearch, MoveSegmentKeepsTheSegmentUnselected)
{
    PathSet set;
    PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
    set.Polyline({ { 3, -2 }, { 3, 2 } }, false);
    set.Polyline({ { 7, -2 }, { 7, 2 } }, false);
    TrimSearch s = SearchOver(set);
    ASSERT_TRUE(s.Find(line, 0, 0.5f));
    line->SetSelected(true);
    geotest::RecordingShapeUndo undo;
    int asked = 0;
    // Same layer (none): the question comes first; No changes nothing.
    s.Apply(false, true, undo, set.list, nullptr, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(undo.calls.isEmpty());
    // The refused call left the search result intact, so it can be applied again without a new
    // Find.
    s.Apply(false, true, undo, set.list, nullptr, [] { return true; });
    // The two kept pieces form the first batch; the cut-out segment follows the delete as a batch
    // of its own.
    EXPECT_EQ(QStringList({ "begin Trim Path", "add", "delete", "add", "select", "end" }), undo.calls);
    ASSERT_EQ(2, undo.added.size());
    EXPECT_EQ(2, undo.added[0].size());
    ASSERT_EQ(1, undo.added[1].size());
    const QList<Point2> seg = Points(*undo.added[1][0]->GetPath());
    ASSERT_EQ(2, seg.size());
    ExpectNear({ 3, 0 }, seg[0]);
    ExpectNear({ 7, 0 }, seg[1]);
    EXPECT_FALSE(undo.selection.contains(undo.added[1][0]));
}

TEST(TrimSearch, MissingCutIndexChangesNothing)
{
    PathSet set;
    PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
    TrimSearch s = SearchOver(set);
    // The fields are set by hand to stand for a search without a usable cut. The index has to be
    // checked before "begin", or an empty undo step would remain.
    s.shape = line;
    s.path = line;
    s.startIndex = -1;
    geotest::RecordingShapeUndo undo;
    s.DeleteSegment(true, undo, set.list);
    EXPECT_TRUE(undo.calls.isEmpty());
}
