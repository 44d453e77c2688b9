// The usage events of the window's actions.

#include "mainwindow/window/ActionUsage.h"

#include "core/AppContext.h"
#include "net/TelemetryStore.h"

#include <QAction>

void RecordActionUse(QObject& window)
{
    // A recorder object of its own receives the actions: a connection to the
    // window itself stays the sign of a command that does something.
    auto* recorder = new QObject(&window);
    recorder->setObjectName(QStringLiteral("actionUsageRecorder"));
    for (QAction* action : window.findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name.isEmpty()) continue;
        QObject::connect(action, &QAction::triggered, recorder, [name] {
            if (TelemetryStore* store = theApp.telemetryStore) store->AddEvent(QStringLiteral("ui"), name);
        });
    }
}
