/*
 * Checks the 3D affine matrix and the axis-aligned box, which meet where a box is transformed by
 * mapping its corners and collecting them into new bounds. Matrix products and in-place steps run
 * left to right, as seen by the mapped point, and angles are in degrees. Tolerances cover
 * trigonometry, while byte comparison is used where a value must come back untouched.
 */
#include "core/Matrix3.h"
#include "core/Box3.h"

#include <QMatrix4x4>

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<Matrix3>);
// Twelve floats without padding: the memcmp in the round-trip test would otherwise compare
// indeterminate bytes.
static_assert(sizeof(Matrix3) == 12 * sizeof(float));

namespace {

void ExpectNear(const Point3& a, const Point3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(Matrix3, RotationsTakeDegrees)
{
    struct Case
    {
        const char* name;
        // A member pointer lets one loop run the three setters.
        void (Matrix3::*set)(float);
        Point3 in;
        Point3 out;
    };
    // Row-vector convention: rows (1 0 0), (0 c -s), (0 s c) map y to (0, c, -s).
    const Case cases[] = {
        { "x", &Matrix3::SetRotationX, Point3(0, 1, 0), Point3(0, 0, -1) },
        { "y", &Matrix3::SetRotationY, Point3(1, 0, 0), Point3(0, 0, 1) },
        { "z", &Matrix3::SetRotationZ, Point3(1, 0, 0), Point3(0, -1, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a translation to show that the setters replace the linear part and keep the
        // offset: for z, (1,0,0) -> (0,-1,0) -> (1,1,3).
        Matrix3 m(Point3(1, 2, 3));
        (m.*c.set)(90);
        ExpectNear(m.Map(c.in), c.out + Point3(1, 2, 3));
    }
}

TEST(Matrix3, RotateFollowsTheTransform)
{
    Matrix3 m(Point3(1, 0, 0));
    m.RotateZ(90);
    // Translated first, then rotated: origin -> (1,0,0) -> (0,-1,0).
    ExpectNear(m.Map(Point3(0, 0, 0)), Point3(0, -1, 0));
    Matrix3 x(Point3(0, 1, 0));
    x.RotateX(90);
    ExpectNear(x.Map(Point3(0, 0, 0)), Point3(0, 0, -1));
}

TEST(Matrix3, MultiplyAppliesLeftOperandFirst)
{
    Matrix3 rot;
    rot.SetRotationZ(90);
    const Matrix3 shift(Point3(1, 0, 0));
    ExpectNear(Matrix3::Multiply(shift, rot).Map(Point3()), Point3(0, -1, 0));
    ExpectNear(Matrix3::Multiply(rot, shift).Map(Point3()), Point3(1, 0, 0));
    Matrix3 s(2.0f);
    s.Translate(Point3(0, 0, 1));
    const Point3 p(1, 2, 3);
    // p goes to (2,4,6) by the scale, (2,4,7) by the shift and (4,-2,7) by the rotation.
    ExpectNear((s * rot).Map(p), rot.Map(s.Map(p)));
}

TEST(Matrix3, ScaleMultipliesColumns)
{
    Matrix3 m(Point3(1, 1, 1));
    // Scaling also multiplies the stored offset, so (1,1,1) -> (2,2,2) -> (4,6,8).
    m.Scale(Point3(2, 3, 4));
    ExpectNear(m.Map(Point3(1, 1, 1)), Point3(4, 6, 8));
    m.SetTranslation(Point3(0, 0, 0));
    ExpectNear(m.Map(Point3(1, 1, 1)), Point3(2, 3, 4));
}

TEST(Matrix3, QMatrix4x4RoundTrip)
{
    Matrix3 m;
    m.SetRotationX(30);
    m.Scale(Point3(2, 1, 0.5f));
    // Set after Scale, which would otherwise scale the offset too.
    m.SetTranslation(Point3(4, 5, 6));
    const QMatrix4x4 q = m.ToQMatrix4x4();
    const Point3 p(1, -2, 3);
    const QVector3D qp = q.map(QVector3D(p.x, p.y, p.z));
    ExpectNear(Point3(qp.x(), qp.y(), qp.z()), m.Map(p));
    const Matrix3 back = Matrix3::FromQMatrix4x4(q);
    // Stricter than a tolerance: the twelve floats must survive both conversions bit for bit,
    // signs of zero included.
    EXPECT_EQ(std::memcmp(&back, &m, sizeof(Matrix3)), 0);
}

TEST(Matrix3, IdentityIsByteExact)
{
    EXPECT_TRUE(Matrix3().IsIdentity());
    EXPECT_TRUE(Matrix3::Identity.IsIdentity());
    EXPECT_TRUE(Matrix3(1.0f).IsIdentity());
    Matrix3 neg;
    neg.dz = -0.0f;
    EXPECT_FALSE(neg.IsIdentity());
}

TEST(Box3, FromCoordsOrdersCorners)
{
    // The two corners are mixed per axis: the minimum is (1, 0, -1) and the sizes are 2, 2 and 6.
    const Box3 b = Box3::FromCoords(3, 0, 5, 1, 2, -1);
    EXPECT_EQ(b.x, 1.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, -1.0f);
    EXPECT_EQ(b.width, 2.0f);
    EXPECT_EQ(b.height, 2.0f);
    EXPECT_EQ(b.depth, 6.0f);
}

TEST(Box3, CornersOrder)
{
    const Box3 b = Box3::FromCoords(0, 0, 0, 1, 2, 3);
    const auto c = b.Corners();
    // The path goes round the low z face, steps up at the last corner and returns round the high
    // face, so neighbours differ in one coordinate.
    const Point3 expected[8] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 2, 0 }, { 0, 2, 0 }, { 0, 2, 3 }, { 1, 2, 3 },
        { 1, 0, 3 }, { 0, 0, 3 } };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(Box3, BoundsOfTransformedBox)
{
    const Box3 model = Box3::FromCoords(0, 0, 0, 2, 2, 2);
    Matrix3 m;
    m.SetRotationZ(45);
    const auto corners = model.Corners();
    // Seeded with a mapped corner so that the bounds contain nothing but mapped corners.
    Box3 bounds = Box3::FromPoint(m.Map(corners[0]));
    for (size_t i = 1; i < corners.size(); ++i)
        bounds.AddPoint(m.Map(corners[i]));
    EXPECT_NEAR(bounds.width, 2 * 1.41421356f, 1e-5f);
    EXPECT_NEAR(bounds.height, 2 * 1.41421356f, 1e-5f);
    EXPECT_NEAR(bounds.depth, 2.0f, 1e-6f);
    EXPECT_NEAR(bounds.x, 0.0f, 1e-6f);
    // With x' = (x + y) * 0.7071 and y' = (y - x) * 0.7071, x' runs from 0 to 2.828 and y' from
    // -1.414 to 1.414.
    EXPECT_NEAR(bounds.y, -1.41421356f, 1e-5f);
}

TEST(Box3, AddPointInsideKeepsBox)
{
    Box3 b = Box3::FromCoords(0.1f, 0.2f, 0.3f, 1.7f, 2.9f, 3.3f);
    const Box3 before = b;
    // Lies on the border and must not cause the size to be recomputed, since (x + width) - x can
    // round to another float.
    b.AddPoint(Point3(0.1f, 2.9f, 1));
    EXPECT_EQ(std::memcmp(&b, &before, sizeof(Box3)), 0);
    b.AddPoint(Point3(-1, 1, 1));
    EXPECT_EQ(b.x, -1.0f);
    EXPECT_NEAR(b.width, 2.7f, 1e-6f);
    EXPECT_EQ(b.y, before.y);
}
