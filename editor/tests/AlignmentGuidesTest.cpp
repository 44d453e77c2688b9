/*
 * Checks alignment guides from the scoring of one shape up to the tool that shows them.
 * ScoreAlignmentGuides keeps a best candidate per axis, FindAlignmentGuide searches the page and
 * packs the winners into a SnapResult, and SelectionTool::SnapPointToGuides weighs a guide against
 * an earlier snap and moves the point. The tests rely on the snapping preferences of the first
 * fixture; the second adds a shape within reach of a fixed point.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/AlignmentGuides.h"
#include "editor/SelectionTool.h"

namespace {

class AlignmentGuides : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        prefs.ObjSnap = 10; // guides within 15 pixels, 3.75 mm
        prefs.ObjSnapEnabled = true;
    }
};

TEST_F(AlignmentGuides, DistancePenaltyDecidesBetweenEqualCandidates)
{
    // Both left edges 0.1 mm from the moved item's left edge; the far shape
    // comes first in the page.
    RectShape* far = AddRect(10.1f + 2.5f, 52.5f, 5, 5);
    RectShape* near = AddRect(10.1f + 2.5f, 2.5f, 5, 5);
    // Lines at y = 1000 are far beyond the 0.5 tolerance, which keeps bestY empty. The near shape
    // spans y 0..5 and lies 0.1 mm from the point, so it scores 0.1 + 0.04 * 0.1 = 0.104. The far
    // one starts at y = 50, and its penalty alone is about 0.04 * 48 = 1.92.
    const float xs[3] = { 10, 10, 10 }, ys[3] = { 1000, 1000, 1000 };
    GuideCandidate bestX, bestY;
    for (Shape* s : { static_cast<Shape*>(far), static_cast<Shape*>(near) })
        ScoreAlignmentGuides(s, Point2(10, 2), 0.5f, xs, ys, nullptr, bestX, bestY);
    ASSERT_TRUE(bestX.found);
    EXPECT_EQ(bestX.shape, near);
    EXPECT_NEAR(bestX.score, 0.1f + 0.04f * 0.1f, 1e-5f);
    EXPECT_EQ(bestX.targetCode, 1);
    EXPECT_EQ(bestX.candidateCode, 1);
    EXPECT_FALSE(bestY.found);
}

TEST_F(AlignmentGuides, CandidateExactlyAtTheToleranceIsRefused)
{
    // 10.5 and 10 are exact as floats, so the gap is exactly 0.5 and the first call tests the
    // limit without rounding. It leaves bestX empty, which lets the second call reuse it.
    RectShape* r = AddRect(10.5f + 2.5f, 2.5f, 5, 5);
    const float xs[3] = { 10, 10, 10 }, ys[3] = { 1000, 1000, 1000 };
    GuideCandidate bestX, bestY;
    ScoreAlignmentGuides(r, Point2(10, 2), 0.5f, xs, ys, nullptr, bestX, bestY);
    EXPECT_FALSE(bestX.found);
    ScoreAlignmentGuides(r, Point2(10, 2), 0.5001f, xs, ys, nullptr, bestX, bestY);
    EXPECT_TRUE(bestX.found);
}

TEST_F(AlignmentGuides, SearchReportsBothAxesAndTheirBits)
{
    AddRect(25, 25, 10, 10); // x 20..30, y 20..30
    const float xs[3] = { 19.9f, 50, 50 }, ys[3] = { 50, 50, 30.2f };
    SnapResult r;
    ASSERT_TRUE(FindAlignmentGuide(view, Point2(18, 28), 1.0f, xs, ys, false, r));
    EXPECT_EQ(r.kind, SnapGuideBoth);
    EXPECT_FLOAT_EQ(r.position.x, 20.0f);
    EXPECT_FLOAT_EQ(r.position.y, 30.0f);
    // The y code 12 is 3 << 2, clear of the x code's bits, so one nibble is 13 and the whole value
    // 0xDD.
    EXPECT_EQ(r.secondIndex, (1 | 12) << 4 | (1 | 12)) << "left with the first x, top with the third y";
    EXPECT_LT(r.xGuideDistance, 1.0f);
    EXPECT_EQ(r.distance, std::min(r.xGuideDistance, r.yGuideDistance));

    const float noY[3] = { 100, 100, 100 };
    SnapResult xOnly;
    ASSERT_TRUE(FindAlignmentGuide(view, Point2(18, 28), 1.0f, xs, noY, false, xOnly));
    EXPECT_EQ(xOnly.kind, SnapGuideVertical);
    EXPECT_EQ(xOnly.yGuideDistance, SnapResult::NoDistance);

    SnapResult untouched;
    // A kind set beforehand shows that a failed search leaves the caller's result as it was.
    untouched.kind = SnapNode;
    EXPECT_FALSE(FindAlignmentGuide(view, Point2(18, 28), 1.0f, noY, noY, false, untouched));
    EXPECT_EQ(untouched.kind, SnapNode);
}

// The added shape spans x 20.75..30.75 and y 45..65. Its horizontal lines at 45, 55 and 65 are at
// least 5 mm from the point, past the 3.75 mm reach, so a vertical guide is the one to expect.
class PointGuides : public AlignmentGuides
{
protected:
    void SetUp() override
    {
        AlignmentGuides::SetUp();
        // Left edge 0.75 mm (3 pixels) right of the point, y lines far off.
        AddRect(25.75f, 55, 10, 20);
        view.modifiers = Qt::AltModifier;
    }
    Point2 point { 20, 50 };
};

TEST_F(PointGuides, AltShowsAGuideWhenNothingElseSnapped)
{
    SelectionTool tool(&view);
    SnapResult snap;
    Point2 p = point;
    tool.SnapPointToGuides(true, false, snap, p);
    EXPECT_TRUE(tool.guidesVisible);
    EXPECT_TRUE(tool.verticalGuideOn);
    EXPECT_FALSE(tool.horizontalGuideOn);
    EXPECT_FLOAT_EQ(tool.guideX, 20.75f);
    EXPECT_FLOAT_EQ(p.x, 20.75f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    EXPECT_EQ(tool.alignBits, 0x11);
    EXPECT_TRUE(tool.redrawRequested);

    tool.redrawRequested = false;
    p = point;
    tool.SnapPointToGuides(false, false, snap, p);
    EXPECT_FALSE(tool.guidesVisible);
    EXPECT_FLOAT_EQ(p.x, 20.0f) << "Alt not held: the point stays";
    EXPECT_TRUE(tool.redrawRequested) << "the guide disappears";
}

TEST_F(PointGuides, NoGuidesWithoutObjectSnapping)
{
    SelectionTool tool(&view);
    // Either setting is enough to turn guides off: first a zero distance with snapping enabled,
    // then a distance of 10 with snapping disabled.
    for (int variant = 0; variant < 2; ++variant) {
        prefs.ObjSnap = variant == 0 ? 0 : 10;
        prefs.ObjSnapEnabled = variant == 1 ? false : true;
        SnapResult snap;
        Point2 p = point;
        tool.SnapPointToGuides(true, false, snap, p);
        EXPECT_FALSE(tool.guidesVisible) << variant;
        EXPECT_FLOAT_EQ(p.x, 20.0f) << variant;
    }
}

TEST_F(PointGuides, CloserNodeSnapKeepsItsPlaceButAGridSnapYields)
{
    SelectionTool tool(&view);
    SnapResult snap;
    snap.kind = SnapNode;
    snap.position = Point2(20.5f, 50); // 2 pixels; the guide scores about 3
    // The unsnapped point is passed along as well. Measured from x = 20 the guide at 20.75 is 3
    // pixels away and loses to the node; measured from the snapped 20.5 it would be 1 pixel away
    // and win.
    Point2 p = snap.position;
    tool.SnapPointToGuides(true, false, snap, p, &point);
    EXPECT_FALSE(tool.guidesVisible);
    EXPECT_FLOAT_EQ(p.x, 20.5f);

    // The position is still 2 pixels off, so it is the kind of snap, not its distance, that lets
    // the guide win now.
    snap.kind = SnapGrid;
    tool.SnapPointToGuides(true, false, snap, p, &point);
    EXPECT_TRUE(tool.guidesVisible);
    EXPECT_FLOAT_EQ(p.x, 20.75f);
    EXPECT_FLOAT_EQ(snap.position.x, 20.75f);
}

TEST_F(PointGuides, SelectedAndHiddenShapesGiveNoGuides)
{
    SelectionTool tool(&view);
    Select({ project.LastShapeOfCurrentPage() });
    SnapResult snap;
    Point2 p = point;
    tool.SnapPointToGuides(true, true, snap, p);
    EXPECT_FALSE(tool.guidesVisible);
    // With the selection emptied and the second argument false, the hidden layer is the one reason
    // left for finding no guide.
    Select({});
    layers[0].hide = 1;
    tool.SnapPointToGuides(true, false, snap, p);
    EXPECT_FALSE(tool.guidesVisible);
}

} // namespace
