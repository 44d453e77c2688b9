/*
 * Checks growing and shrinking of closed paths, in one step, one input at a time or level by
 * level. A plain Offset leaves a result that TakeResultShapes hands to the caller, where Taken
 * frees it. The iterating form fills levels and levelTree instead, and the tests free these by
 * hand. The inputs stay with the PathSet or the test throughout. Results are judged by bounds,
 * distances, areas and vertex counts, since the order of the output vertices is not fixed.
 */
#include "geometry/ShapeOffsetter.h"

#include "GeometryTestPaths.h"
#include "geometry/PathTree.h"
#include "shapes/GroupShape.h"

#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <cmath>

using geotest::PathSet;

namespace {

// Owns the shapes taken from an offsetter and frees them even when an ASSERT leaves the test
// early. It must not be copied, as both copies would delete the same shapes. Path casts without a
// check, which relies on the results being plain paths.
struct Taken
{
    ~Taken() { qDeleteAll(shapes); }
    QList<Shape*> shapes;
    PathShape* Path(int i) const { return static_cast<PathShape*>(shapes[i]); }
};

// Starts from the first vertex so that the origin isn't drawn into the box, which means the path
// must have at least one vertex. Curves are not followed; the box covers vertices alone.
Rect2 Bounds(const PathShape& p)
{
    Rect2 r = Rect2::FromPoint(p.verts().first().pos);
    for (const Vert& v : p.verts())
        r.AddPoint(v.pos);
    return r;
}

// Measures to the vertices, not to the edges between them, so it tells whether a corner point
// exists at that place. Without vertices it returns 1e9.
float NearestTo(const PathShape& p, const Point2& at)
{
    float best = 1e9f;
    for (const Vert& v : p.verts())
        best = std::min(best, (v.pos - at).Length());
    return best;
}

} // namespace

TEST(ShapeOffsetter, RoundAndMiterCorners)
{
    struct Case
    {
        int joinMode;
        float cornerGap; // distance of the nearest vertex to (11, 11)
        bool sharp;
    };
    const Case cases[] = { { 0, std::sqrt(2.0f) - 1.0f, false }, { 1, 0.0f, false }, { 2, 0.0f, true } };
    for (const Case& c : cases) {
        PathSet s;
        s.Square(0, 0, 10);
        ShapeOffsetter off;
        off.inputs = s.list;
        off.delta = 1.0f;
        off.joinMode = c.joinMode;
        off.Offset(false, false);
        Taken t;
        off.TakeResultShapes(t.shapes);
        ASSERT_EQ(t.shapes.size(), 1) << c.joinMode;
        // Taking the shapes has to clear result, as two owners would otherwise hold the same
        // objects.
        EXPECT_EQ(off.result, nullptr);
        const PathShape& p = *t.Path(0);
        const Rect2 b = Bounds(p);
        EXPECT_NEAR(b.x, -1.0f, 1e-3f);
        EXPECT_NEAR(b.Right(), 11.0f, 1e-3f);
        EXPECT_NEAR(b.Bottom(), 11.0f, 1e-3f);
        ASSERT_FALSE(p.prims().isEmpty());
        EXPECT_EQ(p.prims().last().p1, 0) << "closed";
        if (c.sharp) {
            EXPECT_NEAR(NearestTo(p, Point2(11, 11)), 0.0f, 1e-3f);
            EXPECT_EQ(p.verts().size(), 4);
        } else if (c.joinMode == 0) {
            EXPECT_GT(p.verts().size(), 8);
            // The arc of radius 1 around (10, 10) passes the sharp corner (11, 11) at a distance
            // of sqrt(2) - 1, about 0.414. A limit of 0.3 leaves room for the arc being made of
            // short lines.
            EXPECT_GT(NearestTo(p, Point2(11, 11)), 0.3f) << "rounded, not sharp";
            for (const Vert& v : p.verts()) {
                // Every corner vertex lies on the radius-1 arc around its corner.
                const Point2 corner(v.pos.x > 5 ? 10.0f : 0.0f, v.pos.y > 5 ? 10.0f : 0.0f);
                // A vertex belongs to a corner when it is outside the old square in both x and y.
                // Those beyond just one side lie on the moved edges and are not measured.
                const bool onArc = (v.pos.x > 10 || v.pos.x < 0) && (v.pos.y > 10 || v.pos.y < 0);
                if (onArc) {
                    EXPECT_NEAR((v.pos - corner).Length(), 1.0f, 0.01f);
                }
            }
        }
        EXPECT_EQ(p.verts().first().c0, Point2(1, 0));
    }
}

