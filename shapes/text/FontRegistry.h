#pragma once

#include "shapes/text/KXFont.h"

#include <QList>
#include <QMap>

class ShxFontLibrary;

// Every font a text can be set in: the system families and the SHX fonts,
// each kind in a map by lower-cased name, and all of them in one list in
// display order. Lookups never insert; a miss gives the default KXFont
// (null name). GUI thread only.
class FontRegistry
{
public:
    // The program's registry, published in the application context.
    static FontRegistry& Instance();

    // Stores under the lower-cased name in the map of its kind, replacing
    // that map's entry, and appends to the list without sorting.
    void addFont(const KXFont& font);
    void removeShxFonts();
    void removeSystemFonts();
    // Names without regard to case, then smaller flags first.
    void sort();

    KXFont font(const QString& name) const;
    KXFont systemFont(const QString& name) const;
    KXFont shxFont(const QString& name) const;
    bool hasFont(const QString& name) const;
    bool hasSystemFont(const QString& name) const;
    bool hasShxFont(const QString& name) const;
    // The default KXFont for an index outside the list.
    KXFont fontAt(int i) const { return list.value(i); }
    int count() const { return int(list.size()); }

    // The system part of a refresh: the scalable, public families of the
    // font database (private and bitmap-only families are skipped).
    void addSystemFamilies();
    // The SHX part: every font of the library, named by its file.
    void addShxFonts(const ShxFontLibrary& library);

    static bool lessThan(const KXFont& a, const KXFont& b);

private:
    QMap<QString, KXFont> systemMap;
    QMap<QString, KXFont> shxMap;
    QList<KXFont> list;
};

// The SHX part of a font refresh for the SHX folder preference: an empty
// folder forgets the SHX fonts; an existing one is loaded afresh and its fonts
// registered; a missing one leaves everything as it was and gives false.
bool RefreshShxFonts(ShxFontLibrary& library, FontRegistry& registry, const QString& folder);
