#include "shapes/text/FontRegistry.h"

#include "core/AppContext.h"
#include "shapes/text/ShxFontLibrary.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <algorithm>

namespace {
const bool published = (FontRegistry::Instance(), true);
} // namespace

FontRegistry& FontRegistry::Instance()
{
    static FontRegistry registry;
    TheFontRegistry = &registry;
    return registry;
}

void FontRegistry::addFont(const KXFont& font)
{
    (font.isShx() ? shxMap : systemMap).insert(font.name.toLower(), font);
    list.append(font);
}

void FontRegistry::removeShxFonts()
{
    list.clear();
    shxMap.clear();
    for (const KXFont& f : std::as_const(systemMap))
        list.append(f);
}

void FontRegistry::removeSystemFonts()
{
    list.clear();
    systemMap.clear();
    for (const KXFont& f : std::as_const(shxMap))
        list.append(f);
}

bool FontRegistry::lessThan(const KXFont& a, const KXFont& b)
{
    const int c = a.name.compare(b.name, Qt::CaseInsensitive);
    if (c != 0) return c < 0;
    return a.flags < b.flags;
}

void FontRegistry::sort()
{
    std::sort(list.begin(), list.end(), lessThan);
}

KXFont FontRegistry::font(const QString& name) const
{
    const QString key = name.toLower();
    if (systemMap.contains(key)) return systemMap.value(key);
    if (shxMap.contains(key)) return shxMap.value(key);
    return KXFont {};
}

KXFont FontRegistry::systemFont(const QString& name) const
{
    const QString key = name.toLower();
    return systemMap.contains(key) ? systemMap.value(key) : KXFont {};
}

KXFont FontRegistry::shxFont(const QString& name) const
{
    const QString key = name.toLower();
    return shxMap.contains(key) ? shxMap.value(key) : KXFont {};
}

bool FontRegistry::hasFont(const QString& name) const
{
    const QString key = name.toLower();
    return systemMap.contains(key) || shxMap.contains(key);
}

bool FontRegistry::hasSystemFont(const QString& name) const
{
    return systemMap.contains(name.toLower());
}

bool FontRegistry::hasShxFont(const QString& name) const
{
    return shxMap.contains(name.toLower());
}

void FontRegistry::addSystemFamilies()
{
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family)) continue;
        KXFont f;
        f.name = family;
        f.description = family;
        f.font = QFont(family);
        if (family.startsWith(QLatin1String("SLF-OPF"))) f.flags |= KXFont::SlfOpf;
        addFont(f);
    }
}

void FontRegistry::addShxFonts(const ShxFontLibrary& library)
{
    for (const ShxFontEntry* e : library.entries) {
        KXFont f;
        f.flags = KXFont::Shx;
        f.name = e->key;
        f.description = e->font.name.isEmpty() ? e->key : e->font.name;
        f.format = e->font;
        addFont(f);
    }
}

bool RefreshShxFonts(ShxFontLibrary& library, FontRegistry& registry, const QString& folder)
{
    if (folder.isEmpty()) {
        library.Clear();
        registry.removeShxFonts();
        return true;
    }
    if (!QDir(folder).exists()) {
        qDebug().noquote() << "SHX Font directory unavailable or does not exist: " + folder;
        return false;
    }
    library.Clear();
    registry.removeShxFonts();
    library.ScanFolders({ folder });
    registry.addShxFonts(library);
    qDebug() << "SHX fonts loaded";
    return true;
}
