/*
 * Registers the compiled-in resources of uicommon and the app widgets once, however often called.
 */
#include "ui/common/UiCommonResources.h"

#include "app/widgets/MessageBoxes.h"

#include <QtGlobal>

void InitUiCommonResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(uicommon);
        InitAppWidgetResources();
        return true;
    }();
    (void)done;
}
