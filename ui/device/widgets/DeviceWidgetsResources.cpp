#include "ui/device/widgets/DeviceWidgetsResources.h"

#include "ui/common/UiCommonResources.h"

#include <QtGlobal>

void InitDeviceWidgetsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(devicewidgets);
        InitUiCommonResources();
        return true;
    }();
    (void)done;
}
