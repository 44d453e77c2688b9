/*
 * Builds small drawings from rectangles and polylines and checks picking, path rebuilding, region
 * merging and erasing, and the arrangement cache on them. The segments become one Arrangement of
 * edges, faces and path records, which the operations change in place while reporting removed and
 * new records in a RegionOpResult. Removed records stay in the list with valid cleared and new
 * ones are appended, so record indices taken earlier still hold. Edge use, face groups and picking
 * follow the valid records, which is why many tests run an operation first and then pick again at
 * the same point.
 */
#include "geometry/arrangement/PathRebuild.h"
#include "geometry/arrangement/PlanarArrangementCache.h"
#include "geometry/arrangement/RegionOperations.h"
#include "geometry/tests/ArrangementTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace arrtest;

namespace {

// A: (0,0)-(20,10), B: (10,0)-(30,10); faces A only, the overlap, B only.
struct TwoRects
{
    Arrangement a;
    int onlyA = -1;
    int overlap = -1;
    int onlyB = -1;

    TwoRects()
    {
        QList<Seg> segs;
        AddRect(segs, 0, 0, 20, 10, 0, 0);
        AddRect(segs, 10, 0, 30, 10, 1, 1);
        // The lines x = 10 and x = 20 cut the two rectangles into three faces of 10 by 10. They
        // are looked up by an inner point, so no test depends on the order in which faces are
        // numbered.
        buildArrangement(a, segs);
        onlyA = FaceContaining(a, 5, 5);
        overlap = FaceContaining(a, 15, 5);
        onlyB = FaceContaining(a, 25, 5);
    }

    // Picks the new records by origin: -1 gives the merged shape, 0 or 1 what is left of that
    // rectangle.
    QList<int> NewFromSource(const RegionOpResult& r, int source) const
    {
        QList<int> out;
        for (const NewPathEntry& e : r.newPaths)
            if (e.source == source) out.append(e.path);
        return out;
    }
};

QList<int> Sorted(QList<int> v)
{
    // The argument is a copy, so the caller's list keeps its order.
    std::sort(v.begin(), v.end());
    return v;
}

QSet<int> AllEdges(const Arrangement& a)
{
    QSet<int> s;
    for (int e = 0; e < a.edges.size(); ++e)
        s.insert(e);
    return s;
}

} // namespace

TEST(ArrangementPicking, FaceAtPicksTheSmallestCoveringFace)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 30, 30, 0, 0);
    AddRect(segs, 10, 10, 20, 20, 1, 1);
    const Arrangement a = Build(segs);
    const int inner = FacesOfArea(a, 100).value(0);
    // The outer face is found by 900, the area within its outer border; the inner square's 100 is
    // not taken off.
    const int outer = FacesOfArea(a, 900).value(0);
    EXPECT_EQ(a.faceAt(Point2(15, 15)), inner);
    EXPECT_EQ(a.faceAt(Point2(5, 5)), outer);
    EXPECT_EQ(a.faceAt(Point2(50, 50)), -1);
    // On the shared border both paths contain the point; the smaller wins.
    EXPECT_EQ(a.faceAt(Point2(10, 15)), inner);
}

TEST(ArrangementPicking, EdgeAtHonoursToleranceAndUse)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    Arrangement a = Build(segs);
    const int bottom = EdgeBetween(a, { 0, 0 }, { 10, 0 });
    // The tolerance is inclusive: a point 0.5 away hits at tolerance 0.5, one 0.6 away does not.
    EXPECT_EQ(a.edgeAt(Point2(5, 0.5f), 0.5), bottom);
    EXPECT_EQ(a.edgeAt(Point2(5, 0.6f), 0.5), -1);
    // The centre is 5 from each side, far beyond the tolerance of 1.
    EXPECT_EQ(a.edgeAt(Point2(5, 5), 1.0), -1);
    // Once no record uses the square, none of its edges can be hit.
    a.paths[0].valid = false;
    // Edge use is derived from the valid records, so it has to be rebuilt after a record's flag is
    // changed by hand.
    a.rebuildEdgeUse();
    EXPECT_EQ(a.edgeAt(Point2(5, 0), 0.5), -1);
}

