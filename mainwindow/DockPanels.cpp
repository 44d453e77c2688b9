/*
 * Holds the shared registry of docks and copies their present visibility into the device settings.
 */
#include "mainwindow/DockPanels.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QDockWidget>

QMap<QString, QDockWidget*> dockPanels;
QMap<QString, bool> dockPanelDefaults;

void StorePanelVisibility()
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        // A key may have no dock; its stored value then stays as it was.
        if (!it.value()) continue;
        const QByteArray key = it.key().toLatin1();
        // isVisible() is also false while the main window is hidden, so call this while it is
        // still shown.
        WriteJsonBool(device->Settings, QLatin1StringView(key), it.value()->isVisible());
    }
}
