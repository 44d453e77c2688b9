/*
 * Keeps a process-wide linked list of protocol families and builds protocol objects from it. A
 * descriptor links itself in when constructed and out when destroyed, so defining a static one is
 * enough to register a family. CreateProtocol finds a descriptor by name and calls its factory;
 * for custom G-code that is CreateGCodeProtocol, which picks the class by flavour. The icon source
 * installed at the end walks the same list.
 */
#include "CoreGui/laser/ProtocolDescriptor.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "core/ProtocolIcons.h"

MinList& ProtocolDescriptors()
{
    // Built on first use, so a static descriptor in another source file can register whatever the
    // order of static initialisation.
    static MinList* list = [] {
        auto* l = new MinList; // outlives every static descriptor that unlinks itself
        // Nodes are static objects such as g_gcodeCustomDescriptor; the list must not delete them.
        l->ownsNodes = false;
        return l;
    }();
    return *list;
}

ProtocolDescriptor::ProtocolDescriptor(
    const QString& n, const QString& icon, const QList<int>& types, Factory f)
    : name(n)
    , iconPath(icon)
    , connectionTypes(types)
    , factory(std::move(f))
{
    MinList& reg = ProtocolDescriptors();
    // Appending keeps registration order, which FindProtocolDescriptor and the icon list both
    // follow. A derived constructor has not run its body yet, so its caps changes come after
    // linking.
    reg.InsertAfter(reg.tail, this);
}

ProtocolDescriptor::~ProtocolDescriptor()
{
    MinList& reg = ProtocolDescriptors();
    if (reg.Contains(this)) reg.Remove(this);
}

QString ProtocolDescriptor::Category() const
{
    // The first match wins: a family with both bytes 9 and 11 set counts as DSP. The default caps
    // leave both at 0, so custom G-code falls through to the last line.
    if (caps[9]) return QStringLiteral("DSP");
    if (caps[11]) return QStringLiteral("Galvo");
    if (name == QLatin1String("Epilog")) return QStringLiteral("Print");
    return QStringLiteral("GCode");
}

GCodeCustomDescriptor::GCodeCustomDescriptor()
    : ProtocolDescriptor(QStringLiteral("Custom GCode"),
        QStringLiteral(":/res/icons/quenmark-square-256.png"), { 13, 0, 3 }, CreateGCodeProtocol)
{
    caps[5] = 1;
    caps[6] = 0;
}

ProtocolDescriptor* FindProtocolDescriptor(const QString& name)
{
    for (MinNode* n = ProtocolDescriptors().head; n; n = n->next) {
        auto* d = static_cast<ProtocolDescriptor*>(n);
        // The comparison is case-sensitive, and of two descriptors with the same name the one
        // registered first is returned.
        if (d->name == name) return d;
    }
    return nullptr;
}

Protocol* CreateGCodeProtocol(const std::optional<QString>& flavorKey)
{
    const int id = flavorKey ? GCodeFlavorFromKey(*flavorKey) : Flavor_Grbl;
    switch (id) {
    case Flavor_WeCreatHttp:
        return new Protocol_Flavor_WeCreat_Http;
    case Flavor_RRFHttp:
        return new Protocol_Flavor_RRF_HTTP;
    case Flavor_CrealityFalcon:
        return new Protocol_Flavor_Creality_Falcon;
    default:
        // The id is passed on because this one class serves all the remaining flavours.
        return new Protocol_GCode_Custom(id);
    }
}

Protocol* CreateProtocol(const QString& protocolName, const std::optional<QString>& flavorKey)
{
    ProtocolDescriptor* d = FindProtocolDescriptor(protocolName);
    // Calling an empty std::function would throw, so a descriptor without a factory gives null,
    // like an unknown name. The registry keeps no pointer to the new protocol.
    return d && d->factory ? d->factory(flavorKey) : nullptr;
}

// The registry holds the custom G-code family before main() runs.
static GCodeCustomDescriptor g_gcodeCustomDescriptor;

// Code below this library (the bundle item tree) shows the families' icons.
[[maybe_unused]] static const bool g_protocolIconsInstalled = [] {
    // The inner lambda walks the registry each time it is called, so descriptors registered after
    // this line are included too.
    ProtocolIconSource() = [] {
        QList<ProtocolIconEntry> entries;
        for (MinNode* n = ProtocolDescriptors().head; n; n = n->next) {
            const auto* d = static_cast<const ProtocolDescriptor*>(n);
            entries.append({ d->name, d->iconPath });
        }
        return entries;
    };
    return true;
}();