TEST(ArrangementPicking, EdgeRunFollowsTwoWayVerticesWithTheSameUsers)
{
    // A square with an open line from its corner outwards: the run along the square
    // stops at that corner, where three half-edges meet.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    // Copied before the open line is added below, so this arrangement holds the square alone.
    QList<Seg> square = segs;
    const Arrangement alone = Build(square);
    EXPECT_EQ(Sorted(alone.edgeRun(2)), (QList<int> { 0, 1, 2, 3 }));
    // The run starts with the edge it was asked for; the order of the others is left open by
    // sorting them above.
    EXPECT_EQ(alone.edgeRun(2).first(), 2);

    AddPolyline(segs, { { 10, 10 }, { 20, 20 } }, 1, 1, false);
    const Arrangement a = Build(segs);
    const int top = EdgeBetween(a, { 10, 10 }, { 0, 10 });
    const QList<int> run = a.edgeRun(top);
    // The run still has four edges: leaving (10, 10) along the top, it goes round the left, bottom
    // and right sides and ends at the same corner.
    EXPECT_EQ(run.size(), 4);
    EXPECT_FALSE(run.contains(EdgeBetween(a, { 10, 10 }, { 20, 20 })));

    // A polyline whose middle piece is shared with a second path: the run of an end
    // piece stops where the users change.
    QList<Seg> two;
    AddPolyline(two, { { 0, 0 }, { 10, 0 }, { 20, 0 } }, 0, 0, false);
    AddPolyline(two, { { 10, 0 }, { 20, 0 } }, 1, 1, false);
    const Arrangement b = Build(two);
    // The doubled piece becomes one edge with two users, so (10, 0) is still a two-way vertex.
    // Only the change from user 0 to users 0 and 1 ends the run there.
    EXPECT_EQ(b.edgeRun(EdgeBetween(b, { 0, 0 }, { 10, 0 })).size(), 1);
}

TEST(ArrangementPicking, GroupsJoinAcrossUnusedEdges)
{
    TwoRects t;
    EXPECT_NE(t.a.groupOf(t.onlyA), t.a.groupOf(t.overlap));
    EXPECT_EQ(t.a.facesOfGroup(t.overlap), QList<int> { t.overlap });
    EXPECT_TRUE(t.a.facesOfGroup(-1).isEmpty());
    // Face -1, which faceAt gives for a miss, can be passed straight on: it has group -1 and no
    // faces.
    EXPECT_EQ(t.a.groupOf(-1), -1);

    // Merging replaces both records, and no new one uses the edge at x = 10 between the two faces,
    // so they fall into one group. The edge at x = 20 is still drawn and keeps the third face
    // apart.
    applyFaceSelection(t.a, { t.onlyA, t.overlap }, true);
    EXPECT_EQ(t.a.groupOf(t.onlyA), t.a.groupOf(t.overlap));
    // The faces of a group come in ascending order, so the expected list is sorted and the result
    // is not.
    EXPECT_EQ(t.a.facesOfGroup(t.overlap), Sorted({ t.onlyA, t.overlap }));
    EXPECT_NE(t.a.groupOf(t.onlyB), t.a.groupOf(t.overlap));
}

TEST(ArrangementPicking, FacesNoShapeCoversJoinTheOutside)
{
    TwoRects t;
    // A full copy of the records, taken before the operation clears flags and appends to the list.
    const auto before = t.a.paths;
    applyFaceSelection(t.a, { t.overlap }, false);
    EXPECT_EQ(t.a.faceAt(Point2(15, 5)), -1);
    // With no valid record covering the face, it belongs to the outside and has group -1, though
    // the face itself still exists.
    EXPECT_EQ(t.a.groupOf(t.overlap), -1);
    EXPECT_EQ(t.a.faceAt(Point2(5, 5)), t.onlyA);

    // Putting the records back is enough to make the face pickable again, without another build.
    t.a.restorePaths(before);
    EXPECT_EQ(t.a.faceAt(Point2(15, 5)), t.overlap);
}

