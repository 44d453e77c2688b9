#include "machine/widgets/MachineWidgetResources.h"

#include "ui/common/UiCommonResources.h"

#include <QtGlobal>

void InitMachineWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(machinewidgets);
        InitUiCommonResources();
        return true;
    }();
    (void)done;
}
