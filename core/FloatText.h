#pragma once

#include <QString>

#include <string>

// A float as decimal text (printf's %g style, locale independent) that the
// program's readers take back as the same float: with the given number of
// significant digits where those are enough, so that a value written exactly
// before is written as before, else with nine, which every float but the
// largest needs at most (see the source). Six digits are not always enough:
// 1900 mm/min kept as mm/s (31.666666) written "31.6667" reads back as
// 31.6667004. Every NaN, whatever its sign bit, is written "nan".
QString FormatExactFloat(float value, int significantDigits);
// The same text appended to a buffer, for writers that put many numbers into
// one value.
void AppendExactFloat(std::string& out, float value, int significantDigits);
