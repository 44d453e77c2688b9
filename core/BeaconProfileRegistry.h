#pragma once

#include <QString>
#include <QStringList>

namespace Beacon {

// The discovery profile record; defined by the discovery engine.
struct Profile;
using ProfileFactory = Profile (*)();

// The discovery profiles known to the program, filled by static registration
// before main() runs. Each registration goes to the head of the list, and
// the list never changes after start-up, so it is read without a lock.
class ProfileRegistry
{
public:
    struct Entry
    {
        const char* name; // ASCII
        ProfileFactory factory;
        Entry* next;
    };

    // Links entry in at the head. The entry must live until the process exits.
    static void Register(Entry* entry);
    // Names from the head on.
    static QStringList Names();
    // The factory of the first entry named exactly name (case-sensitive);
    // null when there is none.
    static ProfileFactory Find(const QString& name);
    static const Entry* Head();

private:
    static Entry* head;
};

// Registers one profile for the process's lifetime.
class ProfileRegistration
{
public:
    ProfileRegistration(const char* name, ProfileFactory factory);

private:
    ProfileRegistry::Entry entry;
};

// The three built-in profiles in their fixed order, so that the list reads
// "xtool.v2", "xtool.v1", "creality.falcon" from its head. Called once by the
// static initialiser of the discovery engine's profiles.
void RegisterBuiltInProfiles(ProfileFactory falcon, ProfileFactory xtoolV1, ProfileFactory xtoolV2);

} // namespace Beacon
