#pragma once

class QString;

// The decimal digits of a text read as one base-10 number, every other
// character (a minus sign, separators, units) dropped: "115,200" gives 115200.
// 0 when no digit is left, or when the digits exceed what an int holds.
int DigitsToInt(const QString& text);
