#include "mainwindow/DockPanels.h"

QMap<QString, QDockWidget*> dockPanels;
QMap<QString, bool> dockPanelDefaults;
