// The geometry commands that replace shapes: smoothing, closing, Cut Shapes
// and the slot resizer, with the undo steps they ask for.

#include "geometry/ShapeCloser.h"
#include "geometry/ShapeCutter.h"
#include "geometry/ShapeSmoother.h"
#include "geometry/SlotFinder.h"

#include "GeometryTestPaths.h"
#include "RecordingShapeUndo.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/RectShape.h"

#include <gtest/gtest.h>

#include <cmath>

using geotest::PathSet;
using geotest::RecordingShapeUndo;

namespace {

// Takes the start of the first primitive and then the end of each one, so a polyline of n segments
// gives n + 1 points and a closed path repeats its start at the end. It relies on the primitives
// being stored in drawing order, each starting where the one before ended. Curves add just their
// end point, and a path without primitives gives an empty list.
QList<Point2> Points(const PathShape& p)
{
    QList<Point2> out;
    for (const Prim& pr : p.prims()) {
        if (out.isEmpty()) out.append(p.verts()[pr.p0].pos);
        out.append(p.verts()[pr.p1].pos);
    }
    return out;
}

// Copies the group's linked children into a list so that tests can count and index them. The cast
// is unchecked, so the argument has to be a group; the pointers still belong to it.
QList<Shape*> Children(Shape* group)
{
    QList<Shape*> out;
    for (MinNode* n = static_cast<GroupShape*>(group)->Children.head; n; n = n->next)
        out.append(static_cast<Shape*>(n));
    return out;
}

} // namespace

TEST(ShapeSmoother, OpenPolylineKeepsItsEndPoints)
{
    PathSet set;
    set.Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 } }, false);
    ShapeSmoother smoother;
    smoother.sources = set.list;
    RecordingShapeUndo undo;
    ASSERT_TRUE(smoother.Apply(2.0f, 0.0f, 0.0f, undo));
    // The smoothed copies are added and selected before the sources are deleted, and a begin/end
    // pair makes one undo step of it. The string list fixes the order as well as the set of calls.
    EXPECT_EQ(
        QStringList({ "begin Smooth / Optimize shapes", "add", "select", "delete", "end" }), undo.calls);
    ASSERT_EQ(1, smoother.results.size());
    const QList<Point2> pts = Points(*smoother.results[0]->GetPath());
    ASSERT_GT(pts.size(), 4);
    // The start must come through exactly, while the end is allowed a small rounding error.
    EXPECT_EQ(Point2(0, 0), pts.first());
    EXPECT_NEAR(20.0f, pts.last().x, 1e-4);
    EXPECT_NEAR(10.0f, pts.last().y, 1e-4);
    // The corner is rounded off: no output point reaches it.
    for (const Point2& p : pts)
        EXPECT_GT((p - Point2(10, 0)).Length(), 0.1f);
    EXPECT_EQ(set.list, undo.deleted);
    // Both lists hold pointers, so the selection has to be the very objects in results, not equal
    // copies.
    EXPECT_EQ(smoother.results, undo.selection);
}

TEST(ShapeSmoother, ClosedSquareBecomesARoundedLoopAndIsCached)
{
    PathSet set;
    set.Square(0, 0, 10);
    ShapeSmoother smoother;
    smoother.sources = set.list;
    RecordingShapeUndo undo;
    ASSERT_TRUE(smoother.Apply(2.0f, 0.0f, 0.0f, undo));
    PathShape* loop = smoother.results[0]->GetPath();
    EXPECT_TRUE(loop->IsClosed());
    for (const Point2& p : Points(*loop))
        EXPECT_GT((p - Point2(0, 0)).Length(), 0.1f); // no point left on the corner
    // QList compares the pointers here. The second Apply with unchanged sources and settings must
    // therefore keep the same cached paths, and a smoothing time of 0 shows that no smoothing was
    // run again.
    const QList<PathShape*> cache = smoother.smoothCache;
    ASSERT_TRUE(smoother.Apply(2.0f, 0.0f, 0.0f, undo));
    EXPECT_EQ(cache, smoother.smoothCache);
    EXPECT_EQ(0, smoother.lastSmoothMicros);
}

TEST(ShapeSmoother, ShortAndStraightPaths)
{
    // A straight segment collapses its collinear samples: the main pass
    // keeps its first and latest point, then eight points pull to the end.
    PathShape straight;
    straight.AddVert(Point2(0, 0));
    straight.AddVert(Point2(20, 0));
    straight.AddPrim(Prim::Line, 0, 1);
    SmoothSubPath(straight, 1.0f);
    EXPECT_EQ(10, straight.verts().size());
    EXPECT_EQ(Point2(0, 0), straight.verts().first().pos);
    EXPECT_NEAR(20.0f, straight.verts().last().pos.x, 1e-4);

    // The whole path measures 0.005 + 0.004 = 0.009. At that size SmoothSubPath must leave the
    // three vertices alone instead of sampling it as it does the 20 long segment above.
    PathShape tiny;
    tiny.AddVert(Point2(0, 0));
    tiny.AddVert(Point2(0.005f, 0));
    tiny.AddVert(Point2(0.005f, 0.004f));
    tiny.AddPrim(Prim::Line, 0, 1);
    tiny.AddPrim(Prim::Line, 1, 2);
    SmoothSubPath(tiny, 1.0f);
    EXPECT_EQ(3, tiny.verts().size());
}