TEST(ShapeOffsetter, OutlineAndHoleOrientedOppositeWhateverTheInput)
{
    // Four runs cover both drawing directions for each loop. Which loop is the hole must follow
    // from one lying inside the other, not from its direction.
    for (bool reverseOuter : { false, true })
        for (bool reverseHole : { false, true }) {
            PathSet s;
            s.Square(0, 0, 10, reverseOuter);
            s.Square(3, 3, 4, reverseHole);
            ShapeOffsetter off;
            off.inputs = s.list;
            off.delta = 1.0f;
            off.joinMode = 2;
            off.Offset(false, false);
            Taken t;
            off.TakeResultShapes(t.shapes);
            ASSERT_EQ(t.shapes.size(), 2);
            QList<float> widths;
            for (int i = 0; i < 2; ++i)
                widths.append(Bounds(*t.Path(i)).width);
            // Sorting makes the check independent of the order of the results. The hole shrinks
            // from 4 to 4 - 2 = 2 and the outline grows from 10 to 10 + 2 = 12.
            std::sort(widths.begin(), widths.end());
            EXPECT_NEAR(widths[0], 2.0f, 1e-3f) << "the hole shrinks";
            EXPECT_NEAR(widths[1], 12.0f, 1e-3f) << "the outline grows";
        }
}

