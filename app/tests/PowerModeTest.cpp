#include "app/PowerMode.h"

#include <gtest/gtest.h>

// The test session has no desktop inhibit service: start and end must then
// leave nothing behind, however they are paired.
TEST(PowerModeTest, WithoutTheDesktopServiceNothingIsHeld)
{
    const bool sequence[] = { false, false, true, true, false, true };
    for (bool finished : sequence) {
        SetJobPowerMode(finished);
        if (finished) {
            EXPECT_FALSE(JobPowerInhibited());
        }
    }
    EXPECT_FALSE(JobPowerInhibited());
}
