#pragma once

class QWidget;

// The main window as a widget: the default parent of message boxes and
// dialogs. Null before the main window exists and after the event loop.
extern QWidget* MainWindowWidget;
