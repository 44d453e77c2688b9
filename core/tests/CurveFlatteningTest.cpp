#include "core/CurveFlattening.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const BezierCurve kArch = { Point2(0, 0), Point2(0, 4), Point2(4, 4), Point2(4, 0) };

BezierCurve Straight(Point2 a, Point2 b)
{
    return { a, a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b };
}

Point2 At(const BezierCurve& c, float t)
{
    return BezierPoint(c[0], c[1], c[2], c[3], t);
}

void ExpectNear(const Point2& a, const Point2& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Counts the depth messages of the flattening while alive.
class DepthMessages
{
public:
    DepthMessages()
        : m_previous(qInstallMessageHandler(&DepthMessages::Handle))
    {
        s_count = 0;
    }
    ~DepthMessages() { qInstallMessageHandler(m_previous); }
    int Count() const { return s_count; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg && text == QLatin1String("subDiv depth >= 10 - this is probably bad"))
            ++s_count;
    }
    static inline int s_count = 0;
    QtMessageHandler m_previous;
};

} // namespace

TEST(SplitCubicBezier, PiecesMeetOnTheCurve)
{
    for (float t : { 0.0f, 0.3f, 0.5f, 1.0f }) {
        SCOPED_TRACE(t);
        SplitBezier s;
        SplitCubicBezier(kArch, t, s);
        EXPECT_EQ(s[0], kArch[0]);
        EXPECT_EQ(s[6], kArch[3]);
        ExpectNear(s[3], At(kArch, t), 1e-6f);
        const BezierCurve left = { s[0], s[1], s[2], s[3] };
        const BezierCurve right = { s[3], s[4], s[5], s[6] };
        ExpectNear(At(left, 0.5f), At(kArch, t * 0.5f), 1e-5f);
        ExpectNear(At(right, 0.5f), At(kArch, t + (1 - t) * 0.5f), 1e-5f);
    }
    BezierCurve l, r;
    HalveBezier(kArch, l, r);
    SplitBezier s;
    SplitCubicBezier(kArch, 0.5f, s);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i], l[i]);
        EXPECT_EQ(s[3 + i], r[i]);
    }
}

TEST(FlattenBezier, StraightCurveGivesEndsAndMiddle)
{
    const BezierCurve lines[] = { Straight(Point2(0, 0), Point2(3, 0)), Straight(Point2(1, 2), Point2(-5, 7)),
        Straight(Point2(0, 0), Point2(0, -9)) };
    for (const BezierCurve& c : lines) {
        QList<Point2> pts = { Point2(42, 42) };
        FlattenBezier(c[0], c[1], c[2], c[3], 0.01f, pts);
        ASSERT_EQ(pts.size(), 4);
        EXPECT_EQ(pts[0], Point2(42, 42));
        EXPECT_EQ(pts[1], c[0]);
        ExpectNear(pts[2], At(c, 0.5f), 1e-6f);
        EXPECT_EQ(pts[3], c[3]);

        QList<DPoint2> dpts;
        FlattenBezier(DPoint2(c[0]), DPoint2(c[1]), DPoint2(c[2]), DPoint2(c[3]), 0.01, dpts);
        ASSERT_EQ(dpts.size(), 3);
        EXPECT_NEAR(dpts[1].x, At(c, 0.5f).x, 1e-6);
        EXPECT_NEAR(dpts[1].y, At(c, 0.5f).y, 1e-6);
    }
}

TEST(FlattenBezier, PointsLieOnTheCurveInOrderWithinTolerance)
{
    for (float tol : { 0.5f, 0.05f, 0.001f }) {
        SCOPED_TRACE(tol);
        QList<Point2> pts;
        FlattenBezier(kArch[0], kArch[1], kArch[2], kArch[3], tol, pts);
        ASSERT_GE(pts.size(), 3);
        for (qsizetype i = 1; i < pts.size(); ++i) {
            EXPECT_GE(pts[i].x, pts[i - 1].x); // x grows along this arch
            // The curve between two neighbours stays near their chord.
            float t0 = 0, t1 = 0;
            BezierPointDistance(pts[i - 1], kArch[0], kArch[1], kArch[2], kArch[3], t0);
            BezierPointDistance(pts[i], kArch[0], kArch[1], kArch[2], kArch[3], t1);
            const Point2 mid = At(kArch, (t0 + t1) / 2);
            EXPECT_LE(
                std::fabs((pts[i] - pts[i - 1]).Cross(mid - pts[i - 1])) / (pts[i] - pts[i - 1]).Length(),
                2 * tol + 1e-4f);
        }
    }
}

