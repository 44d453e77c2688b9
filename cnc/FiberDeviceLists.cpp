/*
 * Hands the application's two default-operation lists to the current device if it is of the
 * matching kind and the preference allows it.
 */
#include "cnc/FiberDeviceLists.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

void ApplyFiberDeviceLists(bool notify)
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    const Preferences* prefs = theApp.preferences;
    // Without preferences the preference's own default holds.
    if (!prefs || prefs->LoadDefaultCutLayers) return;
    if (device->Name == QLatin1String("JCZFiber")) {
        device->SetDefaultOperations(theApp.fiberOperationsA, false);
        device->SetDefaultOperations(theApp.fiberOperationsB, true);
    }
    // Reached for other device kinds too, but not after the early returns above: with no device,
    // or with the preference on, no event is sent.
    if (notify) sendLaserEvent(LE_UNITS_CHANGED);
}
