/*
 * Checks the float rectangle, with a few double counterparts, against rectangles written out field
 * by field. A rectangle is an origin plus a non-negative size, and its borders belong to it in
 * containment and intersection tests alike. Growing, uniting and inflating change it in place, and
 * many results are compared bit for bit so that rounding drift shows up. The y axis points up, so
 * the top edge is at y + height.
 */
#include "core/Rect2.h"
#include "core/DRect2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<Rect2>);
static_assert(std::is_trivially_copyable_v<DRect2>);

namespace {

// Sets the fields directly, so expected values do not pass through the factory functions under
// test.
Rect2 R(float x, float y, float w, float h)
{
    Rect2 r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

bool SameBits(const Rect2& a, const Rect2& b)
{
    // Stricter than comparing floats: 0.0f and -0.0f count as different.
    return std::memcmp(&a, &b, sizeof(Rect2)) == 0;
}

} // namespace

TEST(Rect2, ConstructorsGiveNonNegativeSizes)
{
    // The corners are sorted per axis: x runs from 2 to 5 and y from 1 to 7, giving size 3 by 6.
    EXPECT_TRUE(SameBits(Rect2::FromPoints(Point2(5, 1), Point2(2, 7)), R(2, 1, 3, 6)));
    EXPECT_TRUE(SameBits(Rect2::FromCoords(5, 7, 2, 1), R(2, 1, 3, 6)));
    EXPECT_TRUE(SameBits(Rect2::FromPoint(Point2(-1, 4)), R(-1, 4, 0, 0)));
    // An empty rectangle still contains its own point because borders are inclusive.
    EXPECT_TRUE(Rect2::FromPoint(Point2(-1, 4)).Contains(Point2(-1, 4)));
}

TEST(Rect2, ContainmentIncludesTheBorder)
{
    const Rect2 r = R(0, 0, 10, 4);
    struct Case
    {
        Point2 p;
        bool in;
        bool nearHalf;
    };
    // The margin widens each side separately: (-0.5, -0.5) is accepted although it is about 0.71
    // from the corner, and y = 4.6 fails against the limit 4.5.
    const Case cases[] = {
        { { 0, 0 }, true, true },
        { { 10, 4 }, true, true },
        { { 5, 2 }, true, true },
        { { 10.25f, 2 }, false, true },
        { { -0.5f, -0.5f }, false, true },
        { { -0.75f, 2 }, false, false },
        { { 5, 4.6f }, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.ContainsNear(c.p, 0.5f), c.nearHalf) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(r.ContainsRect(R(0, 0, 10, 4)));
    EXPECT_TRUE(r.ContainsRect(R(1, 1, 2, 2)));
    EXPECT_FALSE(r.ContainsRect(R(1, 1, 9.5f, 2)));
    EXPECT_TRUE(r.ContainsRectNear(R(-0.5f, 1, 11, 2), 0.5f));
    // The right edge is at -0.5 + 11.5 = 11, beyond the allowed 10.5, while the row above ends
    // exactly on it.
    EXPECT_FALSE(r.ContainsRectNear(R(-0.5f, 1, 11.5f, 2), 0.5f));
}

TEST(Rect2, IntersectsCountsTouchingAndMargin)
{
    const Rect2 a = R(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        Rect2 b;
        bool plain;
        bool withHalf;
    };
    // A gap equal to the margin still counts as contact, as does a shared edge without a margin.
    const Case cases[] = {
        { "shared edge", R(10, 0, 5, 5), true, true },
        { "gap 0.5 right", R(10.5f, 0, 5, 5), false, true },
        { "gap 0.5 left", R(-5.5f, 0, 5, 5), false, true },
        { "gap 0.5 above", R(0, 10.5f, 5, 5), false, true },
        { "gap 1", R(11, 0, 5, 5), false, false },
        { "inside", R(2, 2, 1, 1), true, true },
        { "around", R(-5, -5, 30, 30), true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.Intersects(c.b), c.plain);
        // The result must not depend on which rectangle asks.
        EXPECT_EQ(c.b.Intersects(a), c.plain);
        EXPECT_EQ(a.Intersects(c.b, 0.5f), c.withHalf);
    }
}

TEST(Rect2, AddPointInsideIsBitExact)
{
    // Sizes that do not survive (x + w) - x unchanged in float.
    Rect2 r = R(0.1f, 0.7f, 0.2f, 0.3f);
    const Rect2 before = r;
    // The near corner, an inner point and the far corner. The last is computed as x + width in
    // float, so it sits on the border as the rectangle itself derives it.
    for (Point2 p : { Point2(0.1f, 0.7f), Point2(0.2f, 0.8f), Point2(0.1f + 0.2f, 0.7f + 0.3f) }) {
        r.AddPoint(p);
        EXPECT_TRUE(SameBits(r, before)) << p.x << "," << p.y;
    }
}

TEST(Rect2, AddPointAndUniteGrow)
{
    Rect2 r = Rect2::FromPoint(Point2(1, 1));
    r.AddPoint(Point2(3, -2));
    EXPECT_TRUE(SameBits(r, R(1, -2, 2, 3)));
    r.AddPoint(Point2(0, 5));
    EXPECT_TRUE(SameBits(r, R(0, -2, 3, 7)));
    // x now spans -4 to 3 and y spans -2 to 10, hence size 7 by 12.
    r.Unite(R(-4, 0, 1, 10));
    EXPECT_TRUE(SameBits(r, R(-4, -2, 7, 12)));
    DRect2 d = DRect2::FromPoints(DPoint2(2, 2), DPoint2(1, 3));
    EXPECT_TRUE(d.Contains(DPoint2(1, 3)));
    EXPECT_FALSE(d.Contains(DPoint2(0.5, 3)));
    EXPECT_TRUE(d.ContainsNear(DPoint2(0.5, 3), 0.5));
    d.AddPoint(DPoint2(0.5, 3));
    EXPECT_EQ(d.x, 0.5);
    // The right edge stays at 2 while the left moves from 1 to 0.5.
    EXPECT_EQ(d.width, 1.5);
    EXPECT_EQ(d.height, 1.0);
}

TEST(Rect2, InflateAndClamp)
{
    Rect2 r = R(0, 0, 10, 4);
    // The amount applies to each side, so the origin moves by 1 and the sizes grow by 2; a
    // negative amount shrinks the same way.
    r.Inflate(1);
    EXPECT_TRUE(SameBits(r, R(-1, -1, 12, 6)));
    r.Inflate(-2);
    EXPECT_TRUE(SameBits(r, R(1, 1, 8, 2)));
    EXPECT_EQ(r.Clamp(Point2(-5, 2)), Point2(1, 2));
    // Each axis is limited on its own to 1..9 and 1..3, so an outside point lands on the border.
    EXPECT_EQ(r.Clamp(Point2(20, 20)), Point2(9, 3));
    EXPECT_EQ(r.Clamp(Point2(4, 2)), Point2(4, 2));
}

TEST(Rect2, AnchorPoints)
{
    const Rect2 r = R(0, 0, 10, 4);
    struct Case
    {
        ALIGN_H h;
        ALIGN_V v;
        Point2 p;
    };
    // Top gives y = 4 and bottom y = 0; centring takes half the size, 5 across or 2 up.
    const Case cases[] = {
        { ALIGN_HCENTER, ALIGN_TOP, { 5, 4 } },
        { ALIGN_LEFT, ALIGN_BOTTOM, { 0, 0 } },
        { ALIGN_RIGHT, ALIGN_VCENTER, { 10, 2 } },
        { ALIGN_LEFT, ALIGN_TOP, { 0, 4 } },
        { ALIGN_RIGHT, ALIGN_BOTTOM, { 10, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.AnchorPoint(c.h, c.v), c.p) << c.h << "," << c.v;
}

TEST(Rect2, CornersRunAroundFromTheOrigin)
{
    const Rect2 r = R(1, 2, 3, 4);
    const auto c = r.Corners();
    EXPECT_EQ(c[0], Point2(1, 2));
    EXPECT_EQ(c[1], Point2(4, 2));
    EXPECT_EQ(c[2], Point2(4, 6));
    EXPECT_EQ(c[3], Point2(1, 6));
    const auto d = r.CornersD();
    // Narrowing the double corners back to float must give exactly the float corners, in the same
    // order.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[i].ToPoint2(), c[i]) << i;
}