TEST(ShapeSmoother, NoSourcesIsRefused)
{
    ShapeSmoother smoother;
    RecordingShapeUndo undo;
    EXPECT_FALSE(smoother.Apply(1.0f, 0.0f, 0.0f, undo));
    // The refusal has to come before "begin", otherwise the user would get an empty undo step.
    EXPECT_TRUE(undo.calls.isEmpty());
}

// Records a replacement as a single call and keeps both lists for the checks. It takes over the
// new shapes and frees them in its destructor, so a test must not delete them and may look at them
// just while this object lives. The lists are assigned, not appended to, so one instance serves
// one replacement.
struct ReplacingUndo : RecordingShapeUndo
{
    ~ReplacingUndo() override { qDeleteAll(replacements); }
    void ReplaceShapes(
        const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name) override
    {
        calls << "replace " + name;
        replaced = oldShapes;
        replacements = newShapes;
    }
    QList<Shape*> replaced, replacements;
};

TEST(ShapeCloser, ClosesNearlyClosedPathsOnly)
{
    PathSet set;
    // The last point is 0.05 off in x and y, about 0.071 from the start and so within the 0.1
    // passed to Apply. The second path ends at (5, 5), about 7.07 away, and must stay open.
    PathShape* gap = set.Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0.05f, 0.05f } }, false);
    set.Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 5 } }, false);
    ShapeCloser closer;
    closer.sources = set.list;
    ReplacingUndo undo;
    ASSERT_TRUE(closer.Apply(0.1f, 1, undo));
    // Both sources count as processed, but just the one that was changed counts as closed and
    // reaches ReplaceShapes.
    EXPECT_EQ(2, closer.processed);
    EXPECT_EQ(1, closer.closedCount);
    EXPECT_EQ(QStringList({ "replace Close Shapes" }), undo.calls);
    EXPECT_EQ(QList<Shape*>({ gap }), undo.replaced);
    // The results run parallel to the sources: an untouched path leaves a null in its place, so
    // index i still means source i. Code that walks the list has to expect nulls.
    ASSERT_EQ(2, closer.results.size());
    EXPECT_EQ(nullptr, closer.results[1]);
    EXPECT_TRUE(closer.results[0]->IsClosed());

    ShapeCloser none;
    none.sources = { set.list[1] };
    ReplacingUndo quiet;
    // With nothing to close, Apply returns false and asks for no undo step, although it was given
    // a source.
    EXPECT_FALSE(none.Apply(0.1f, 1, quiet));
    EXPECT_TRUE(quiet.calls.isEmpty());
}

TEST(CutShapes, OpenLineThroughTheCutter)
{
    PathSet set;
    // The line runs from x = -10 to 20 and the cutter covers 0 to 10, so the pieces are -10 to 0
    // and 10 to 20 outside, and 0 to 10 inside.
    set.Polyline({ { -10, 5 }, { 20, 5 } }, false);
    set.Square(0, 0, 10); // the cutter, last
    RecordingShapeUndo undo;
    QString warning;
    ASSERT_TRUE(CutShapesCommand(set.list, undo, nullptr, [&](const QString& w) { warning = w; }));
    EXPECT_TRUE(warning.isEmpty());
    // Here the sources are deleted before the new shapes are added, the reverse of smoothing. The
    // two adds are the outside group and then the inside group, which is why the checks below
    // index added by 0 and 1.
    EXPECT_EQ(QStringList({ "begin Cut Shapes", "delete", "add", "add", "select", "end" }), undo.calls);
    EXPECT_EQ(set.list, undo.deleted);
    ASSERT_EQ(2, undo.added.size());
    Shape* outside = undo.added[0][0];
    Shape* inside = undo.added[1][0];
    EXPECT_EQ(2, Children(outside).size()); // the two outer ends stay apart
    ASSERT_EQ(1, Children(inside).size());
    const QList<Point2> in = Points(*Children(inside)[0]->GetPath());
    ASSERT_EQ(2, in.size());
    // Taking min and max leaves the direction of the inner piece open, as cutting may turn it
    // round.
    EXPECT_NEAR(0.0f, std::min(in[0].x, in[1].x), 1e-3);
    EXPECT_NEAR(10.0f, std::max(in[0].x, in[1].x), 1e-3);
    // Just the outside group ends up selected; the inside group is added but not selected.
    EXPECT_EQ(QList<Shape*>({ outside }), undo.selection);
}

