#pragma once

class QMainWindow;

// Stacks the docked, visible panels of each side (left and right) as tabs on
// the first of them, in the window's dock order; a side with fewer than two
// stays as it is. The window's layout is then kept in the preferences.
void TabifySideDocks(QMainWindow* window);
