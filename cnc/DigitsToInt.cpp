/*
 * Builds the number digit by digit in 64 bits, skipping other characters.
 */
#include "cnc/DigitsToInt.h"

#include <QString>

#include <limits>

int DigitsToInt(const QString& text)
{
    qint64 value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
        any = true;
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps the 64-bit value itself from overflowing; "2147483648"
        // already returns 0.
        if (value > std::numeric_limits<int>::max()) return 0;
    }
    return any ? int(value) : 0;
}
