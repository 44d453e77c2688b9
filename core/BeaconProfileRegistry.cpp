/*
 * Keeps discovery profiles in a linked list threaded through the registration objects themselves,
 * so registering allocates nothing and can run during static initialisation.
 */
#include "core/BeaconProfileRegistry.h"

namespace Beacon {

// Constant-initialised, so registrations from any file's static initialiser
// find it ready.
ProfileRegistry::Entry* ProfileRegistry::head = nullptr;

void ProfileRegistry::Register(Entry* entry)
{
    // Linking at the head means a later entry hides an earlier one of the same name in Find.
    entry->next = head;
    head = entry;
}

QStringList ProfileRegistry::Names()
{
    QStringList names;
    for (const Entry* e = head; e; e = e->next)
        names << QString::fromLatin1(e->name);
    return names;
}

ProfileFactory ProfileRegistry::Find(const QString& name)
{
    for (const Entry* e = head; e; e = e->next) {
        if (name == QLatin1String(e->name)) return e->factory;
    }
    return nullptr;
}

const ProfileRegistry::Entry* ProfileRegistry::Head()
{
    return head;
}

ProfileRegistration::ProfileRegistration(const char* name, ProfileFactory factory)
    : entry { name, factory, nullptr }
{
    ProfileRegistry::Register(&entry);
}

void RegisterBuiltInProfiles(ProfileFactory falcon, ProfileFactory xtoolV1, ProfileFactory xtoolV2)
{
    // Function-local statics are built in this order and only once, so a second call would add
    // nothing and ignore its arguments.
    static ProfileRegistration first("creality.falcon", falcon);
    static ProfileRegistration second("xtool.v1", xtoolV1);
    static ProfileRegistration third("xtool.v2", xtoolV2);
}

} // namespace Beacon
