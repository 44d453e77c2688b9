/*
 * Checks the small vector types in float and double, mainly how they treat lengths too small to
 * divide by. A squared length under a threshold counts as zero, and normalising then leaves the
 * vector as it was. The rest covers per-coordinate nearness, interpolation and the text form for
 * QDebug.
 */
#include "core/Point2.h"
#include "core/DPoint2.h"
#include "core/Point3.h"

#include <QDebug>
#include <QString>

#include <gtest/gtest.h>

#include <type_traits>

static_assert(std::is_trivially_copyable_v<Point2>);
static_assert(std::is_trivially_copyable_v<DPoint2>);
static_assert(std::is_trivially_copyable_v<Point3>);

TEST(Point2, LengthTreatsTinySquaresAsZero)
{
    struct Case
    {
        Point2 p;
        float length;
    };
    // The second and third rows bracket the cut-off, which applies to the squared length and not
    // to the length.
    const Case cases[] = {
        { { 3, 4 }, 5.0f },
        { { 3e-6f, 0 }, 0.0f }, // square 9e-12 is below the threshold
        { { 4e-6f, 0 }, 4e-6f }, // square 1.6e-11 is not
        { { 0, 0 }, 0.0f },
        { { -6, -8 }, 10.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.p.Length(), c.length) << c.p.x << "," << c.p.y;
}

TEST(Point2, NormalizeLeavesTooShortVectorsAlone)
{
    Point2 tiny(3e-6f, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, Point2(3e-6f, 0));
    EXPECT_EQ(tiny.Normalized(), Point2(3e-6f, 0));

    Point2 p(3, 4);
    p.Normalize();
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    const Point2 n = Point2(0, -2).Normalized();
    EXPECT_FLOAT_EQ(n.y, -1.0f);
}

TEST(Point2, WithLengthScalesShortVectorsUnnormalised)
{
    const Point2 p = Point2(3, 4).WithLength(10);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    EXPECT_FLOAT_EQ(p.y, 8.0f);
    // Too short to normalise, so the vector is multiplied by the requested length as it stands:
    // 1e-6 * 2 = 2e-6, not 2.
    const Point2 tiny = Point2(1e-6f, 0).WithLength(2);
    EXPECT_FLOAT_EQ(tiny.x, 2e-6f);
}

TEST(Point2, NearnessIsPerCoordinateAndStrict)
{
    EXPECT_TRUE(Point2::NearlyEqual(Point2(1, 1), Point2(1.00009f, 0.99991f)));
    EXPECT_FALSE(Point2::NearlyEqual(Point2(1, 1), Point2(1.0002f, 1)));
    EXPECT_FALSE(Point2::NearlyEqual(Point2(1, 1), Point2(1, 1.0002f)));
    // The points are about 0.57 apart, yet near, because each coordinate differs by 0.4 and is
    // tested separately.
    EXPECT_TRUE(Point2::IsNear(Point2(0, 0), Point2(0.4f, -0.4f), 0.5f));
    EXPECT_FALSE(Point2::IsNear(Point2(0, 0), Point2(0.5f, 0), 0.5f)); // strict
    // With a strict comparison a zero tolerance matches nothing, not even equal points.
    EXPECT_FALSE(Point2::IsNear(Point2(0, 0), Point2(0, 0), 0.0f));
}

TEST(Point2, Lerp)
{
    EXPECT_EQ(Point2::Lerp(Point2(0, 10), Point2(10, 20), 0.25f), Point2(2.5f, 12.5f));
    EXPECT_EQ(DPoint2::Lerp(DPoint2(0, 10), DPoint2(10, 20), 0.5), DPoint2(5, 15));
}

TEST(DPoint2, ThresholdsAreFinerThanFloat)
{
    // 1e-6 squared is far below the float threshold but above the double one.
    EXPECT_DOUBLE_EQ(DPoint2(1e-6, 0).Length(), 1e-6);
    // The square, 1e-22, falls below the double threshold, while 1e-12 above does not.
    EXPECT_EQ(DPoint2(1e-11, 0).Length(), 0.0);
    const DPoint2 n = DPoint2(1e-6, 0).Normalized();
    EXPECT_DOUBLE_EQ(n.x, 1.0);
    DPoint2 m(1e-6, 0);
    m.Normalize();
    EXPECT_DOUBLE_EQ(m.x, 1.0);
    DPoint2 tiny(1e-11, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 1e-11);
    EXPECT_EQ(DPoint2(1e-11, 0).Normalized().x, 1e-11);
}

TEST(Point2, DebugForm)
{
    QString text;
    // The temporary QDebug is destroyed at the end of the statement, so the string is complete
    // when it is read.
    QDebug(&text).nospace() << Point2(1.5f, -2) << "|" << Point3(1, 2, 3.25f);
    EXPECT_EQ(text.toStdString(), "Point2(1.5, -2)|Point3(1, 2, 3.25)");
    // The caller's spacing mode survives the call.
    QString spaced;
    QDebug(&spaced) << Point2(0, 1) << 7;
    // In spacing mode QDebug adds a space after each item; trimming removes the last one.
    EXPECT_EQ(spaced.trimmed().toStdString(), "Point2(0, 1) 7");
}
