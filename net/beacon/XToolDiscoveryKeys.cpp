#include "net/beacon/XToolDiscoveryKeys.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

namespace Beacon::xtool {

namespace {

QByteArray keyOrDefault(const QString& stored, const QByteArray& fallback)
{
    return stored.isEmpty() ? fallback : stored.toUtf8();
}

} // namespace

DiscoveryKeys DiscoveryKeys::defaults()
{
    const Preferences fresh;
    return { fresh.XToolDiscoveryReplyKey.toUtf8(), fresh.XToolDiscoveryRequestKey.toUtf8() };
}

DiscoveryKeys DiscoveryKeys::current()
{
    const DiscoveryKeys fallback = defaults();
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return fallback;
    return { keyOrDefault(prefs->XToolDiscoveryReplyKey, fallback.replyKey),
        keyOrDefault(prefs->XToolDiscoveryRequestKey, fallback.requestKey) };
}

} // namespace Beacon::xtool