TEST(FlattenBezier, SymmetricBulgeIsStillSubdivided)
{
    // B(1/2) lies exactly on the chord midpoint; only the controls show the curve.
    const BezierCurve s = { Point2(0, 0), Point2(0, 10), Point2(10, -10), Point2(10, 0) };
    ExpectNear(At(s, 0.5f), Point2(5, 0), 1e-6f);
    QList<Point2> pts;
    FlattenBezier(s[0], s[1], s[2], s[3], 0.01f, pts);
    EXPECT_GT(pts.size(), 20);
    float worst = 0;
    for (const Point2& p : pts) {
        float t = 0;
        worst = std::max(worst, BezierPointDistance(p, s[0], s[1], s[2], s[3], t));
    }
    EXPECT_LT(worst, 1e-3f);
}

TEST(FlattenBezier, ZeroToleranceStopsAtTheDepthLimit)
{
    {
        DepthMessages messages;
        QList<Point2> pts;
        FlattenBezier(kArch[0], kArch[1], kArch[2], kArch[3], 0.0f, pts);
        EXPECT_EQ(pts.size(), 1025); // P0, 1023 midpoints, P3
        EXPECT_EQ(messages.Count(), 1024);
    }
    {
        DepthMessages messages;
        QList<DPoint2> pts;
        FlattenBezier(DPoint2(kArch[0]), DPoint2(kArch[1]), DPoint2(kArch[2]), DPoint2(kArch[3]), 0.0, pts);
        EXPECT_EQ(pts.size(), 1025);
        EXPECT_EQ(messages.Count(), 1024);
        for (qsizetype i = 1; i < pts.size(); ++i)
            ASSERT_GT(pts[i].x, pts[i - 1].x) << i;
    }
}

TEST(AppendArcBeziers, SegmentTable)
{
    struct Case
    {
        const char* name;
        float a0, a1;
        int segments;
    };
    const Case cases[] = {
        { "half turn", 0, kPi, 2 },
        { "three half turns cap at one turn", 0, 3 * kPi, 4 },
        { "empty", 1, 1, 0 },
        { "quarter clockwise", kPi / 2, 0, 1 },
        { "small", 0.2f, 0.3f, 1 },
        { "just over a quarter", 0, kPi / 2 + 0.01f, 2 },
        { "clockwise three quarters", 0, -1.5f * kPi, 3 },
    };
    const Point2 c(2, -1);
    const float r = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QList<Point2> pts;
        EXPECT_EQ(AppendArcBeziers(c, r, k.a0, k.a1, pts), k.segments);
        ASSERT_EQ(pts.size(), 4 * k.segments);
        if (k.segments == 0) continue;
        const float sweep = std::min(2 * kPi, std::fabs(k.a1 - k.a0));
        const float dir = k.a0 < k.a1 ? 1.0f : -1.0f;
        const float end = k.a0 + dir * sweep;
        ExpectNear(pts.front(), c + Point2(std::cos(k.a0), std::sin(k.a0)) * r, 1e-5f);
        ExpectNear(pts.back(), c + Point2(std::cos(end), std::sin(end)) * r, 1e-4f);
        for (int s = 0; s < k.segments; ++s) {
            const BezierCurve seg = { pts[4 * s], pts[4 * s + 1], pts[4 * s + 2], pts[4 * s + 3] };
            if (s > 0) {
                EXPECT_EQ(seg[0], pts[4 * s - 1]);
            } // joints repeat
            for (float t : { 0.25f, 0.5f, 0.75f })
                EXPECT_NEAR((At(seg, t) - c).Length(), r, 2e-3f);
            // The segment turns the arc's way: its middle lies on the side of dir.
            const float turn = (seg[3] - seg[0]).Cross(At(seg, 0.5f) - seg[0]);
            EXPECT_TRUE(dir > 0 ? turn < 0 : turn > 0) << s;
        }
    }
}

