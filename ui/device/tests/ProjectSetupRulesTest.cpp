/*
 * Checks the rules that pick the setup a page works with, decide whether a typed length counts as
 * changed and compare two setups. The inputs are plain values, so no dialog or project is
 * involved.
 */
#include "ui/device/widgets/ProjectSetupRules.h"

#include <gtest/gtest.h>

namespace {

PageSetup stock(float width)
{
    PageSetup s;
    s.width = width;
    return s;
}

TEST(ProjectSetupRules, APageFollowsTheNearestEarlierOverride)
{
    PageSetup defaults;
    defaults.safeZ = 30;
    defaults.device = QStringLiteral("Mill");
    PageSetupEntry own { true, stock(300) };
    own.Setup.safeZ = 99; // never the page's own
    const QList<PageSetupEntry> entries { {}, own, {}, { true, stock(50) } };
    const struct
    {
        int page;
        float width;
    } cases[] = { { -1, 100 }, { 0, 100 }, { 1, 300 }, { 2, 300 }, { 3, 50 }, { 4, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const PageSetup s = EffectiveSetup(defaults, entries, c.page);
        EXPECT_FLOAT_EQ(s.width, c.width);
        EXPECT_FLOAT_EQ(s.safeZ, 30);
        EXPECT_EQ(s.device, QStringLiteral("Mill"));
    }
}

TEST(ProjectSetupRules, ADisplayedValueDiffersByMoreThanHalfItsResolution)
{
    const struct
    {
        // At two decimals in millimetres the limit is 0.005, so 0.004 apart counts as equal and
        // 0.006 as different.
        float field, length;
        int decimals;
        bool inches;
        bool differs;
    } cases[] = {
        { 100.0f, 100.004f, 2, false, false },
        { 100.0f, 100.006f, 2, false, true },
        { 25.4f, 25.41f, 3, true, false }, // 0.0127 mm is half a thousandth of an inch
        { 25.4f, 25.42f, 3, true, true },
        { 10.0f, 10.0f, 0, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " against " << c.length);
        EXPECT_EQ(DisplayValueDiffers(c.field, c.length, c.decimals, c.inches), c.differs);
    }
}

TEST(ProjectSetupRules, ViewsCompareLengthsLooselyAndTheRestExactly)
{
    const PageSetup base;
    PageSetup nearly = base;
    // Lengths 0.0004 apart still match, while the flag and the device name below have no such
    // tolerance.
    nearly.width += 0.0004f;
    nearly.pocketLift -= 0.0004f;
    EXPECT_TRUE(SameSetupValues(base, nearly));
    PageSetup other = base;
    other.useRetract = !base.useRetract;
    EXPECT_FALSE(SameSetupValues(base, other));
    other = base;
    other.device = QStringLiteral("Mill");
    EXPECT_FALSE(SameSetupValues(base, other));
    EXPECT_FALSE(StockDiffersFromDefaults(nearly, base));
    other = base;
    other.safeZ = 50; // clearances are always the project's
    EXPECT_FALSE(StockDiffersFromDefaults(other, base));
    // safeZ is still 50 here, so zZero alone turns the answer to true.
    other.zZero = 1;
    EXPECT_TRUE(StockDiffersFromDefaults(other, base));
}

} // namespace