// A hole that touches its outline is still a hole: shrinking the region grows it.
// Taken for an outline of its own, it would shrink and leave slivers inside itself,
// where a tool must not go. The last case is the pair of loops the even-odd union
// makes of a self-crossing outline; its hole also touches itself.
TEST(ShapeOffsetter, InsetKeepsClearOfAHoleTouchingTheOutline)
{
    using Ring = QList<Point2>;
    // Takes whole numbers of 1/2048, the same factor that converts arcTolerance below. These
    // values fit a float exactly after the division, so points shared by two rings stay identical
    // and the rings really touch.
    const auto inUnits = [](std::initializer_list<std::pair<int, int>> pts) {
        Ring r;
        for (const auto& [x, y] : pts)
            r.append(Point2(float(x / 2048.0), float(y / 2048.0)));
        return r;
    };
    const Ring square { Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(0, 20) };
    struct Case
    {
        const char* label;
        QList<Ring> rings;
        float inset;
    };
    const Case cases[] = {
        { "hole at a corner", { square, { Point2(0, 0), Point2(3, 8), Point2(8, 3) } }, 1.0f },
        { "hole on an edge", { square, { Point2(10, 0), Point2(7, 5), Point2(13, 5) } }, 1.0f },
        { "loops of a self-crossing outline",
            { inUnits({ { -12616, -198105 }, { 209509, -36592 }, { -147298, -11010 }, { -379505, 400059 },
                  { -169131, -1889 }, { -195885, -7526 }, { -166984, -9598 }, { -105627, -317644 },
                  { 99340, -329529 } }),
                inUnits({ { -165022, -9739 }, { -166984, -9598 }, { -168144, -3774 }, { -169131, -1889 },
                    { -168544, -1765 }, { -168144, -3774 }, { -165022, -9739 }, { -147298, -11010 },
                    { -98680, -97076 }, { -12616, -198105 }, { -19935, -203427 }, { -47204, -234845 } }) },
            0.5f },
    };
    for (const Case& c : cases) {
        PathSet s;
        for (const Ring& r : c.rings) {
            // The list keeps plain pointers into store, so store must not move its elements when
            // more are added.
            PathShape* p = &s.store.emplace_back();
            s.list.append(p);
            for (const Point2& q : r)
                p->AddVert(q);
            for (int i = 0; i < r.size(); ++i)
                p->AddPrim(Prim::Line, i, (i + 1) % int(r.size()));
        }
        ShapeOffsetter off;
        off.inputs = s.list;
        off.delta = -c.inset;
        off.arcTolerance = 4.0;
        off.Offset(false, false);
        Taken t;
        off.TakeResultShapes(t.shapes);
        ASSERT_FALSE(t.shapes.isEmpty()) << c.label;
        // Converts the arc tolerance to shape units and adds a little for rounding: 4 / 2048 +
        // 0.001 is about 0.003. With an inset of 1, a vertex may thus come as near as 0.997 to the
        // boundary.
        const double tolerance = off.arcTolerance / 2048.0 + 1e-3;
        int wrong = 0;
        for (Shape* shape : t.shapes) {
            for (const Vert& v : static_cast<PathShape*>(shape)->verts()) {
                const double x = v.pos.x, y = v.pos.y;
                bool inside = false;
                double nearest = 1e300;
                for (const Ring& r : c.rings) {
                    for (qsizetype i = 0, j = r.size() - 1; i < r.size(); j = i++) {
                        const double ax = r[j].x, ay = r[j].y, dx = r[i].x - ax, dy = r[i].y - ay;
                        // Even-odd test along a ray towards greater x, with the rings taken
                        // together, so a point in a hole counts as outside. In the first case (4,
                        // 4) crosses the square at x = 20 and the hole's edge at x = 7: two flips,
                        // outside. Comparing both ends with y first skips horizontal edges, so dy
                        // is never zero in the division.
                        if ((ay > y) != (r[i].y > y) && x < ax + (y - ay) * dx / dy) inside = !inside;
                        const double l2 = dx * dx + dy * dy;
                        // The nearest point of the edge, clamped to its ends. The test of l2
                        // avoids dividing by zero if two neighbouring points coincide; the edge
                        // then counts as that single point.
                        const double k
                            = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
                        nearest = std::min(nearest, std::hypot(ax + k * dx - x, ay + k * dy - y));
                    }
                }
                if (!inside || nearest < c.inset - tolerance) {
                    // Details are printed for the first three bad vertices of a case, while the
                    // count goes on for the check after the loop.
                    if (++wrong <= 3)
                        ADD_FAILURE()
                            << c.label << ": (" << x << ", " << y << ") "
                            << (inside ? "inside, " : "outside, ") << nearest << " from the boundary";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.label;
    }
}

TEST(ShapeOffsetter, FiltersBeforeTheClipper)
{
    PathSet s;
    s.Square(0, 0, 1);
    ShapeOffsetter off;
    off.inputs = s.list;
    // An inset of 0.6 from each side needs a width of 1.2 and the square has 1, so nothing can be
    // left. The second offsetter does the same without dropVanishing, and the outcome must not
    // differ.
    off.delta = -0.6f;
    off.dropVanishing = true;
    off.Offset(false, false);
    EXPECT_EQ(off.result, nullptr);

    ShapeOffsetter plain;
    plain.inputs = s.list;
    plain.delta = -0.6f;
    plain.Offset(false, false);
    EXPECT_EQ(plain.result, nullptr);

    PathSet holed;
    holed.Square(0, 0, 10);
    holed.Square(3, 3, 4);
    ShapeOffsetter outer;
    outer.inputs = holed.list;
    outer.delta = -1.0f;
    outer.joinMode = 2;
    outer.outerOnly = true;
    outer.Offset(false, false);
    Taken t;
    outer.TakeResultShapes(t.shapes);
    ASSERT_EQ(t.shapes.size(), 1) << "the hole is ignored";
    // The outline shrinks from 10 to 8. With outerOnly the hole yields no shape of its own.
    EXPECT_NEAR(Bounds(*t.Path(0)).width, 8.0f, 1e-3f);
}

TEST(ShapeOffsetter, ArcToleranceAndCaching)
{
    PathSet s;
    s.Square(0, 0, 10);
    ShapeOffsetter off;
    off.inputs = s.list;
    // The arc tolerance chosen when none is set depends on the signed distance: -0.5 gives 0.8 but
    // +0.5 gives 2.0. For growing, the change lies above 0.1 and no later than 0.2.
    const struct
    {
        float delta;
        double tolerance;
    } cases[] = { { -0.5f, 0.8 }, { 0.1f, 0.8 }, { 0.2f, 2.0 }, { 0.5f, 2.0 } };
    // Runs the first offset and keeps its flattened paths. As these are pointers, the comparison
    // after the loop shows that the same objects were used again.
    const QList<PathShape*> firstFlat = [&] {
        off.delta = cases[0].delta;
        off.Offset(false, false);
        return off.flatPaths;
    }();
    EXPECT_DOUBLE_EQ(off.usedArcTolerance, 0.8);
    for (const auto& c : cases) {
        Taken t;
        // Collects the result of the previous Offset before the next one is started; on the first
        // pass that is the one made in the lambda above.
        off.TakeResultShapes(t.shapes);
        off.delta = c.delta;
        off.Offset(false, false);
        EXPECT_DOUBLE_EQ(off.usedArcTolerance, c.tolerance) << c.delta;
        off.TakeResultShapes(t.shapes);
    }
    // Five offsets have run by now, with changing distances. The distance plays no part in
    // flattening, so the cached paths stay valid.
    EXPECT_EQ(off.flattenCount, 1) << "the same inputs are flattened once";
    EXPECT_EQ(off.flatPaths, firstFlat);
    off.arcTolerance = 4.0;
    off.Offset(false, false);
    // A tolerance set by the caller takes precedence over the one chosen from the distance.
    EXPECT_DOUBLE_EQ(off.usedArcTolerance, 4.0);
    Taken t;
    off.TakeResultShapes(t.shapes);
    off.Offset(true, false);
    EXPECT_EQ(off.flattenCount, 2) << "another tolerance flattens again";
    Taken t2;
    off.TakeResultShapes(t2.shapes);
}

TEST(ShapeOffsetter, IteratingFormMakesLevelsUntilNothingIsLeft)
{
    PathSet s;
    s.Square(0, 0, 10);
    ShapeOffsetter off;
    off.inputs = s.list;
    off.delta = -1.0f;
    off.joinMode = 2;
    off.iterate = true;
    geotest::CountingProgress counter;
    off.progress = &counter;
    off.progressMin = 0;
    off.progressMax = 100;
    off.Offset(false, false);
    // Each step takes 2 off the width, so 10, 8, 6, 4 and 2 remain and the next step leaves
    // nothing. The untouched outline counts as the first level.
    ASSERT_EQ(off.levels.size(), 5);
    ASSERT_NE(off.levelTree, nullptr);
    EXPECT_GE(counter.updates, 1);
    // Last level first: widths 2, 4, 6, 8, 10.
    for (int i = 0; i < 5; ++i) {
        auto* p = static_cast<PathShape*>(off.levels[i]);
        EXPECT_NEAR(Bounds(*p).width, 2.0f + 2.0f * float(i), 1e-3f) << i;
        // The nodes run parallel to levels. Depth 0 is the original outline, so the innermost
        // square, which comes first, has depth 4.
        EXPECT_EQ(off.levelTree->nodes[i]->depth, 4 - i);
    }
    // Both belong to the caller in the iterating form. The tree refers to the shapes without
    // owning them, so each is deleted separately.
    qDeleteAll(off.levels);
    delete off.levelTree;
}

TEST(ShapeOffsetter, CancelStopsAfterTheCurrentLevel)
{
    PathSet s;
    s.Square(0, 0, 10);
    ShapeOffsetter off;
    off.inputs = s.list;
    off.delta = -1.0f;
    off.joinMode = 2;
    off.iterate = true;
    geotest::CountingProgress counter;
    // A cancelled run keeps the level it had finished, and that level and the tree still have to
    // be freed here.
    counter.cancelAfter = 1;
    off.progress = &counter;
    off.progressMax = 100;
    off.Offset(false, false);
    EXPECT_EQ(off.levels.size(), 1);
    qDeleteAll(off.levels);
    delete off.levelTree;
}

TEST(ShapeOffsetter, SourceIdsAndOffsetEach)
{
    PathSet s;
    s.Square(0, 0, 10);
    // Grown by 1, the squares end at x = 11 and begin at x = 19, so they stay apart and each
    // result traces back to one input.
    s.Square(20, 0, 10);
    ShapeOffsetter off;
    off.inputs = s.list;
    off.delta = 1.0f;
    off.joinMode = 2;
    QList<QList<int32_t>> ids;
    off.Offset(false, false, &ids);
    ASSERT_EQ(ids.size(), 2);
    QSet<int32_t> paths;
    for (const auto& list : ids) {
        // One id for each of the four vertices of a mitred square.
        EXPECT_EQ(list.size(), 4);
        for (int32_t id : list)
            paths.insert(id >> 16);
    }
    EXPECT_EQ(paths, QSet<int32_t>({ 0, 1 }));
    Taken first;
    off.TakeResultShapes(first.shapes);

    // Overlapping squares merge when offset together but not one by one.
    PathSet o;
    o.Square(0, 0, 10);
    o.Square(5, 0, 10);
    ShapeOffsetter together;
    together.inputs = o.list;
    together.delta = 1.0f;
    together.Offset(false, false);
    Taken a;
    together.TakeResultShapes(a.shapes);
    EXPECT_EQ(a.shapes.size(), 1);
    ShapeOffsetter each;
    each.inputs = o.list;
    each.delta = 1.0f;
    each.OffsetEach(false, false);
    // Working through the inputs one at a time must leave the caller's list as it was.
    EXPECT_EQ(each.inputs, o.list);
    Taken b;
    each.TakeResultShapes(b.shapes);
    EXPECT_EQ(b.shapes.size(), 2);
}

TEST(ShapeOffsetter, IteratingFormMatchesOffsetsByTheWholeDistance)
{
    // A wavy outline whose crests are sharper than the step: every direct offset folds
    // back over itself, while each level grows from the smoother one before it.
    PathShape wavy;
    const int n = 600;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        // Twelve waves move the radius between 28.5 and 31.5, and 600 points draw each wave with
        // 50 lines.
        const double r = 30 + 1.5 * std::sin(12 * a);
        wavy.AddVert(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    for (int i = 0; i < n; ++i)
        wavy.AddPrim(Prim::Line, i, (i + 1) % n);

    const double wholeArea = std::fabs(wavy.SignedArea(nullptr));
    for (int joinMode : { 0, 2 }) {
        ShapeOffsetter off;
        off.inputs = { &wavy };
        off.delta = -1.9f;
        off.joinMode = joinMode;
        off.iterate = true;
        off.Offset(false, false);
        ASSERT_NE(off.levelTree, nullptr);
        QMap<int, double> levelArea;
        for (Shape* s : off.levels) {
            const PathTree::Node* node = off.levelTree->byShape.value(static_cast<PathShape*>(s));
            ASSERT_NE(node, nullptr);
            // A level may fall into several pieces, so their areas are summed by depth. The map
            // starts a new depth at 0.
            levelArea[node->depth] += std::fabs(static_cast<PathShape*>(s)->SignedArea(nullptr));
        }
        qDeleteAll(off.levels);
        delete off.levelTree;

        int direct = 0;
        // Offsets the original in one go by 1.9, 3.8, 5.7 and so on until nothing is left; direct
        // then holds the last step that gave a shape.
        for (int k = 1;; ++k) {
            ShapeOffsetter once;
            once.inputs = { &wavy };
            once.delta = -1.9f * float(k);
            once.joinMode = joinMode;
            once.Offset(false, false);
            Taken t;
            once.TakeResultShapes(t.shapes);
            if (t.shapes.isEmpty()) break;
            direct = k;
            double area = 0;
            for (int i = 0; i < t.shapes.size(); ++i)
                area += std::fabs(t.Path(i)->SignedArea(nullptr));
            // Each level may drift by a fraction of the arc tolerance from the one
            // before; only the last remnants, a few millimetres across, feel that.
            if (area < 0.01 * wholeArea) {
                // The margin is taken from the whole area because a relative one would be too
                // strict for a tiny remnant. value() gives 0 for a missing depth, so a level that
                // has already vanished passes if the direct remnant is small enough.
                EXPECT_NEAR(levelArea.value(k), area, 1e-5 * wholeArea)
                    << "level " << k << " join " << joinMode;
                continue;
            }
            // This has to come before the lookup with [], which would add a missing depth with
            // area 0 and so change the level count compared at the end.
            ASSERT_TRUE(levelArea.contains(k)) << "level " << k << " join " << joinMode;
            EXPECT_NEAR(levelArea[k], area, 1e-3 * area) << "level " << k << " join " << joinMode;
        }
        // The troughs lie about 28.5 from the centre. Fourteen steps reach 14 * 1.9 = 26.6 and
        // must leave something, while a fifteenth reaches 28.5 itself and may go either way. The
        // level count below is compared with direct + 1 because the original outline is depth 0.
        EXPECT_GE(direct, 14);
        // a sliver left by one form may be gone in the other
        EXPECT_LE(std::abs(int(levelArea.size()) - (direct + 1)), 1) << "levels 0 to " << direct;
    }
}
