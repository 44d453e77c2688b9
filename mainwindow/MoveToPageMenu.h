#pragma once

#include <QString>

#include <functional>

class QMenu;

// The design view's "Move to Page" submenu: one action for every page other
// than the current one, moving the selection there (or saying why not through
// refused). Added only when the project has more than one page and shapes are
// selected.
void AddMoveToPageMenu(QMenu* menu, std::function<void(const QString& text)> refused);
