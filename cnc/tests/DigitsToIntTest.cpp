#include "cnc/DigitsToInt.h"

#include <QString>

#include <gtest/gtest.h>

TEST(DigitsToInt, KeepsOnlyTheDigits)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        { "115,200", 115200 },
        { "2,000,000", 2000000 },
        { "9600 baud", 9600 },
        { "-42", 42 }, // the sign is not a digit
        { "", 0 },
        { "none", 0 },
        { "0", 0 },
        { "007", 7 },
        { "99999999999", 0 }, // beyond an int: no number rather than a wrong one
        { "2147483647", 2147483647 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigitsToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}
