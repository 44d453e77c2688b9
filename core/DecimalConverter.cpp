#include "core/DecimalConverter.h"

#include <cstdint>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr int MaxExponent = 511;
constexpr double PowersOfTen[] = { 10., 100., 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256 };

} // namespace

double ConvertDecimal(const char* text, const char** end)
{
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }

    // Count the mantissa's digits and find the point before converting any.
    const char* mantissa = p;
    int digits = 0;
    int pointAt = -1;
    for (;; ++p) {
        if (IsDigit(*p))
            ++digits;
        else if (*p == '.' && pointAt < 0)
            pointAt = digits;
        else
            break;
    }
    if (digits == 0) {
        if (end) *end = text;
        return 0.0;
    }
    const char* afterMantissa = p;
    if (pointAt < 0) pointAt = digits;
    int used = digits > 18 ? 18 : digits;
    int fracExp = pointAt - used;

    uint32_t first = 0;
    uint32_t second = 0;
    int firstCount = used > 9 ? used - 9 : used;
    int taken = 0;
    for (const char* q = mantissa; taken < used; ++q) {
        if (*q == '.') continue;
        if (taken < firstCount)
            first = first * 10 + uint32_t(*q - '0');
        else
            second = second * 10 + uint32_t(*q - '0');
        ++taken;
    }
    double value = used > 9 ? 1.0e9 * double(first) + double(second) : double(first);

    p = afterMantissa;
    int exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool expNegative = false;
        if (*p == '-') {
            expNegative = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        while (IsDigit(*p)) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (expNegative) exponent = -exponent;
    }
    exponent += fracExp;

    bool divide = exponent < 0;
    int magnitude = divide ? -exponent : exponent;
    if (magnitude > MaxExponent) magnitude = MaxExponent;
    double scale = 1.0;
    for (int bit = 0; magnitude != 0; magnitude >>= 1, ++bit)
        if (magnitude & 1) scale *= PowersOfTen[bit];
    value = divide ? value / scale : value * scale;

    if (end) *end = p;
    return negative ? -value : value;
}
