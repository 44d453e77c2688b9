#include "editor/tests/ToolTestSupport.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/SelectionTool.h"
#include "editor/Snapper.h"

#include <memory>

#include <cmath>

namespace {

// 4 pixels per millimetre: one pixel is 0.25 mm; ObjSnap 10 pixels.
class Snapper : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        prefs.ObjSnap = 10;
        prefs.ObjSnapEnabled = true;
    }
    static constexpr float Px = 0.25f;
    void TearDown() override
    {
        probe.reset();
        ToolFixture::TearDown();
    }
    // Any tool reaches the snapper.
    std::unique_ptr<SelectionTool> probe = std::make_unique<SelectionTool>(&view);

    SnapResult Snap(Point2& p, int flags = SnapFlagNoControls, Shape* excluded = nullptr, int vertex = -1,
        int segment = -1)
    {
        SnapResult r;
        probe->SnapPoint(p, excluded, vertex, segment, &r, flags, false);
        return r;
    }
};

TEST_F(Snapper, GridRelativeToTheWorkpieceOriginWithinTwelvePixels)
{
    prefs.ObjSnapEnabled = false;
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 10;
    window.origin = Point2(3, 3);
    Point2 p(14.9f, 3.2f); // 1.91 mm from (13, 3)
    SnapResult r = Snap(p);
    EXPECT_EQ(r.kind, SnapGrid);
    EXPECT_FLOAT_EQ(p.x, 13.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_EQ(r.target, nullptr);
    EXPECT_EQ(r.index, -1);

    view.scale = 8; // 12 pixels are 1.5 mm now
    p = Point2(14.9f, 3.2f);
    r = Snap(p);
    EXPECT_EQ(r.kind, SnapNone);
    EXPECT_FLOAT_EQ(p.x, 14.9f);

    // Off, or a zero step, or the no-grid flag: nothing.
    view.scale = 4;
    p = Point2(14.9f, 3.2f);
    probe->SnapPoint(p, nullptr, -1, -1, &r, SnapFlagNoGrid, false);
    EXPECT_FLOAT_EQ(p.x, 14.9f);
    prefs.GridSnap = 0;
    EXPECT_FALSE(probe->SnapPoint(p, nullptr, -1, -1, nullptr, 0, false));
}

TEST_F(Snapper, NodeFivePixelsAwayBeatsGridTwoPixelsAway)
{
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 10;
    Shape* line = AddPolyline({ { 10 + 7 * Px, 10 }, { 10 + 7 * Px, 30 } });
    Point2 p(10 + 2 * Px, 10); // grid (10, 10) 2 pixels away, node 5 pixels away
    const SnapResult r = Snap(p);
    EXPECT_EQ(r.kind, SnapNode) << "grid scores 2 + 4 pixels";
    EXPECT_EQ(r.target, line);
    EXPECT_EQ(r.index, 0);
    EXPECT_NEAR(r.distance, 5 * Px, 1e-5f);
    EXPECT_FLOAT_EQ(p.x, 10 + 7 * Px);

    // Seven pixels away the node loses to the grid.
    static_cast<PathShape*>(line)->Verts.Replace(
        { Vert(Point2(10 + 9 * Px, 10)), Vert(Point2(10 + 9 * Px, 30)) });
    line->InvalidateAll();
    sendLaserEvent(LE_SHAPES_EDITED); // as every edit reports itself
    p = Point2(10 + 2 * Px, 10);
    EXPECT_EQ(Snap(p).kind, SnapGrid);
}

TEST_F(Snapper, PointOnALineScoresTwoPixelsMore)
{
    AddPolyline({ { -20, 0 }, { 40, 0 } });
    Shape* post = AddPolyline({ { 4 * Px, 3 * Px }, { 4 * Px, 20 } });
    Point2 p(0, 3 * Px); // the line 3 pixels below, the post's node 4 pixels right
    const SnapResult r = Snap(p);
    EXPECT_EQ(r.kind, SnapNode);
    EXPECT_EQ(r.candidate, post);

    // Without the node the line wins at 3 + 2 pixels.
    post->SetFlag(Shape::Locked, true);
    p = Point2(0, 3 * Px);
    const SnapResult onLine = Snap(p, SnapFlagNoControls | SnapFlagSkipLocked);
    EXPECT_EQ(onLine.kind, SnapOnSegment);
    EXPECT_NEAR(onLine.distance, 5 * Px, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
}

TEST_F(Snapper, CrossingBeatsACloserNode)
{
    Shape* across = AddPolyline({ { 8, 10 }, { 30, 10 } });
    AddPolyline({ { 10, 0 }, { 10, 30 } });
    // 3 pixels (0.75 mm) from the node (8, 10), 6 pixels (1.5 mm) from the
    // crossing (10, 10).
    const float a = (4.0f - 2.25f + 0.5625f) / 4.0f;
    Point2 p(8 + a, 10 + std::sqrt(0.5625f - a * a));
    const SnapResult r = Snap(p);
    EXPECT_EQ(r.kind, SnapIntersection);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 10.0f, 1e-4f);
    EXPECT_EQ(r.target, across);
    EXPECT_NEAR(r.distance, 1.5f, 1e-3f);
}

TEST_F(Snapper, ConnectedSegmentsMeetAtTheirNodeNotACrossing)
{
    AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    Point2 p(10 - 2 * Px, 2 * Px);
    EXPECT_EQ(Snap(p).kind, SnapNode);
}

TEST_F(Snapper, CrossingsOnlyAmongFewCandidates)
{
    // Lines through one point, their midpoints far away: each offers one
    // point on its segment near the pointer.
    auto addFan = [&](int count) {
        for (int k = 0; k < count; ++k) {
            const float a = k * 3.14159265f / 30;
            const Point2 d(std::cos(a), std::sin(a));
            AddPolyline({ Point2(50, 50) - d * 20.0f, Point2(50, 50) + d * 80.0f });
        }
    };
    addFan(29);
    Point2 p(50 + Px, 50 + Px);
    EXPECT_EQ(Snap(p).kind, SnapIntersection) << "29 candidates";

    AddPolyline({ { 50 - 20, 50 + 0.01f }, { 50 + 80, 50 + 0.01f } });
    p = Point2(50 + Px, 50 + Px);
    EXPECT_EQ(Snap(p).kind, SnapOnSegment) << "30 candidates: no crossing is computed";
}

TEST_F(Snapper, AltWidensTheReachAndTheGridHandicap)
{
    Shape* line = AddPolyline({ { 15 * Px, 0 }, { 15 * Px, 30 } });
    Point2 p(0, 0);
    EXPECT_EQ(Snap(p).kind, SnapNone) << "15 pixels is beyond 10";
    view.modifiers = Qt::AltModifier;
    p = Point2(0, 0);
    EXPECT_EQ(Snap(p).kind, SnapNode) << "three times the radius";
    p = Point2(0, 0);
    EXPECT_EQ(Snap(p, SnapFlagNoControls | SnapFlagNoWideMode).kind, SnapNone) << "bit 30 keeps the radius";

    // Grid 2 pixels away, node 8 pixels: the grid wins at 6, loses at 18.
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 10;
    static_cast<PathShape*>(line)->Verts.Replace(
        { Vert(Point2(10 + 10 * Px, 10)), Vert(Point2(10 + 10 * Px, 40)) });
    line->InvalidateAll();
    sendLaserEvent(LE_SHAPES_EDITED); // as every edit reports itself
    view.modifiers = Qt::NoModifier;
    p = Point2(10 + 2 * Px, 10);
    EXPECT_EQ(Snap(p).kind, SnapGrid);
    view.modifiers = Qt::AltModifier;
    p = Point2(10 + 2 * Px, 10);
    EXPECT_EQ(Snap(p).kind, SnapNode);
}

TEST_F(Snapper, ExcludedNodeAndItsSegments)
{
    PathShape* zigzag
        = AddPolyline({ { 0, 0 }, { 20, 5 }, { 40, 0 }, { 60, 5 }, { 80, 0 }, { 100, 5 }, { 120, 0 } });
    Point2 p(80, 0);
    EXPECT_EQ(Snap(p).kind, SnapNode);

    p = Point2(80, 0);
    const SnapResult onNeighbour = Snap(p, SnapFlagNoControls, zigzag, 4, -1);
    EXPECT_EQ(onNeighbour.kind, SnapOnSegment) << "the node is skipped, its segments are not";

    p = Point2(80, 0);
    const SnapResult none = Snap(p, SnapFlagNoControls | SnapFlagSkipExcludedVertexSegments, zigzag, 4, -1);
    EXPECT_EQ(none.kind, SnapNone);
    EXPECT_FLOAT_EQ(p.x, 80.0f);

    // Both indices -1: nothing of the shape at all.
    p = Point2(40, 0);
    EXPECT_EQ(Snap(p, SnapFlagNoControls, zigzag, -1, -1).kind, SnapNone);
    p = Point2(40, 0);
    EXPECT_EQ(Snap(p, SnapFlagNoControls, zigzag, 4, -1).kind, SnapNode) << "other nodes stay";
}

TEST_F(Snapper, HiddenSelectedAndOffViewShapesOfferNothing)
{
    Shape* line = AddPolyline({ { 10, 10 }, { 10, 30 } });
    Point2 p(10, 10);
    layers[0].hide = 1;
    EXPECT_EQ(Snap(p).kind, SnapNone);
    layers[0].hide = 0;

    Select({ line });
    SnapResult r;
    p = Point2(10, 10);
    probe->SnapPoint(p, nullptr, -1, -1, &r, SnapFlagNoControls, true);
    EXPECT_EQ(r.kind, SnapNone);
    p = Point2(10, 10);
    probe->SnapPoint(p, nullptr, -1, -1, &r, SnapFlagNoControls, false);
    EXPECT_EQ(r.kind, SnapNode);

    Point2 far(500, 500);
    AddPolyline({ far, far + Point2(0, 10) });
    EXPECT_EQ(Snap(far).kind, SnapNone) << "outside the visible area";

    // Both switches off, or no project: the point stays.
    p = Point2(10, 10);
    EXPECT_FALSE(probe->SnapPointWithFlags(p, false, false, nullptr, -1, -1, &r, 0, false));
}

} // namespace