TEST(AppendArcBeziers, CountIncludesEarlierPoints)
{
    QList<Point2> pts(5);
    EXPECT_EQ(AppendArcBeziers(Point2(), 1, 1, 1, pts), 1);
    EXPECT_EQ(pts.size(), 5);
    EXPECT_EQ(AppendArcBeziers(Point2(), 1, 0, kPi, pts), 3);
    EXPECT_EQ(pts.size(), 13);
}

TEST(AppendArcBeziers, HugeAnglesStillEnd)
{
    // 1.57 is below the float spacing at 1e8: the angle cannot advance by a quarter turn.
    QList<Point2> pts;
    EXPECT_EQ(AppendArcBeziers(Point2(), 1, 1e8f, 2e8f, pts), 4);
    EXPECT_EQ(pts.size(), 16);
}

TEST(BezierHitTest, PointsNearAndOff)
{
    struct Case
    {
        const char* name;
        Point2 p;
        float tol;
        bool hit;
    };
    const Case cases[] = {
        { "start", kArch[0], 1e-6f, true },
        { "end", kArch[3], 0.01f, true },
        { "on the curve", At(kArch, 0.3f), 0.01f, true },
        { "near the curve", At(kArch, 0.6f) + Point2(0, 0.05f), 0.1f, true },
        { "control point off the curve", kArch[1], 0.1f, false },
        { "above the middle", Point2(2, 3.5f), 0.1f, false },
        { "outside the box", Point2(-1, 2), 0.5f, false },
        { "inside the hull, below the arch", Point2(2, 1), 0.5f, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BezierHitTest(c.p, kArch, c.tol), c.hit) << c.name;
}

TEST(IntersectBezierLine, CrossingsOfTheArch)
{
    QList<Point2> pts = { Point2(99, 99) };
    QList<float> params = { 3.0f };
    ASSERT_TRUE(IntersectBezierLine(Point2(-1, 2), Point2(5, 2), kArch, pts, params));
    ASSERT_EQ(pts.size(), 3);
    EXPECT_EQ(pts[0], Point2(99, 99));
    EXPECT_NEAR(params[1], (1 - 1 / std::sqrt(3.0f)) / 2, 1e-5f);
    EXPECT_NEAR(params[2], (1 + 1 / std::sqrt(3.0f)) / 2, 1e-5f);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(pts[i].y, 2.0f, 1e-4f);
        ExpectNear(pts[i], At(kArch, params[i]), 1e-4f);
    }
}

TEST(IntersectBezierLine, Misses)
{
    struct Case
    {
        const char* name;
        Point2 a, b;
    };
    const Case cases[] = {
        { "above", { -1, 5 }, { 5, 5 } },
        { "short of the curve", { -1, 2 }, { -0.1f, 2 } },
        { "between the legs", { 1, 2 }, { 3, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Point2> pts;
        QList<float> params;
        EXPECT_FALSE(IntersectBezierLine(c.a, c.b, kArch, pts, params));
        EXPECT_TRUE(params.isEmpty());
        EXPECT_FALSE(SegmentCrossesBezier(c.a, c.b, kArch, pts, params));
    }
}

TEST(IntersectBezierLine, SharedStartIsFoundByEveryTest)
{
    QList<Point2> pts;
    QList<float> params;
    ASSERT_TRUE(IntersectBezierLine(Point2(0, 0), Point2(-3, 2), kArch, pts, params));
    ASSERT_GE(pts.size(), 2);
    EXPECT_EQ(pts[0], Point2(0, 0));
    EXPECT_NEAR(params[0], 0.0f, 2.5e-7f);
    EXPECT_EQ(pts[1], Point2(0, 0));
    EXPECT_EQ(params[1], 0.0f);
    for (qsizetype i = 2; i < pts.size(); ++i)
        ExpectNear(pts[i], Point2(0, 0), 1e-4f);
}

TEST(SegmentCrossesBezier, CrossingSegment)
{
    QList<Point2> pts;
    QList<float> params;
    EXPECT_TRUE(SegmentCrossesBezier(Point2(2, 0), Point2(2, 5), kArch, pts, params));
    ASSERT_EQ(pts.size(), 1);
    ExpectNear(pts[0], Point2(2, 3), 1e-4f);
    EXPECT_NEAR(params[0], 0.5f, 1e-5f);
}
