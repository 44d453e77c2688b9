#pragma once

#include <QMap>
#include <QString>

class QDockWidget;

// The window's docks by the key their visibility is stored under in a
// device's settings ("DockState_Move", ...), and the visibility a dock has
// when the device holds no value for its key. The main window fills both in
// its dock order; they outlive it.
extern QMap<QString, QDockWidget*> dockPanels;
extern QMap<QString, bool> dockPanelDefaults;

// Writes into the current device's settings, under each key of dockPanels,
// whether that dock is visible now; without a current device nothing.
void StorePanelVisibility();
