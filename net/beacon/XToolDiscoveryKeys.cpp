#include "net/beacon/XToolDiscoveryKeys.h"

namespace Beacon::xtool {

namespace {

DiscoveryKeys& currentKeys()
{
    static DiscoveryKeys keys = DiscoveryKeys::defaults();
    return keys;
}

} // namespace

DiscoveryKeys DiscoveryKeys::defaults()
{
    return {QByteArrayLiteral("tuvplqezorinwadexgimhocsyrbnfkal"), QByteArrayLiteral("glintreefglintreefglintreef-1983")};
}

const DiscoveryKeys& DiscoveryKeys::current()
{
    return currentKeys();
}

void DiscoveryKeys::setCurrent(const DiscoveryKeys& keys)
{
    currentKeys() = keys;
}

} // namespace Beacon::xtool
