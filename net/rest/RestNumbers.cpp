/*
 * Rounds numbers and names speed units for REST documents.
 */
#include "net/rest/RestNumbers.h"

#include <cmath>

double RestRounded(double value, int decimals)
{
    // 0.125 to two decimals becomes 12.5, then 13, then 0.13.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString RestSpeedUnitName(int unitType)
{
    switch (unitType) {
    case 1:
    case 5:
        return QStringLiteral("mm/min");
    case 2:
        return QStringLiteral("in/s");
    case 3:
        return QStringLiteral("in/min");
    default:
        return QStringLiteral("mm/s");
    }
}
