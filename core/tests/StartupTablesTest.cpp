/*
 * Checks the lookup tables made at startup: operation keys, name lists, view rotations and dash
 * patterns. All but the dash patterns are only read here. RebuildDashPatterns writes the global
 * working patterns from the base patterns, so those tests use a fixture that puts ratio 1 back
 * after each one.
 */
#include "core/StartupTables.h"
#include "core/DashPatterns.h"
#include "core/ViewOrientations.h"

#include <gtest/gtest.h>

#include <QVector3D>

#include <cmath>
#include <vector>

namespace {

// Copies a dash list so that both sides of a comparison are std::vector; they must then match in
// length and in each number, without a tolerance.
std::vector<qreal> AsVector(const QList<qreal>& l)
{
    return std::vector<qreal>(l.begin(), l.end());
}

TEST(OperationTypeKeys, KindsMapToTheirKeysAndInvalidKindsToEmpty)
{
    struct Case
    {
        int kind;
        const char* key;
    };
    // Includes the last kind, 19, and the first ones outside on both sides, -1 and 20, so a lookup
    // that is off by one shows up. The far values check that any int may be passed.
    const Case cases[] = {
        { 0, "Profile" },
        { 3, "Drill" },
        { 14, "Texturing" },
        { 15, "V-Carving" },
        { 16, "VCarveClear" },
        { 17, "VCarveInlayPlug" },
        { 18, "VCarveInlayPocket" },
        { 19, "Image" },
        { -1, "" },
        { 20, "" },
        { 1000, "" },
        { -1000, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OperationTypeKey(c.kind), QString::fromLatin1(c.key)) << c.kind;
    EXPECT_TRUE(OperationTypeKey(-1).isEmpty());
}

TEST(OperationTypeKeys, KeysAreDistinctAndNonEmpty)
{
    QStringList keys;
    for (int kind = 0; kind < OperationKindCount; ++kind) {
        EXPECT_FALSE(OperationTypeKey(kind).isEmpty()) << kind;
        keys << OperationTypeKey(kind);
    }
    // Two kinds with the same key would shrink the list below OperationKindCount, and a key could
    // then no longer tell its kind.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), OperationKindCount);
}

TEST(StartupTexts, ListsAndNames)
{
    EXPECT_EQ(BundleManifestTextKeys.size(), 8);
    EXPECT_EQ(BundleManifestTextKeys.first(), "action");
    EXPECT_EQ(BundleManifestTextKeys.last(), "link-filename");
    EXPECT_EQ(BundleManifestIntKeys, QStringList { "size" });
    EXPECT_FALSE(BundleManifestTextKeys.contains("size"));

    EXPECT_EQ(VendorEditKeptActions.size(), 9);
    EXPECT_TRUE(VendorEditKeptActions.contains("actionUndo"));
    EXPECT_TRUE(VendorEditKeptActions.contains("actionRedo"));
    EXPECT_FALSE(VendorEditKeptActions.contains("actionundo")); // case-sensitive
    EXPECT_FALSE(VendorEditKeptActions.contains("actionSave"));
    EXPECT_EQ(VendorEditKeptMenus, QStringList { "menuHelp" });

    EXPECT_EQ(SystemThemeName, "System");
    EXPECT_EQ(ProductName, "Quenmark");
    EXPECT_STREQ(InvalidAddressMessage, "Invalid IP Address/Hostname");
    // No translator is installed, so the shown text is the source text.
    EXPECT_EQ(InvalidAddressMessageText(), "Invalid IP Address/Hostname");
}

// Compares by distance, because rotated vectors carry float rounding and the expected 0.707107 has
// only six digits.
bool Near(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-4f;
}

TEST(ViewOrientations, KnownRotations)
{
    ASSERT_EQ(ViewOrientations.size(), 27u);
    const QVector3D x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    struct Case
    {
        int index;
        QVector3D in, out;
    };
    // Comparing rotated vectors and not quaternion members leaves the sign open, as q and -q are
    // the same rotation. One vector does not fix a rotation, so ViewSide is given all three axes:
    // x to -z, y to -x, z to y. For index 7, 0.707107 is the cosine of 45 degrees: y ends halfway
    // between y and z.
    const Case cases[] = {
        { ViewTop, x, x },
        { ViewUnchanged, QVector3D(1, 2, 3), QVector3D(1, 2, 3) },
        { 1, x, -x }, // half turn about y
        { 1, z, -z },
        { ViewFront, y, -z }, // quarter turn about -x
        { ViewSide, x, -z }, // 120 degrees about (-1, 1, 1) cycles the axes
        { ViewSide, y, -x },
        { ViewSide, z, y },
        { 3, y, z }, // half turn about the y=z diagonal swaps them
        { 7, y, QVector3D(0, 0.707107f, 0.707107f) },
    };
    for (const Case& c : cases) {
        const QVector3D got = ViewOrientations[c.index].rotatedVector(c.in);
        EXPECT_TRUE(Near(got, c.out)) << c.index << ": " << got.x() << " " << got.y() << " " << got.z();
    }
}

TEST(ViewOrientations, AllAreUnitQuaternions)
{
    // rotatedVector does not normalize, so a quaternion of another length would also scale the
    // vectors it turns.
    for (const QQuaternion& q : ViewOrientations)
        EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
    EXPECT_TRUE(ViewOrientations[ViewUnchanged].isIdentity());
    EXPECT_TRUE(ViewOrientations[ViewTop].isIdentity());
}

class DashPatternsTest : public ::testing::Test
{
protected:
    // The working patterns are global and outlive the fixture; without this the ratio of one test
    // would leak into the next.
    void TearDown() override { RebuildDashPatterns(1); }
};

TEST_F(DashPatternsTest, RebuildScalesFromTheBaseEveryTime)
{
    RebuildDashPatterns(2);
    // Scaling the working copy instead of the base would give 12, 4 here and not 3 * 2 = 6, 1 * 2
    // = 2.
    RebuildDashPatterns(2); // must not compound
    EXPECT_EQ(AsVector(WorkingDashPatterns[DashShortDash]), (std::vector<qreal> { 6, 2 }));
    EXPECT_EQ(AsVector(WorkingDashPatterns[DashLongDashDotDot]), (std::vector<qreal> { 15, 5, 5, 5, 5, 5 }));
    EXPECT_EQ(AsVector(BaseDashPatterns[DashShortDash]), (std::vector<qreal> { 3, 1 }));
}

TEST_F(DashPatternsTest, NonPositiveRatioCountsAsOne)
{
    for (qreal ratio : { 0.0, -2.0, std::nan("") }) {
        // Starts from ratio 3, so a call that merely ignored the bad ratio would leave tripled
        // patterns and fail. NaN is listed because it compares false with everything, including a
        // check for <= 0.
        RebuildDashPatterns(3);
        RebuildDashPatterns(ratio);
        for (int p = 0; p < DashPatternCount; ++p)
            EXPECT_EQ(AsVector(WorkingDashPatterns[p]), AsVector(BaseDashPatterns[p])) << ratio << " " << p;
    }
}

TEST_F(DashPatternsTest, WorkingCopiesKeepTheirLength)
{
    RebuildDashPatterns(1.5);
    for (int p = 0; p < DashPatternCount; ++p)
        EXPECT_EQ(WorkingDashPatterns[p].size(), BaseDashPatterns[p].size());
    // 30 at ratio 1.5 stands for a base length of 20.
    EXPECT_EQ(AsVector(WorkingDashPatterns[DashLongGap]), (std::vector<qreal> { 30, 30 }));
}

} // namespace
