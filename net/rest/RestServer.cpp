#include "net/rest/RestServer.h"

namespace {

RestServerFactory& Factory()
{
    static RestServerFactory factory;
    return factory;
}

} // namespace

RestServer::RestServer(RestServerKind kind, RestBridge* bridge)
    : serverKind(kind)
    , restBridge(bridge)
{
}

RestServer::~RestServer() = default;

void SetRestServerFactory(RestServerFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<RestServer> CreateRestServer(RestServerKind kind, RestBridge* bridge)
{
    return Factory() ? Factory()(kind, bridge) : nullptr;
}
