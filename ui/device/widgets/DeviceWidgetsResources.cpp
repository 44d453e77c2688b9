/*
 * Registers the device dialogs' resources through a static local, so repeated calls do nothing
 * more.
 */
#include "ui/device/widgets/DeviceWidgetsResources.h"

#include "controls/ControlsResources.h"

#include <QtGlobal>

void InitDeviceWidgetsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(devicewidgets);
        InitControlsResources();
        return true;
    }();
    (void)done;
}
