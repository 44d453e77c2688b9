/*
 * Checks the float affine matrix, and in two spots its double counterpart, by building matrices
 * from known parts and comparing mapped points or raw fields with hand-worked results. Points are
 * row vectors, so x' = m11*x + m21*y + dx and y' = m12*x + m22*y + dy, and in a product the left
 * operand acts first. In-place calls such as Rotate and Scale append their step after what the
 * matrix already does, while the setters replace a part. Exact comparison is used where values
 * should pass through unrounded, a tolerance where trigonometry or division is involved.
 */
#include "core/Matrix2.h"
#include "core/DMatrix2.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<Matrix2>);
static_assert(std::is_trivially_copyable_v<DMatrix2>);

namespace {

// Compares each coordinate with an absolute tolerance. The checks are non-fatal, so a wrong x does
// not hide a wrong y.
void ExpectNear(const Point2& a, const Point2& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

TEST(Matrix2, MultiplyAppliesLeftOperandFirst)
{
    const Matrix2 shift(Point2(1, 0));
    Matrix2 quarter;
    quarter.SetRotation(float(std::numbers::pi / 2));
    // The rotation maps (1, 0) to (0, -1): its linear part is cos, -sin, sin, cos.
    ExpectNear(quarter.Map(Point2(1, 0)), Point2(0, -1));

    // Translate first: (0,0) -> (1,0) -> (0,-1).
    ExpectNear(Matrix2::Multiply(shift, quarter).Map(Point2(0, 0)), Point2(0, -1));
    // Rotate first: (0,0) stays, then moves to (1,0).
    ExpectNear(Matrix2::Multiply(quarter, shift).Map(Point2(0, 0)), Point2(1, 0));
    // operator* has the same order as Multiply: (2,0) -> (3,0) -> (0,-3).
    ExpectNear((shift * quarter).Map(Point2(2, 0)), Point2(0, -3));
}

TEST(Matrix2, RotateMatchesMultiplyByRotation)
{
    Matrix2 m(2, 0.5f, -1, 3, 4, 5);
    Matrix2 r;
    r.SetRotation(0.3f);
    // Has to be computed before Rotate, which changes m in place. The translation is compared too,
    // because a rotation appended at the end also turns dx and dy.
    const Matrix2 expected = Matrix2::Multiply(m, r);
    m.Rotate(0.3f);
    EXPECT_NEAR(m.m11, expected.m11, 1e-6f);
    EXPECT_NEAR(m.m12, expected.m12, 1e-6f);
    EXPECT_NEAR(m.m21, expected.m21, 1e-6f);
    EXPECT_NEAR(m.m22, expected.m22, 1e-6f);
    EXPECT_NEAR(m.dx, expected.dx, 1e-6f);
    EXPECT_NEAR(m.dy, expected.dy, 1e-6f);
}

TEST(Matrix2, ScaleFollowsTheTransform)
{
    Matrix2 m(Point2(1, 2));
    m.Scale(2, 3);
    // Shift first, then scale: (1,1) -> (2,3) -> (4,9). Scaling first would give (3,5).
    ExpectNear(m.Map(Point2(1, 1)), Point2(4, 9));
    m.ScaleAll(0.5f);
    ExpectNear(m.Map(Point2(1, 1)), Point2(2, 4.5f));
    EXPECT_EQ(Matrix2(4.0f).Map(Point2(1, 2)), Point2(4, 8));
}

TEST(Matrix2, TranslationAndShearSetters)
{
    Matrix2 m;
    m.Translate(Point2(1, 2));
    // Repeated Translate calls add up, whereas SetTranslation below discards the sum.
    m.Translate(Point2(1, 2));
    EXPECT_EQ(m.dx, 2.0f);
    EXPECT_EQ(m.dy, 4.0f);
    m.SetTranslation(Point2(-1, 0));
    EXPECT_EQ(m.dx, -1.0f);
    EXPECT_EQ(m.dy, 0.0f);
    // The x component lands in m21, where it multiplies y, and the y component in m12; the
    // diagonal stays 1.
    m.SetShear(Point2(0.25f, 0.5f));
    EXPECT_EQ(m.m21, 0.25f);
    EXPECT_EQ(m.m12, 0.5f);
    EXPECT_EQ(m.m11, 1.0f);
    m.SetShear(3.0f, 4.0f);
    EXPECT_EQ(m.m21, 3.0f);
    EXPECT_EQ(m.m12, 4.0f);
}

TEST(Matrix2, InvertedUndoesTheTransform)
{
    Matrix2 m(Point2(3, -2));
    m.Rotate(0.7f);
    m.Scale(2, 0.5f);
    const Point2 p(1.25f, -4);
    // The wider tolerance leaves room for rounding in two mappings and the inversion. The
    // determinant is about 2 * 0.5 = 1, far from the clamped range tested next.
    ExpectNear(m.Inverted().Map(m.Map(p)), p, 1e-4f);
}

// Inverted divides by the determinant, but a magnitude below 1e-10 is raised to 1e-10 with its
// sign kept, and zero counts as positive. A singular matrix therefore yields finite numbers
// instead of infinities or NaN. For the tiny negative case m11 becomes -1e-6 / -1e-10 = 1e4, where
// the true inverse would hold 1e6.
TEST(Matrix2, InvertedClampsTheDeterminant)
{
    struct Case
    {
        const char* name;
        Matrix2 m;
        float divisor;
    };
    const Case cases[] = {
        { "zero", Matrix2(0, 0, 0, 0, 0, 0), 1e-10f },
        { "tiny negative", Matrix2(1e-6f, 0, 0, -1e-6f, 0, 0), -1e-10f }, // det -1e-12
        { "tiny positive", Matrix2(1e-6f, 0, 0, 1e-6f, 0, 0), 1e-10f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix2 inv = c.m.Inverted();
        // In a 2x2 inverse the diagonal entries swap places before the division, hence m22 over
        // the divisor for m11.
        EXPECT_EQ(inv.m11, c.m.m22 / c.divisor);
        EXPECT_EQ(inv.m22, c.m.m11 / c.divisor);
        EXPECT_FALSE(std::isnan(inv.m11));
        EXPECT_FALSE(std::isinf(inv.m11));
    }
    // With a zero matrix the numerators are zero as well, so the result is zero again, not
    // identity.
    const Matrix2 zero = Matrix2(0, 0, 0, 0, 0, 0).Inverted();
    for (float v : { zero.m11, zero.m12, zero.m21, zero.m22, zero.dx, zero.dy })
        EXPECT_EQ(v, 0.0f);
}

TEST(DMatrix2, InvertedClampsTheDeterminant)
{
    // The double version clamps at the same 1e-10: the determinant -1e-12 becomes -1e-10.
    const DMatrix2 inv = DMatrix2(1e-6, 0, 0, -1e-6, 0, 0).Inverted();
    EXPECT_DOUBLE_EQ(inv.m11, -1e-6 / -1e-10);
    EXPECT_DOUBLE_EQ(inv.m22, 1e-6 / -1e-10);
    const DMatrix2 m(2, 1, -1, 3, 5, 7);
    const DPoint2 p(0.1, 0.2);
    const DPoint2 back = m.Inverted().Map(m.Map(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
}

TEST(Matrix2, DecomposeRecoversRotation)
{
    // 2.5 and 3.0 lie beyond a quarter turn, where the cosine is negative. Decompose must report
    // them as rotation with scale (1, 1), not as a mirrored or folded angle.
    for (float a : { 0.0f, 0.5f, -1.2f, 2.5f, 3.0f }) {
        SCOPED_TRACE(a);
        Matrix2 m;
        m.SetRotation(a);
        m.SetTranslation(Point2(7, -3));
        float rotation = 0, shear = 0;
        Point2 translation, scale;
        m.Decompose(rotation, translation, scale, shear);
        EXPECT_NEAR(rotation, a, 1e-5f);
        EXPECT_EQ(translation, Point2(7, -3));
        ExpectNear(scale, Point2(1, 1));
        EXPECT_NEAR(shear, 0.0f, 1e-5f);
    }
}

TEST(Matrix2, DecomposeReportsMirrorAsNegativeSecondScale)
{
    // A negative determinant, here -6, means a mirror. The sign goes to the second scale factor
    // and the rotation stays 0.
    const Matrix2 m(2, 0, 0, -3, 0, 0);
    float rotation = 0, shear = 0;
    Point2 translation, scale;
    m.Decompose(rotation, translation, scale, shear);
    ExpectNear(scale, Point2(2, -3));
    EXPECT_NEAR(rotation, 0.0f, 1e-6f);
}

TEST(Matrix2, IdentityTestsAreBitExact)
{
    EXPECT_TRUE(Matrix2().IsIdentity());
    EXPECT_TRUE(Matrix2::Identity.IsIdentity());
    Matrix2 negZero;
    // -0.0f equals 0.0f in a float comparison but differs in its sign bit, so this detects a test
    // written with ==. IsTranslationOnly still accepts it because dx and dy are free there.
    negZero.dx = -0.0f;
    EXPECT_FALSE(negZero.IsIdentity());
    EXPECT_TRUE(negZero.IsTranslationOnly());
    Matrix2 negShear;
    negShear.m12 = -0.0f;
    EXPECT_FALSE(negShear.IsTranslationOnly());
    EXPECT_TRUE(Matrix2(Point2(5, 6)).IsTranslationOnly());
    EXPECT_FALSE(Matrix2(Point2(5, 6)).IsIdentity());
    // The literal rounds to the float just above 1, so a single step in the last place is enough
    // to fail.
    EXPECT_FALSE(Matrix2(1.0000001f).IsTranslationOnly());
}

TEST(Matrix2, QTransformRoundTrip)
{
    const Matrix2 m(2, 0.5f, -1, 3, 4, 5);
    const QTransform t = m.ToQTransform();
    EXPECT_EQ(t.map(QPointF(1, 2)), QPointF(2 * 1 - 1 * 2 + 4, 0.5 * 1 + 3 * 2 + 5));
    // Has a projective third column (0.25, 0.125, 2). FromQTransform drops it without dividing by
    // the 2, so m11 stays 2 rather than becoming 1.
    QTransform projective(2, 0.5, 0.25, -1, 3, 0.125, 4, 5, 2);
    const Matrix2 back = Matrix2::FromQTransform(projective);
    EXPECT_EQ(back.m11, 2.0f);
    EXPECT_EQ(back.m12, 0.5f);
    EXPECT_EQ(back.m21, -1.0f);
    EXPECT_EQ(back.m22, 3.0f);
    EXPECT_EQ(back.dx, 4.0f);
    EXPECT_EQ(back.dy, 5.0f);
}

TEST(Matrix2, ToQTransformFollowedByAnother)
{
    const Matrix2 m(Point2(1, 0));
    QTransform rot;
    rot.rotate(90);
    // The argument is applied after m. In the opposite order the origin would end at (1, 0).
    const QTransform combined = m.ToQTransform(rot);
    const QPointF p = combined.map(QPointF(0, 0));
    // Translate first, then Qt's rotation maps (1, 0) to (0, 1).
    EXPECT_NEAR(p.x(), 0.0, 1e-6);
    EXPECT_NEAR(p.y(), 1.0, 1e-6);
    EXPECT_TRUE(combined.isAffine());
}

TEST(Matrix2, MapDoubleUsesDoublePrecision)
{
    const Matrix2 m(Point2(0.1f, 0));
    // Floats near 1e9 are 64 apart, so a detour through float would lose the 0.1 shift. The
    // expected value widens 0.1f because that is what the matrix stores.
    const DPoint2 p = m.Map(DPoint2(1e9, 1));
    EXPECT_DOUBLE_EQ(p.x, 1e9 + double(0.1f));
    EXPECT_DOUBLE_EQ(p.y, 1.0);
}