namespace {

// The snapper keeps the page's shapes between moves; it must notice every
// change of the page.
TEST_F(Snapper, NoticesChangesOfThePage)
{
    PathShape* line = AddPolyline({ { 10, 10 }, { 10, 30 } });
    Point2 p(10, 10);
    EXPECT_EQ(Snap(p).kind, SnapNode);

    // Moved by a step, which reports the edit.
    project.RemoveShape(line, false);
    Point2 q(10, 10);
    EXPECT_EQ(Snap(q).kind, SnapNone) << "removed";
    project.AddShape(line, false);
    line->Transform = Matrix2(Point2(50, 0));
    line->InvalidateAll();
    sendLaserEvent(LE_SHAPES_EDITED);
    q = Point2(10, 10);
    EXPECT_EQ(Snap(q).kind, SnapNone) << "moved away";
    q = Point2(60, 10);
    EXPECT_EQ(Snap(q).kind, SnapNode) << "found where it went";

    // A replacement of the same count on the page.
    project.RemoveShape(line, false);
    PathShape* other = AddPolyline({ { 30, 30 }, { 30, 50 } });
    delete line;
    q = Point2(30, 30);
    EXPECT_EQ(Snap(q).target, other);
}

// A curve's control point can lie well outside the curve's bounds: it is
// still offered when control points are asked for, and only then.
TEST_F(Snapper, ControlPointsBeyondTheBoundsWhenAskedFor)
{
    auto* curve = new PathShape;
    curve->AddVert(Vert(Point2(50, 50), Point2(50, 80), Point2(50, 50)));
    curve->AddVert(Vert(Point2(90, 50), Point2(90, 50), Point2(90, 80)));
    curve->AddPrim(Prim::Bezier, 0, 1);
    Add(curve);
    ASSERT_LT(curve->GetBounds().y + curve->GetBounds().height, 75.0f);
    Point2 p(50.5f, 79.5f);
    EXPECT_EQ(Snap(p, 0).kind, SnapControlOut);
    EXPECT_EQ(p, Point2(50, 80));
    Point2 q(50.5f, 79.5f);
    EXPECT_EQ(Snap(q).kind, SnapNone);
}

} // namespace
