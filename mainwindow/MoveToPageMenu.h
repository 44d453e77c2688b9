#pragma once

class QMenu;

// The design view's "Move to Page" submenu: one action for every page other
// than the current one, moving the selection there (or saying why not). Added
// only when the project has more than one page and shapes are selected.
void AddMoveToPageMenu(QMenu* menu);
