#include "ui/imports/ImportWidgetsResources.h"

#include "ui/common/UiCommonResources.h"

#include <QtGlobal>

void InitImportWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(importwidgets);
        InitUiCommonResources();
        return true;
    }();
    (void)done;
}