TEST(PathRebuild, ChainsPairHalfEdgesAtVertices)
{
    struct Case
    {
        const char* name;
        QList<Seg> segs;
        int records;
        int closed;
    };
    QList<Seg> cross, ell, tee, square;
    // The lines cross at (5, 5) and are cut there into four edges. Pairing the edges that run
    // straight on gives two chains; pairing round the corners would give bent ones.
    AddPolyline(cross, { { 0, 0 }, { 10, 10 } }, 0, 0, false);
    AddPolyline(cross, { { 0, 10 }, { 10, 0 } }, 0, 1, false);
    AddPolyline(ell, { { 0, 10 }, { 0, 0 }, { 10, 0 } }, 0, 0, false);
    // The stem meets the bar at a right angle, the bar's halves continue each other.
    AddPolyline(tee, { { 0, 0 }, { 20, 0 } }, 0, 0, false);
    // Three edges meet at (10, 0). The bar's halves pair up, which leaves the stem without a
    // partner, so it becomes a record of its own.
    AddPolyline(tee, { { 10, 0 }, { 10, 10 } }, 0, 1, false);
    AddRect(square, 0, 0, 10, 10, 0, 0);
    const Case cases[] = {
        { "crossing lines run straight through", cross, 2, 0 },
        { "two-way corner always pairs", ell, 1, 0 },
        { "stem starts its own chain", tee, 2, 0 },
        { "square closes", square, 1, 1 },
    };
    for (const Case& c : cases) {
        Arrangement a = Build(c.segs);
        RegionOpResult r;
        // New records go to the end of the list, so their indices start at the old size.
        const int before = int(a.paths.size());
        // No shape here has the number 7, so finding it in the entries shows that the source is
        // passed through unchanged.
        rebuildPathsFromEdges(a, AllEdges(a), 7, r);
        ASSERT_EQ(r.newPaths.size(), c.records) << c.name;
        int closed = 0;
        QSet<int> covered;
        for (const NewPathEntry& e : r.newPaths) {
            EXPECT_EQ(e.source, 7);
            EXPECT_GE(e.path, before);
            const auto& rec = a.paths[e.path];
            EXPECT_TRUE(rec.valid);
            ASSERT_EQ(rec.contours.size(), 1);
            // As many half-edges as distinct edges means that the chain walks no edge twice.
            EXPECT_EQ(rec.contours[0].size(), rec.edges.size()) << c.name;
            if (rec.closed) {
                ++closed;
                EXPECT_TRUE(rec.openEdges.isEmpty());
                EXPECT_EQ(rec.faces.size(), 1);
            } else {
                EXPECT_EQ(rec.openEdges, rec.edges);
                EXPECT_TRUE(rec.faces.isEmpty());
            }
            // Consecutive half-edges of a chain meet at a vertex.
            const auto& k = rec.contours[0];
            // The step from the last half-edge back to the first is not checked, since an open
            // chain has no such joint.
            for (int i = 0; i + 1 < k.size(); ++i)
                EXPECT_EQ(a.destination(k[i]), a.origin(k[i + 1])) << c.name;
            covered.unite(rec.edges);
        }
        EXPECT_EQ(closed, c.closed) << c.name;
        // Together the chains must use up the whole edge set, so that a rebuild loses no piece of
        // the drawing.
        EXPECT_EQ(covered, AllEdges(a)) << c.name;
    }
}

TEST(PathRebuild, EnclosedFacesNeedAClosedOutline)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddRect(segs, 20, 0, 30, 10, 1, 1);
    const Arrangement a = Build(segs);
    EXPECT_EQ(enclosedFaces(a, a.paths[0].edges), a.paths[0].faces);
    QSet<int> open = a.paths[0].edges;
    // It does not matter which edge the set yields first: without any one of the four sides the
    // outline is open and encloses nothing.
    open.remove(*open.cbegin());
    EXPECT_TRUE(enclosedFaces(a, open).isEmpty());
    EXPECT_TRUE(enclosedFaces(a, {}).isEmpty());
}

TEST(PathRebuild, EnclosedFacesExcludeFacesReachedAroundTheOutline)
{
    // A ring of four squares around a middle one; the outline of the middle square
    // has the whole ring inside its grown box, but only the middle is enclosed.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 30, 30, 0, 0);
    AddRect(segs, 10, 10, 20, 20, 1, 1);
    // The four lines lie on the middle square's sides and run on to the big square's border,
    // cutting it into nine cells of 10 by 10.
    AddPolyline(segs, { { 10, 0 }, { 10, 30 } }, 2, 2, false);
    AddPolyline(segs, { { 20, 0 }, { 20, 30 } }, 2, 3, false);
    AddPolyline(segs, { { 0, 10 }, { 30, 10 } }, 2, 4, false);
    AddPolyline(segs, { { 0, 20 }, { 30, 20 } }, 2, 5, false);
    const Arrangement a = Build(segs);
    EXPECT_EQ(a.faces.size(), 9);
    // The same face set would be wrong for the big square, whose record covers all nine cells, as
    // checked next.
    EXPECT_EQ(enclosedFaces(a, a.paths[1].edges), QSet<int> { FaceContaining(a, 15, 15) });
    EXPECT_EQ(a.paths[0].faces.size(), 9);
}

