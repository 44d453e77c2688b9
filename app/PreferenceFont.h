#pragma once

#include <QString>

// The part of a font value that the preferences keep in their font lists: the
// file stores only the flags and the family name of each entry.
struct PreferenceFont
{
    int flags = 0;
    QString name;

    bool operator==(const PreferenceFont& o) const { return flags == o.flags && name == o.name; }
    // Order of the font lists: name without regard to case, then flags.
    static bool lessThan(const PreferenceFont& a, const PreferenceFont& b);
};
