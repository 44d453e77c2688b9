#include "net/beacon/ProfileRegistry.h"

#include "net/beacon/FalconProfile.h"
#include "net/beacon/XToolProfiles.h"

namespace Beacon {

const QList<RegistryEntry>& builtInProfiles()
{
    // A fixed table rather than static self-registration: the linker drops
    // unreferenced registration objects from a static library.
    static const QList<RegistryEntry> registry {
        { QStringLiteral("xtool.v2"), &xtool::profileV2 },
        { QStringLiteral("xtool.v1"), &xtool::profileV1 },
        { QStringLiteral("creality.falcon"), &falcon::profile },
    };
    return registry;
}

QStringList profileKeys(const QList<RegistryEntry>& registry)
{
    QStringList keys;
    keys.reserve(registry.size());
    for (const RegistryEntry& entry : registry)
        keys.append(entry.key);
    return keys;
}

QStringList profileKeys()
{
    return profileKeys(builtInProfiles());
}

std::optional<Profile> makeProfile(const QList<RegistryEntry>& registry, const QString& key)
{
    for (const RegistryEntry& entry : registry) {
        if (entry.key != key || !entry.factory) continue;
        Profile profile = entry.factory();
        profile.key = key;
        return profile;
    }
    return std::nullopt;
}

std::optional<Profile> makeProfile(const QString& key)
{
    return makeProfile(builtInProfiles(), key);
}

} // namespace Beacon