TEST(PathRebuild, EnclosedFacesFloodIntoPocketsOfTheOutline)
{
    // A U-shaped outline; a line closes its pocket and a square sits inside that. The
    // square's face touches only the pocket's face, both lie in the U's box, and yet
    // neither is enclosed by the U: the flood reaches the square through the pocket.
    QList<Seg> segs;
    AddPolyline(segs,
        { { 0, 0 }, { 30, 0 }, { 30, 30 }, { 20, 30 }, { 20, 10 }, { 10, 10 }, { 10, 30 }, { 0, 30 } }, 0, 0,
        true);
    AddPolyline(segs, { { 10, 30 }, { 20, 30 } }, 1, 1, false);
    AddRect(segs, 12, 12, 18, 18, 2, 2);
    const Arrangement a = Build(segs);
    ASSERT_EQ(a.faces.size(), 3);
    const int u = FaceContaining(a, 5, 5);
    // The U's box is 900 and its pocket 10 by 20, which leaves 700.
    EXPECT_NEAR(a.faces[u].area, 700, 1e-9);
    EXPECT_EQ(enclosedFaces(a, a.paths[0].edges), QSet<int> { u });
    EXPECT_EQ(a.paths[0].faces, QSet<int> { u });
    // The small square's record is unaffected by the U around it and covers just its own face.
    EXPECT_EQ(a.paths[2].faces, QSet<int> { FaceContaining(a, 15, 15) });
}

TEST(PathRebuild, ClosedPathsTraceOuterContourFirst)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 30, 30, 0, 0);
    AddRect(segs, 10, 10, 20, 20, 1, 1);
    Arrangement a = Build(segs);
    const int ring = FacesOfArea(a, 900).value(0);
    QSet<int> kept;
    RegionOpResult r;
    // Only the ring is selected, so the inner square's sides become a border too: four outer and
    // four inner edges make the eight. The edges drawn are also collected in kept.
    rebuildClosedPaths(a, { ring }, -1, kept, r);
    ASSERT_EQ(r.newPaths.size(), 1);
    const auto& rec = a.paths[r.newPaths[0].path];
    EXPECT_TRUE(rec.closed);
    ASSERT_EQ(rec.contours.size(), 2);
    // Both contours have four half-edges, so their lengths cannot tell which is the outer one; the
    // loop at the end does.
    EXPECT_EQ(rec.contours[0].size(), 4);
    EXPECT_EQ(rec.contours[1].size(), 4);
    EXPECT_EQ(rec.edges.size(), 8);
    EXPECT_EQ(kept, rec.edges);
    // The outer contour is the one of the square around everything.
    for (int h : rec.contours[0])
        EXPECT_TRUE(a.paths[0].edges.contains(h >> 1));
}

TEST(PathRebuild, ClosedPathsGroupFacesAcrossEdgesNotVertices)
{
    // Two squares sharing a side, and two meeting only at a corner.
    QList<Seg> side, corner;
    AddRect(side, 0, 0, 10, 10, 0, 0);
    AddRect(side, 10, 0, 20, 10, 1, 1);
    AddRect(corner, 0, 0, 10, 10, 0, 0);
    AddRect(corner, 10, 10, 20, 20, 1, 1);
    struct Case
    {
        QList<Seg> segs;
        int records;
        int contourLength;
    };
    // In the first case the common side at x = 10 lies between two selected faces and drops out,
    // leaving 3 + 3 = 6 edges in one outline. In the second the squares share only the vertex (10,
    // 10), so each keeps its own outline of four.
    for (const Case& c : { Case { side, 1, 6 }, Case { corner, 2, 4 } }) {
        Arrangement a = Build(c.segs);
        QSet<int> all;
        for (int f = 0; f < a.faces.size(); ++f)
            all.insert(f);
        // Fresh for each case: edge numbers start again with each arrangement, so leftovers would
        // stand for other edges.
        QSet<int> kept;
        RegionOpResult r;
        rebuildClosedPaths(a, all, -1, kept, r);
        ASSERT_EQ(r.newPaths.size(), c.records);
        for (const NewPathEntry& e : r.newPaths) {
            ASSERT_EQ(a.paths[e.path].contours.size(), 1);
            EXPECT_EQ(a.paths[e.path].contours[0].size(), c.contourLength);
        }
    }
}

