/*
 * Ties each G-code dialect id to a stored key and a display name through one constant table.
 * Lookups by id read the row at that index, while the reverse lookup goes through a map built from
 * the same table on first use. A bad id gives a null string and an unknown key gives Flavor_Base,
 * so callers get no error to handle.
 */
#include "CoreGui/laser/GCodeFlavor.h"

namespace {

struct FlavorRow
{
    const char* key;
    const char* name;
};

// Row order must follow the GCodeFlavor values, because the id is the index: id 8 reads
// "smoothie". Keys must stay unique, or the later row takes over the key in the map.
constexpr FlavorRow kFlavors[Flavor_Count] = {
    { "base", "ERROR" },
    { "grbl", "GRBL" },
    { "grbl_m3", "GRBL M3" },
    { "grblhal", "grblHAL" },
    { "fluidnc", "FluidNC" },
    { "gerbil_stm", "GRBL-STM" },
    { "wecreat", "WeCreat" },
    { "wecreat_http", "WeCreat HTTP" },
    { "smoothie", "Smoothie" },
    { "marlin", "Marlin" },
    { "linuxcnc", "LinuxCNC" },
    { "uccnc", "UCCNC" },
    { "rrf", "Duet / RepRap" },
    { "rrf_http", "Duet / RepRap HTTP" },
    { "creality_falcon", "Creality Falcon HTTP" },
    { "masso", "Masso" },
    { "generic", "Generic" },
    { "mach", "Mach 3/4" },
    { "buildbotics", "BuildBotics" },
    { "ddcs", "DDCS" },
    { "redline", "Redline" },
    { "richauto", "RichAuto" },
    { "ncstudio", "NCStudio" },
    { "centroid", "Centroid / Acorn" },
};

} // namespace

QString GCodeFlavorName(int id)
{
    if (id < 0 || id >= Flavor_Count) return QString();
    return QString::fromLatin1(kFlavors[id].name);
}

QString GCodeFlavorKey(int id)
{
    if (id < 0 || id >= Flavor_Count) return QString();
    return QString::fromLatin1(kFlavors[id].key);
}

QSharedPointer<const GCodeFlavorMap> GCodeFlavorKeyMap()
{
    // Function-local statics are initialised exactly once, even with concurrent first calls.
    static const QSharedPointer<const GCodeFlavorMap> map = [] {
        auto m = QSharedPointer<GCodeFlavorMap>::create();
        for (int id = 0; id < Flavor_Count; ++id)
            m->insert(QString::fromLatin1(kFlavors[id].key), id);
        return QSharedPointer<const GCodeFlavorMap>(m);
    }();
    return map;
}

int GCodeFlavorFromKey(const QString& key)
{
    if (key.isEmpty()) return Flavor_Base;
    return GCodeFlavorKeyMap()->value(key, Flavor_Base);
}

const QList<int>& SelectableFlavors()
{
    // Ids 0, 6, 7 and 14 are left out here, though their keys and names still resolve.
    static const QList<int> ids { 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
    return ids;
}
