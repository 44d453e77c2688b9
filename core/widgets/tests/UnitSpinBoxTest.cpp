/*
 * Checks that setting up a spin box bounds and scales its value without a valueChanged getting
 * out, and that an earlier signal block survives. The unit tests fill a spin box with a stored
 * value and expect it to hold the display value afterwards.
 */
#include "core/UnitInfo.h"
#include "core/widgets/SpinBoxValues.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>

namespace {

// Counts valueChanged emissions that reach the spin box's connections.
struct ChangeCounter
{
    explicit ChangeCounter(QDoubleSpinBox& spin)
    {
        // The lambda points at this counter, which therefore must stay where it is and outlive any
        // later change of the spin box's value.
        QObject::connect(&spin, &QDoubleSpinBox::valueChanged, [this](double) { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

TEST(SpinBoxValues, ClampsIntoTheRangeWithoutSignals)
{
    struct Case
    {
        float value;
        double shown;
    };
    const Case cases[] = { { 50, 10 }, { -3, 1 }, { 5.25f, 5.25 } };
    for (const Case& c : cases) {
        QDoubleSpinBox spin;
        // Set before the counter is connected, so this change is not counted; 7 differs from each
        // expected value, so an unblocked setValue would show.
        spin.setValue(7);
        ChangeCounter spy(spin);
        SetSpinBoxValues(&spin, c.value, 1, 10, 0.5f, 2);
        EXPECT_DOUBLE_EQ(spin.value(), c.shown) << c.value;
        EXPECT_EQ(spy.count(), 0);
        EXPECT_FALSE(spin.signalsBlocked());
        EXPECT_DOUBLE_EQ(spin.minimum(), 1);
        EXPECT_DOUBLE_EQ(spin.maximum(), 10);
        EXPECT_DOUBLE_EQ(spin.singleStep(), 0.5);
        EXPECT_EQ(spin.decimals(), 2);
    }
}

TEST(SpinBoxValues, RestoresAnEarlierBlockedState)
{
    QDoubleSpinBox spin;
    spin.blockSignals(true);
    SetSpinBoxValues(&spin, 3, 0, 10, 1, 1);
    EXPECT_TRUE(spin.signalsBlocked());
}

TEST(SpinBoxValues, KeepUsesTheCurrentValueUnscaled)
{
    QDoubleSpinBox spin;
    spin.setRange(0, 1000);
    spin.setValue(25.4);
    SetSpinBoxValuesKeep(&spin, 0, 100, 1, 3);
    EXPECT_NEAR(spin.value(), 25.4, 1e-5);
    SetSpinBoxValuesKeep(&spin, 0, 20, 1, 3);
    EXPECT_DOUBLE_EQ(spin.value(), 20);
}

TEST(UnitInfoSpinBox, ConvertsStoredValuesToTheUnits)
{
    struct Case
    {
        int type;
        bool speed;
        double stored;
        double shown;
        int decimals;
        double maximum; // of a 0..100 stored range
    };
    // Limits scale with the value: type 3 speeds multiply by 60 / 25.4, so 25.4 reads 60 and the
    // maximum 100 becomes 236.22.
    const Case cases[] = {
        { 2, false, 25.4, 1.0, 4, 3.937 },
        { 0, false, 25.4, 25.4, 2, 100 },
        { 1, true, 10, 600, 1, 6000 },
        { 3, true, 25.4, 60, 2, 236.22 },
        { 4, true, 10, 10, 2, 100 },
        { 5, false, 50.8, 2, 4, 3.937 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UnitInfo units;
        units.SetType(c.type);
        QDoubleSpinBox spin;
        spin.setRange(0, 1000);
        spin.setValue(c.stored);
        ChangeCounter spy(spin);
        if (c.speed)
            units.SetSpeedSpinBox(&spin, 0, 100, 1, 2);
        else
            units.SetDistanceSpinBox(&spin, 0, 100, 1, 2);
        EXPECT_NEAR(spin.value(), c.shown, 1e-3);
        EXPECT_EQ(spin.decimals(), c.decimals);
        EXPECT_NEAR(spin.maximum(), c.maximum, 1e-2);
        EXPECT_EQ(spy.count(), 0);
    }
}

// At precision 2 this speed unit shows 1 decimal, so precision 0 would fall below zero, and the
// spin box must end at 0. The value is 1.5 * 60 = 90.
TEST(UnitInfoSpinBox, NegativeDecimalsMeanNone)
{
    UnitInfo units;
    units.SetType(1);
    QDoubleSpinBox spin;
    spin.setRange(0, 1000);
    spin.setValue(1.5);
    units.SetSpeedSpinBox(&spin, 0, 100, 1, 0);
    EXPECT_EQ(spin.decimals(), 0);
    EXPECT_DOUBLE_EQ(spin.value(), 90);
}

} // namespace