TEST(PathRebuild, SourcedGroupsAlreadyDrawnAreSkipped)
{
    TwoRects t;
    // These are A's own edges. The face's right side at x = 10 is drawn by B alone and is not
    // among them, yet the group of source 0 counts as drawn.
    QSet<int> kept = t.a.paths[0].edges;
    RegionOpResult r;
    rebuildClosedPaths(t.a, { t.onlyA }, 0, kept, r);
    EXPECT_TRUE(r.newPaths.isEmpty());
    // With nothing kept, the same call does make the record, so the skip above came from kept and
    // not from the face.
    kept.clear();
    rebuildClosedPaths(t.a, { t.onlyA }, 0, kept, r);
    EXPECT_EQ(r.newPaths.size(), 1);
}

TEST(RegionOperations, MergeOverlapMakesThreeShapes)
{
    TwoRects t;
    const RegionOpResult r = applyFaceSelection(t.a, { t.overlap }, true);
    // Both rectangles contain the overlap, so both are replaced: one record for the merged face
    // and one for the rest of each.
    EXPECT_EQ(r.removedPaths, (QList<int> { 0, 1 }));
    EXPECT_EQ(r.containingPaths, (QList<int> { 0, 1 }));
    const QList<int> merged = t.NewFromSource(r, -1);
    const QList<int> fromA = t.NewFromSource(r, 0);
    const QList<int> fromB = t.NewFromSource(r, 1);
    ASSERT_EQ(merged.size(), 1);
    ASSERT_EQ(fromA.size(), 1);
    ASSERT_EQ(fromB.size(), 1);
    EXPECT_EQ(r.newPaths.size(), 3);
    EXPECT_EQ(t.a.paths[merged[0]].faces, QSet<int> { t.overlap });
    EXPECT_EQ(t.a.paths[fromA[0]].faces, QSet<int> { t.onlyA });
    EXPECT_EQ(t.a.paths[fromB[0]].faces, QSet<int> { t.onlyB });
    EXPECT_FALSE(t.a.paths[0].valid);
    EXPECT_FALSE(t.a.paths[1].valid);
    for (int p : { merged[0], fromA[0], fromB[0] }) {
        EXPECT_TRUE(t.a.paths[p].closed);
        EXPECT_EQ(t.a.paths[p].contours.size(), 1);
        // No shape in the drawing owns a new record yet, which -1 marks.
        EXPECT_EQ(t.a.paths[p].ownerShape, -1);
    }
}

TEST(RegionOperations, EraseOverlapLeavesTwoShapes)
{
    TwoRects t;
    const RegionOpResult r = applyFaceSelection(t.a, { t.overlap }, false);
    EXPECT_EQ(r.removedPaths, (QList<int> { 0, 1 }));
    // Erasing makes no merged record, so nothing comes from source -1; only the remainders of A
    // and B are rebuilt.
    EXPECT_TRUE(t.NewFromSource(r, -1).isEmpty());
    ASSERT_EQ(t.NewFromSource(r, 0).size(), 1);
    ASSERT_EQ(t.NewFromSource(r, 1).size(), 1);
    EXPECT_EQ(t.a.paths[t.NewFromSource(r, 0)[0]].faces, QSet<int> { t.onlyA });
    EXPECT_EQ(t.a.paths[t.NewFromSource(r, 1)[0]].faces, QSet<int> { t.onlyB });
}

TEST(RegionOperations, MergeWholeOfOneShapeDropsIt)
{
    TwoRects t;
    const RegionOpResult r = applyFaceSelection(t.a, { t.onlyA, t.overlap }, true);
    const QList<int> merged = t.NewFromSource(r, -1);
    ASSERT_EQ(merged.size(), 1);
    // The two faces make up the whole of A, so the merged outline has A's edges. The old record is
    // no longer valid, but its edge set can still be read.
    EXPECT_EQ(t.a.paths[merged[0]].edges, t.a.paths[0].edges);
    // A has no face left outside the selection, so no remainder is made for it.
    EXPECT_TRUE(t.NewFromSource(r, 0).isEmpty());
    ASSERT_EQ(t.NewFromSource(r, 1).size(), 1);
    EXPECT_EQ(t.a.paths[t.NewFromSource(r, 1)[0]].faces, QSet<int> { t.onlyB });
}

