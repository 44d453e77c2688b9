/*
 * Runs the registration once per process, through the initialiser of a function-local static.
 */
#include "controls/ControlsResources.h"

#include "app/widgets/MessageBoxes.h"

#include <QtGlobal>

void InitControlsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        InitAppWidgetResources();
        return true;
    }();
    (void)done;
}
