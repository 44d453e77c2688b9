// Floats as text that every reader of the program's files takes back as the
// same float, in the digits a writer asks for wherever those are enough.
#include "core/FloatText.h"

#include "core/DecimalConverter.h"

#include <QString>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// The readers: Qt's conversion (the XML value readers), the fast one of the
// vertex and primitive lists, and Qt's float conversion (the attributes).
::testing::AssertionResult ReadsBack(float value, const QString& text)
{
    const std::string bytes = text.toStdString();
    const float read[]
        = { float(text.toDouble()), float(ConvertDecimal(bytes.c_str(), nullptr)), text.toFloat() };
    for (float r : read)
        if (std::bit_cast<uint32_t>(r) != std::bit_cast<uint32_t>(value))
            return ::testing::AssertionFailure() << bytes << " reads back as " << r;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(FloatText, TheDigitsAskedForWhereTheyReadBackElseEnough)
{
    struct Case
    {
        float value;
        int digits;
        const char* text;
    } cases[] = {
        // Exact in the digits asked for: written as ever.
        { 5.0f, 6, "5" },
        { 2.5f, 6, "2.5" },
        { 0.1f, 8, "0.1" },
        { 0.00001f, 6, "1e-05" },
        { -1.25f, 6, "-1.25" },
        { 0.0f, 6, "0" },
        { -0.0f, 8, "-0" },
        { 123456789.0f, 8, "1.2345679e+08" },
        // A feed of 1900 mm/min kept in mm/s: six digits gave 31.6667, another float.
        { 1900.0f / 60.0f, 6, "31.666666" },
        { 1234567.0f, 6, "1234567" },
        { 10.0000105f, 8, "10.0000105" },
        // Eight digits are exact; six read back as a neighbour, so nine are
        // written.
        { 7.038531e-26f, 8, "7.0385307e-26" },
        { -7.038531e-26f, 6, "-7.03853069e-26" },
        // Nine digits of the largest float read back beyond it: the exact
        // double is written.
        { std::numeric_limits<float>::max(), 8, "3.4028234663852886e+38" },
        { -std::numeric_limits<float>::max(), 6, "-3.4028234663852886e+38" },
        { std::numeric_limits<float>::denorm_min(), 6, "1.4013e-45" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatExactFloat(c.value, c.digits), QLatin1String(c.text)) << c.text;
        std::string appended = "x";
        AppendExactFloat(appended, c.value, c.digits);
        EXPECT_EQ(appended, std::string("x") + c.text);
        EXPECT_TRUE(ReadsBack(c.value, FormatExactFloat(c.value, c.digits)));
    }
    EXPECT_EQ(FormatExactFloat(std::numeric_limits<float>::infinity(), 8), QLatin1String("inf"));
    EXPECT_EQ(FormatExactFloat(-std::numeric_limits<float>::infinity(), 6), QLatin1String("-inf"));
    EXPECT_EQ(FormatExactFloat(std::numeric_limits<float>::quiet_NaN(), 6), QLatin1String("nan"));
    // 0/0 sets the sign bit on most machines; Qt's reader refuses "-nan".
    for (const float nan : { std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f),
             std::copysign(std::numeric_limits<float>::signaling_NaN(), -1.0f) }) {
        EXPECT_EQ(FormatExactFloat(nan, 8), QLatin1String("nan"));
        std::string appended;
        AppendExactFloat(appended, nan, 6);
        EXPECT_EQ(appended, "nan");
    }
}

// All 2^32 patterns were checked once by hand; a spread of them here.
TEST(FloatText, FloatsOfEveryMagnitudeReadBack)
{
    std::mt19937 random(20260220u);
    for (int i = 0; i < 200000; ++i) {
        const auto value = std::bit_cast<float>(uint32_t(random()));
        if (!(value == value) || value == std::numeric_limits<float>::infinity()
            || value == -std::numeric_limits<float>::infinity())
            continue;
        for (int digits : { 6, 8 })
            ASSERT_TRUE(ReadsBack(value, FormatExactFloat(value, digits))) << digits;
    }
}
