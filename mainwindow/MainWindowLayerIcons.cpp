// The application's layer icons, which the main window keeps for the
// panels and dialogs that show layers.

#include "mainwindow/MainWindow.h"

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"

void MainWindow::UpdateLayerIcons()
{
    if (theApp.theme) {
        SetLayerIcons(MakeLayerIcons(*theApp.theme));
        return;
    }
    // Before a theme is applied the built-in one gives the colours.
    SetLayerIcons(MakeLayerIcons(Core_Theme()));
}