TEST(CutShapes, WholeShapesAndGroupsAreSortedByTheirPlace)
{
    PathSet set;
    // The squares cover 2 to 4 and 30 to 32 against a cutter from 0 to 10. No edge crosses the
    // cutter, so each must be placed by where it lies, not by its cuts.
    set.Square(2, 2, 2); // inside
    set.Square(30, 30, 2); // outside
    set.Square(0, 0, 10);
    RecordingShapeUndo undo;
    ASSERT_TRUE(CutShapesCommand(set.list, undo, nullptr, {}));
    ASSERT_EQ(2, undo.added.size());
    EXPECT_EQ(1, Children(undo.added[0][0]).size());
    EXPECT_EQ(1, Children(undo.added[1][0]).size());
}

TEST(CutShapes, RefusesBadSelections)
{
    PathSet set;
    PathShape* line = set.Polyline({ { 0, 0 }, { 10, 0 } }, false);
    PathShape* open = set.Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
    RecordingShapeUndo undo;
    QString warning;
    auto warn = [&](const QString& w) { warning = w; };
    EXPECT_FALSE(CutShapesCommand({ line }, undo, nullptr, warn));
    EXPECT_EQ("You need to select at least one shape to be cut, and one shape as the cutter", warning);
    EXPECT_FALSE(CutShapesCommand({ line, open }, undo, nullptr, warn));
    EXPECT_EQ("The cutting shape must be a single, closed path, not a group, bitmap, or text", warning);
    // Both loops are closed, so this cutter passes any test for closedness and must be refused for
    // having more than one loop. The cutter is the last shape of the list.
    PathShape twoLoops;
    twoLoops.AppendPath(*set.Square(0, 0, 1));
    twoLoops.AppendPath(*set.Square(5, 5, 1));
    // Without this the text left by the refusal before would satisfy the check below even if no
    // new warning came.
    warning.clear();
    EXPECT_FALSE(CutShapesCommand({ line, &twoLoops }, undo, nullptr, warn));
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_TRUE(undo.calls.isEmpty());
}

namespace {

// A 20 x 20 outline, counter-clockwise, with a notch down from its top edge:
// width 3 centred at x = 10, depth 5.
PathShape* NotchedSquare(PathSet& set, float width = 3.0f, float depth = 5.0f)
{
    // With the default width of 3, l is 8.5 and r is 11.5. The point order matters to the tests:
    // indices 3 and 4 are the right side from top to bottom, 5 and 6 the left side from bottom to
    // top.
    const float l = 10 - width / 2, r = 10 + width / 2;
    return set.Polyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { r, 20 }, { r, 20 - depth }, { l, 20 - depth },
                            { l, 20 }, { 0, 20 } },
        true);
}

} // namespace

TEST(SlotFinder, NotchWidthIsResizedCentred)
{
    PathSet set;
    NotchedSquare(set);
    SlotFinder finder;
    finder.oldSize = 3.0f;
    finder.newSize = 4.0f;
    finder.tolerance = 0.1f;
    // A closed outline gives 0 here, while the open path in OpenPathsAreNeverSearched gives 1.
    EXPECT_EQ(0, finder.BuildSelectionTree(set.list, nullptr, 0, 100));
    finder.Search();
    ASSERT_EQ(1, finder.slotRecords.size());
    // Point 4 is (11.5, 15), where the bottom edge of the notch begins.
    EXPECT_EQ(4, finder.slotRecords[0].index);
    EXPECT_EQ(0, finder.slotRecords[0].adjustSides);

    RecordingShapeUndo undo;
    ASSERT_TRUE(finder.ApplyAndRecord(undo));
    EXPECT_EQ(QStringList({ "begin Resize Slots", "add", "select", "delete", "end" }), undo.calls);
    ASSERT_EQ(1, undo.added.size());
    const QList<Vert>& V = undo.added[0][0]->GetPath()->verts();
    // Going from 3 to 4 wide about x = 10 puts the sides at 10 + 2 = 12 and 10 - 2 = 8. Both ends
    // of each side move, and the bottom stays at y = 15.
    EXPECT_NEAR(12.0f, V[3].pos.x, 1e-4);
    EXPECT_NEAR(12.0f, V[4].pos.x, 1e-4);
    EXPECT_NEAR(8.0f, V[5].pos.x, 1e-4);
    EXPECT_NEAR(8.0f, V[6].pos.x, 1e-4);
    EXPECT_NEAR(15.0f, V[4].pos.y, 1e-4);
    // The finder now holds the copy, whose notch no longer matches.
    EXPECT_TRUE(finder.slotRecords.isEmpty());
}

