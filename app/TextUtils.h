#pragma once

#include <QString>

// Human order of names with embedded numbers: "file2" before "file10", and
// of equal numbers the longer run of digits first ("a01" before "a1").
int NaturalCompare(const QString& a, const QString& b, bool localeAware);

// 1 when a is newer, -1 when older, 0 when equal, -2 when either is not
// exactly three dot-separated parts.
int CompareVersions(const QString& a, const QString& b);
