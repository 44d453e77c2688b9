#include "ui/imports/ImportWidgetsResources.h"

#include "controls/ControlsResources.h"

#include <QtGlobal>

void InitImportWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(importwidgets);
        InitControlsResources();
        return true;
    }();
    (void)done;
}