TEST(SlotFinder, ModesPickTheirFeatures)
{
    PathSet set;
    NotchedSquare(set, 5.0f, 3.0f); // sides of 3: a depth match, not a width one
    SlotFinder finder;
    finder.oldSize = 3.0f;
    finder.newSize = 2.0f;
    finder.BuildSelectionTree(set.list, nullptr, 0, 100);
    finder.Search();
    EXPECT_TRUE(finder.slotRecords.isEmpty());
    // SetMode refreshes slotRecords itself, so no further Search call is needed. The bottom is 5
    // wide, which is why the search before it found nothing of size 3.
    finder.SetMode(SlotFinder::SlotDepth);
    ASSERT_EQ(1, finder.slotRecords.size());
    EXPECT_EQ(1, finder.slotRecords[0].adjustSides);
    QList<Shape*> out;
    ASSERT_TRUE(finder.Apply(out));
    const QList<Vert>& V = out[0]->GetPath()->verts();
    EXPECT_NEAR(18.0f, V[4].pos.y, 1e-4); // the bottom moved up to depth 2
    EXPECT_NEAR(18.0f, V[5].pos.y, 1e-4);
    EXPECT_NEAR(20.0f, V[3].pos.y, 1e-4); // outer ends stay
    // This form of Apply records no undo step, so the copy it returns is left for the caller to
    // free.
    qDeleteAll(out);
    finder.SetMode(SlotFinder::TabHeight);
    EXPECT_TRUE(finder.slotRecords.isEmpty()); // a notch is no tab
}

TEST(SlotFinder, TabsAreFoundOnlyInTabMode)
{
    PathSet set;
    // The bump is 3 wide and 3 high, so its size would match in either mode. What sets it apart
    // from a notch is that it points away from the outline, up to y = 23.
    set.Polyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 11.5f, 20 }, { 11.5f, 23 }, { 8.5f, 23 }, { 8.5f, 20 },
                     { 0, 20 } },
        true);
    SlotFinder finder;
    finder.oldSize = 3.0f;
    finder.BuildSelectionTree(set.list, nullptr, 0, 100);
    finder.SetMode(SlotFinder::SlotDepth);
    EXPECT_TRUE(finder.slotRecords.isEmpty());
    finder.SetMode(SlotFinder::TabHeight);
    EXPECT_EQ(1, finder.slotRecords.size());
}

TEST(SlotFinder, WholeShapes)
{
    RectShape wide, narrow;
    wide.SetSize(Point2(1.525f, 5.0f)); // 3.05 wide
    narrow.SetSize(Point2(0.5f, 5.0f));
    PathSet set;
    // A four-sided path with an 84-degree corner: ignored entirely.
    set.Polyline({ { 0, 0 }, { 3, 0 }, { 4, 10 }, { 1, 10 } }, true);
    SlotFinder finder;
    finder.oldSize = 3.0f;
    finder.newSize = 6.0f;
    finder.tolerance = 0.1f;
    finder.BuildSelectionTree({ &wide, &narrow, set.list[0] }, nullptr, 0, 100);
    finder.Search();
    ASSERT_EQ(1, finder.slotRecords.size());
    EXPECT_EQ(&wide, finder.slotRecords[0].shape);
    // The scale is taken from the measured width, not from oldSize: 6 / 3.05 is about 1.967, and
    // 1.525 times that gives an Rx of 3, exactly half of newSize.
    EXPECT_NEAR(6.0f / 3.05f, finder.slotRecords[0].scale, 1e-4);
    QList<Shape*> out;
    ASSERT_TRUE(finder.Apply(out));
    ASSERT_EQ(3, out.size());
    // A matched shape is replaced by a copy, while an unmatched one is passed through as the same
    // pointer, with the order kept.
    EXPECT_NE(&wide, out[0]);
    EXPECT_EQ(&narrow, out[1]);
    EXPECT_NEAR(3.0f, static_cast<RectShape*>(out[0])->Rx, 1e-4);
    // Just the resized copy is freed. The second entry is a local variable of this test, so
    // qDeleteAll would be wrong here.
    delete out[0];
}

TEST(SlotFinder, OpenPathsAreNeverSearched)
{
    PathSet set;
    // The same 3 wide, 5 deep notch as in NotchedSquare, but the outline is never closed, so it
    // has no inside to cut a slot from.
    set.Polyline({ { 0, 20 }, { 8.5f, 20 }, { 8.5f, 15 }, { 11.5f, 15 }, { 11.5f, 20 }, { 20, 20 } }, false);
    SlotFinder finder;
    EXPECT_EQ(1, finder.BuildSelectionTree(set.list, nullptr, 0, 100));
    finder.Search();
    EXPECT_TRUE(finder.slotRecords.isEmpty());
}