TEST(RegionOperations, EmptySelectionChangesNothing)
{
    TwoRects t;
    const int count = int(t.a.paths.size());
    // Kept for comparison, since an operation that does anything works the groups out anew.
    const QList<int> groups = t.a.groupOfFace;
    const RegionOpResult r = applyFaceSelection(t.a, {}, true);
    EXPECT_TRUE(r.removedPaths.isEmpty());
    EXPECT_TRUE(r.newPaths.isEmpty());
    EXPECT_EQ(t.a.paths.size(), count);
    EXPECT_EQ(t.a.groupOfFace, groups);
    EXPECT_TRUE(t.a.paths[0].valid);
}

TEST(RegionOperations, OpenPathBorderingSelectionLosesThoseEdges)
{
    // An open line along the square's bottom and on beyond it.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddPolyline(segs, { { 0, 0 }, { 10, 0 }, { 20, 0 } }, 1, 1, false);
    Arrangement a = Build(segs);
    // The square is the only face, so its index is 0.
    const RegionOpResult r = applyFaceSelection(a, { 0 }, true);
    EXPECT_TRUE(r.removedPaths.contains(1));
    // The line is removed because it borders the selection, but it covers no face and so is not
    // listed as containing it.
    EXPECT_FALSE(r.containingPaths.contains(1));
    QList<int> fromLine;
    for (const NewPathEntry& e : r.newPaths)
        if (e.source == 1) fromLine.append(e.path);
    ASSERT_EQ(fromLine.size(), 1);
    // The piece from (0, 0) to (10, 0) now belongs to the merged outline; the line keeps the piece
    // beyond the square.
    EXPECT_EQ(a.paths[fromLine[0]].edges, QSet<int> { EdgeBetween(a, { 10, 0 }, { 20, 0 }) });
}

TEST(RegionOperations, RecordDrawnTwiceAlongTheSelectionIsDroppedOnce)
{
    // Square B sits against square A and is drawn twice (shapes 1 and 2). Erasing A's
    // face touches neither copy of B, but both border it and every edge of each is
    // drawn by the other: the first copy goes, the second is then alone and stays.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddRect(segs, 10, 0, 20, 10, 1, 1);
    AddRect(segs, 10, 0, 20, 10, 2, 2);
    Arrangement a = Build(segs);
    const int left = FaceContaining(a, 5, 5);
    const RegionOpResult r = applyFaceSelection(a, { left }, false);
    EXPECT_EQ(r.removedPaths, (QList<int> { 0, 1 }));
    EXPECT_EQ(r.containingPaths, QList<int> { 0 });
    // A had no other face, and the second copy of B stays as it is, so nothing has to be rebuilt.
    EXPECT_TRUE(r.newPaths.isEmpty());
    EXPECT_FALSE(a.paths[1].valid);
    EXPECT_TRUE(a.paths[2].valid);
    // Clearing the flag is not enough: the dropped copy must also be gone from the edges' user
    // lists, which later decisions read.
    for (const auto& e : a.edges)
        EXPECT_FALSE(e.paths.contains(1));
    // The face stays pickable through the remaining copy, while A's face has no record left.
    EXPECT_EQ(a.faceAt(Point2(15, 5)), FaceContaining(a, 15, 5));
    EXPECT_EQ(a.faceAt(Point2(5, 5)), -1);
}

