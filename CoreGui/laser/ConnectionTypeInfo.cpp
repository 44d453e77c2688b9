/*
 * Builds the process-wide table that links a stored transport id to its code, translated label,
 * icon and factory. Lookups fill the table on demand, so no caller has to register the transports
 * first. CreateConnection finds the entry for an id and runs its factory, which hands back a new,
 * unconnected object.
 */
#include "CoreGui/laser/ConnectionTypeInfo.h"

#include "CoreGui/laser/Connection_HTTP_Sync.h"
#include "CoreGui/laser/Connection_LibUSB.h"
#include "CoreGui/laser/Connection_None.h"
#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Connection_Serial_Sync.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_TCP_Packet.h"
#include "CoreGui/laser/Connection_TCP_Relay.h"
#include "CoreGui/laser/Connection_UDP.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "core/DeviceTables.h"

#include <QCoreApplication>

namespace {
// The context must stay "Connection", since translations are looked up by context and source text
// together.
QString label(const char* text)
{
    return QCoreApplication::translate("Connection", text);
}
} // namespace

void RegisterConnectionTypes()
{
    QList<const ConnectionTypeInfo*>& registry = ConnectionTypeRegistry();
    // A filled registry marks the work as done; without this test each lookup would append the
    // entries again.
    if (!registry.isEmpty()) return;
    // Resources linked in from a static library are not registered by themselves, and the icon
    // paths below would then lead nowhere.
    Q_INIT_RESOURCE(connectiontypes);
    const QString ethernet = QStringLiteral(":/res/icons/ethernet-off-128.png");
    // Labels are translated here, once; a later change of language keeps them.
    static const ConnectionTypeInfo entries[] = {
        { QStringLiteral("LibUSB"), label("USB"), QStringLiteral(":/res/icons/usb-off-128.png"),
            ConnectionType_LibUSB, [](bool) -> Connection* { return new Connection_LibUSB; } },
        { QStringLiteral("TCP"), label("Ethernet or Wifi/TCP"), ethernet, ConnectionType_TCP,
            [](bool) -> Connection* { return new Connection_TCP; } },
        { QStringLiteral("UDP"), label("Ethernet or Wifi/UDP"), ethernet, ConnectionType_UDP,
            [](bool) -> Connection* { return new Connection_UDP; } },
        { QStringLiteral("Serial"), label("Serial/USB"), QStringLiteral(":/res/icons/usb-off-128.png"),
            ConnectionType_Serial,
            [](bool async) -> Connection* {
                // The cast gives both branches one pointer type, which the conditional operator
                // needs. This is the one factory that looks at async.
                return async ? static_cast<Connection*>(new Connection_Serial_Async)
                             : new Connection_Serial_Sync;
            } },
        { QStringLiteral("HTTP"), label("Ethernet or Wifi/HTTP"), ethernet, ConnectionType_HTTP_Sync,
            [](bool) -> Connection* { return new Connection_HTTP_Sync; } },
        { QStringLiteral("TCP_R"), label("Kestrix Relay"), QStringLiteral(":/res/icons/kx_relay-128.png"),
            ConnectionType_TCP_Relay, [](bool) -> Connection* { return new Connection_TCP_Relay; } },
        { QStringLiteral("TCP_PK"), label("Ethernet or Wifi/TCP Ruida"), ethernet, ConnectionType_TCP_Packet,
            [](bool) -> Connection* { return new Connection_TCP_Packet; } },
        { QStringLiteral("WebApi"), label("Ethernet or Wifi/WebAPI"), ethernet, ConnectionType_WebApi,
            [](bool) -> Connection* { return new Connection_WebApi; } },
        { QStringLiteral("None"), label("None"), QStringLiteral(":/res/icons/ban-128.png"),
            ConnectionType_None, [](bool) -> Connection* { return new Connection_None; } },
    };
    // The registry holds plain pointers, which stay valid because the array is static.
    for (const ConnectionTypeInfo& e : entries)
        registry.append(&e);
}

// Compares ids one by one. Id 7, for example, has no entry and yields null, though
// IsNetworkConnection accepts it.
const ConnectionTypeInfo* FindConnectionType(int type)
{
    RegisterConnectionTypes();
    for (const ConnectionTypeInfo* info : ConnectionTypeRegistry()) {
        if (info->type == type) return info;
    }
    return nullptr;
}

// The factory is tested as well because calling an empty std::function throws.
Connection* CreateConnection(int type, bool async)
{
    const ConnectionTypeInfo* info = FindConnectionType(type);
    return info && info->factory ? info->factory(async) : nullptr;
}
