/*
 * Defines the shared main window pointer, null until someone sets it.
 */
#include "app/widgets/MainWindowPointer.h"

QWidget* MainWindowWidget = nullptr;
