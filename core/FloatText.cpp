#include "core/FloatText.h"

#include "core/FloatRounding.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// "-3.4028234663852886e+38" is the longest: 23 characters.
constexpr int BufferSize = 32;

// The readers take the text as a double, refuse one beyond the largest float
// and narrow the rest to float.
bool ReadsBack(const char* begin, const char* end, float value)
{
    double back = 0.0;
    std::from_chars(begin, end, back);
    return RoundToFloat(back) == double(value) && std::fabs(back) <= double(FLT_MAX);
}

int Exact(char* buffer, float value, int significantDigits)
{
    // The sign of a NaN means nothing, and "-nan" (what 0/0 gives on most
    // machines) is refused by Qt's reader.
    if (std::isnan(value)) {
        std::memcpy(buffer, "nan", 3);
        return 3;
    }
    const auto general = [&](int digits) {
        return std::to_chars(buffer, buffer + BufferSize, double(value), std::chars_format::general, digits)
            .ptr;
    };
    char* end = general(significantDigits);
    if (std::isinf(value) || ReadsBack(buffer, end, value)) return int(end - buffer);
    end = general(9);
    // Nine digits fail for two floats only (checked over all 2^32 bit
    // patterns, with both readers): +-3.4028235e+38, the largest, whose text
    // lies beyond it. They take the exact double.
    if (!ReadsBack(buffer, end, value))
        end = std::to_chars(buffer, buffer + BufferSize, double(value), std::chars_format::general).ptr;
    return int(end - buffer);
}

} // namespace

QString FormatExactFloat(float value, int significantDigits)
{
    char buffer[BufferSize];
    return QString::fromLatin1(buffer, Exact(buffer, value, significantDigits));
}

void AppendExactFloat(std::string& out, float value, int significantDigits)
{
    char buffer[BufferSize];
    out.append(buffer, size_t(Exact(buffer, value, significantDigits)));
}
