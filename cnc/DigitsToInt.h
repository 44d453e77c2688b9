#pragma once

class QString;

// The decimal digits of the text read as one base-10 number, every other
// character (a minus sign too) dropped: "115,200" gives 115200. 0 when no
// digit is left or the number does not fit an int.
int DigitsToInt(const QString& text);
