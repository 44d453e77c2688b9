#include "ui/widgets/UiWidgetsResources.h"

#include "controls/ControlsResources.h"

#include <QtGlobal>

void InitUiWidgetsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(uiwidgets);
        // The program's square mark, the operations library's default icon.
        Q_INIT_RESOURCE(laser);
        // The art library's mark for a thumbnail that is no picture.
        Q_INIT_RESOURCE(connectiontypes);
        InitControlsResources();
        return true;
    }();
    (void)done;
}