TEST(RegionOperations, EraseEdgeRunSplitsAndDrops)
{
    QList<Seg> line;
    AddPolyline(line, { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 } }, 0, 0, false);
    AddPolyline(line, { { 15, -5 }, { 15, 5 } }, 1, 1, false);
    Arrangement a = Build(line);
    // The crossing line cuts the middle piece at x = 15, so the run from 10 to 20 consists of two
    // edges.
    const QList<int> run { EdgeBetween(a, { 10, 0 }, { 15, 0 }), EdgeBetween(a, { 15, 0 }, { 20, 0 }) };
    RegionOpResult r = eraseEdgeRun(a, run);
    EXPECT_EQ(r.removedPaths, QList<int> { 0 });
    // An edge run selects no faces, so no record can contain the selection.
    EXPECT_TRUE(r.containingPaths.isEmpty());
    // What is left are the pieces from 0 to 10 and from 20 to 30. They no longer touch, so they
    // become two records, both from source 0.
    ASSERT_EQ(r.newPaths.size(), 2);
    for (const NewPathEntry& e : r.newPaths) {
        EXPECT_EQ(e.source, 0);
        EXPECT_FALSE(a.paths[e.path].closed);
        EXPECT_EQ(a.paths[e.path].edges.size(), 1);
    }
    // The crossing line is untouched: it never used the run.
    EXPECT_TRUE(a.paths[1].valid);

    QList<Seg> square;
    AddRect(square, 0, 0, 10, 10, 0, 0);
    Arrangement b = Build(square);
    // On a lone square the run is the whole outline, so the shape goes without a successor and its
    // face with it.
    r = eraseEdgeRun(b, b.edgeRun(0));
    EXPECT_EQ(r.removedPaths, QList<int> { 0 });
    EXPECT_TRUE(r.newPaths.isEmpty());
    EXPECT_EQ(b.faceAt(Point2(5, 5)), -1);
}

TEST(RegionOperations, EraseSharedEdgeRebuildsBothShapes)
{
    TwoRects t;
    // The overlap's left side (x = 10) is B's alone; the top side of the overlap is
    // used by both shapes.
    const int shared = EdgeBetween(t.a, { 10, 10 }, { 20, 10 });
    ASSERT_EQ(t.a.edges[shared].paths, (QList<int> { 0, 1 }));
    const RegionOpResult r = eraseEdgeRun(t.a, { shared });
    EXPECT_EQ(r.removedPaths, (QList<int> { 0, 1 }));
    // A closed outline with one gap is still one chain, so each rectangle gives a single open
    // record, in the order of the sources.
    ASSERT_EQ(r.newPaths.size(), 2);
    EXPECT_EQ(r.newPaths[0].source, 0);
    EXPECT_EQ(r.newPaths[1].source, 1);
    for (const NewPathEntry& e : r.newPaths) {
        EXPECT_FALSE(t.a.paths[e.path].closed);
        EXPECT_FALSE(t.a.paths[e.path].edges.contains(shared));
        // Once open, a record covers no faces, even though most of its border is still drawn.
        EXPECT_TRUE(t.a.paths[e.path].faces.isEmpty());
    }
}

TEST(PlanarArrangementCache, ReusesTheBuildUntilTheProjectChanges)
{
    QList<Seg> two;
    AddRect(two, 0, 0, 20, 10, 0, 0);
    AddRect(two, 10, 0, 30, 10, 1, 1);
    QList<Seg> one;
    AddRect(one, 0, 0, 10, 10, 0, 0);

    PlanarArrangementCache cache;
    EXPECT_FALSE(cache.isValid());
    // A reference into the cache: the merge below changes the cached arrangement itself, not a
    // copy.
    Arrangement& a = cache.arrangementFor(two);
    EXPECT_EQ(a.faces.size(), 3);
    // Taken before the merge appends its records, as the size to which the list must return.
    const int built = int(a.paths.size());
    applyFaceSelection(a, { a.faceAt(Point2(15, 5)) }, true);
    ASSERT_GT(a.paths.size(), built);

    // Same selection: the records come back as the build made them.
    Arrangement& again = cache.arrangementFor(two);
    // The same object is handed out again, so the records reached through the earlier reference
    // are reset as well.
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(again.paths.size(), built);
    EXPECT_TRUE(again.paths[0].valid && again.paths[1].valid);
    // Picking works on the restored records too, not just their count and flags.
    EXPECT_EQ(again.faceAt(Point2(15, 5)), FaceContaining(again, 15, 5));

    // Other segments force a new build, here with a single face, although no event was handled in
    // between.
    EXPECT_EQ(cache.arrangementFor(one).faces.size(), 1);

    struct Case
    {
        unsigned event;
        bool drops;
    };
    for (const Case& c :
        { Case { 1001, false }, Case { 1014, false }, Case { 1010, true }, Case { 1012, true } }) {
        // Filled anew for each case; otherwise the cache would still be empty after an event that
        // drops it, and the next case would not test its own event.
        cache.arrangementFor(one);
        cache.handleEvent(c.event);
        EXPECT_EQ(cache.isValid(), !c.drops) << c.event;
    }
}
