#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Beacon {

using ProfileFactory = std::function<Profile()>;

struct RegistryEntry
{
    QString key;
    ProfileFactory factory;
};

// The built-in profiles, in listing order.
const QList<RegistryEntry>& builtInProfiles();

// The registry keys in listing order.
QStringList profileKeys();
QStringList profileKeys(const QList<RegistryEntry>& registry);

// The profile of exactly that key (case-sensitive) with its key set; nothing
// when no factory is registered under it.
std::optional<Profile> makeProfile(const QString& key);
std::optional<Profile> makeProfile(const QList<RegistryEntry>& registry, const QString& key);

} // namespace Beacon
