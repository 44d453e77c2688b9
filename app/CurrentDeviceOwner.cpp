/*
 * Keeps a non-owning pointer to the current owner, which must be reset before that owner is
 * destroyed.
 */
#include "app/CurrentDeviceOwner.h"

#include "core/AppContext.h"

namespace {
CurrentDeviceOwner* owner = nullptr;
} // namespace

CurrentDeviceOwner* CurrentDeviceOwner::current()
{
    return owner;
}

void CurrentDeviceOwner::setCurrent(CurrentDeviceOwner* newOwner)
{
    owner = newOwner;
}

void ForgetCurrentDevice()
{
    if (owner)
        owner->ForgetCurrentDevice();
    else
        theApp.currentDevice = nullptr;
}
