#include "machine/ControlUnits.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

namespace {

const QLatin1StringView kLinkKey("LinkDesignAndControlUnits");

bool isMetric(int type)
{
    return type == 0 || type == 1;
}

void tellMainWindow()
{
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    // The receiver reads the argument of this type: it always carries one.
    sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, nullptr);
}

void useDesignUnits(int type)
{
    theApp.designUnits.SetType(type);
    if (theApp.preferences) theApp.preferences->SetDefaultUnits(type);
}

} // namespace

QList<int> ControlUnitTypes()
{
    return { 0, 1, 3 };
}

bool DesignUnitsLinked()
{
    bool linked = true;
    if (const UserDeviceDef* device = theApp.currentDevice) ReadJsonBool(device->Settings, kLinkKey, linked);
    return linked;
}

void ChooseControlUnits(int type)
{
    const bool linked = DesignUnitsLinked();
    theApp.controlUnits.SetType(type);
    if (theApp.preferences) theApp.preferences->SetControlUnits(type);
    if (linked) useDesignUnits(type);
    tellMainWindow();
}

void LinkDesignUnits(bool linked)
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    WriteJsonBool(device->Settings, kLinkKey, linked);
    const int control = theApp.controlUnits.type;
    if (!linked || isMetric(theApp.designUnits.type) == isMetric(control)) return;
    useDesignUnits(control);
    tellMainWindow();
}
