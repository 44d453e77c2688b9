#pragma once

class Preferences;
class QWidget;

// The window's position, size, maximised state, screen and scale into the
// preferences, as the first show of the next run places it again: relative
// to the screen's available area, less the frame. Nothing without a screen.
void StoreWindowGeometry(const QWidget& window, Preferences& preferences);
