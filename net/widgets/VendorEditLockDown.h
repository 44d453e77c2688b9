#pragma once

#include <QSet>

class QAction;
class QMainWindow;
class QMenu;

// What stays usable while a vendor bundle is edited: device, library and
// settings work, undo, the Help menu, the panel toggles and the vendor
// export. Everything else is disabled and kept so, whatever enables it.
void LockDownMenusForVendorEdit(QMainWindow* window);
// Whether anything in the menu stays usable; a menu with nothing left is
// disabled as a whole.
bool LockDownMenu(QMenu* menu, const QSet<QAction*>& exempt, QSet<QAction*>& disabled);
void KeepActionDisabled(QAction* action, QSet<QAction*>& disabled);
// The widgets of the window: the overlay over the design view, the page
// tabs, the operations dock's buttons and every other dock's content.
void LockDownWidgetsForVendorEdit(QMainWindow* window);
