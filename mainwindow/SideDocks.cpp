#include "mainwindow/SideDocks.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QDockWidget>
#include <QMainWindow>

void TabifySideDocks(QMainWindow* window)
{
    if (!window) return;
    const QList<QDockWidget*> docks = window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly);
    for (const Qt::DockWidgetArea area : { Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea }) {
        QList<QDockWidget*> side;
        for (QDockWidget* dock : docks)
            if (dock->isVisible() && !dock->isFloating() && window->dockWidgetArea(dock) == area)
                side.append(dock);
        for (qsizetype i = 1; i < side.size(); ++i)
            window->tabifyDockWidget(side.first(), side.at(i));
    }
    if (Preferences* prefs = theApp.preferences) prefs->WindowState = window->saveState(0);
}
