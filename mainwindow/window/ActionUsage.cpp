// The usage events of the window's actions.

#include "mainwindow/window/ActionUsage.h"

#include "core/AppContext.h"
#include "net/TelemetryStore.h"

#include <QAction>

void RecordActionUse(QObject& window)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name.isEmpty()) continue;
        QObject::connect(action, &QAction::triggered, &window, [name] {
            if (TelemetryStore* store = theApp.telemetryStore) store->AddEvent(QStringLiteral("ui"), name);
        });
    }
}
