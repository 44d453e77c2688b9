#include "machine/widgets/MachineWidgetResources.h"

#include "controls/ControlsResources.h"

#include <QtGlobal>

void InitMachineWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(machinewidgets);
        InitControlsResources();
        return true;
    }();
    (void)done;
}
