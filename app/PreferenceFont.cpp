#include "app/PreferenceFont.h"

bool PreferenceFont::lessThan(const PreferenceFont& a, const PreferenceFont& b)
{
    const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (c != 0) return c < 0;
    return a.flags < b.flags;
}
