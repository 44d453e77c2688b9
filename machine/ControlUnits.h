#pragma once

#include <QList>

// The control units of the machine panels: what they offer, and what a choice
// of the user changes. The device setting "LinkDesignAndControlUnits" (on
// when absent or without a device) makes the design units follow.

// Millimetres with speeds per second (0) and per minute (1), inches with
// speeds per minute (3); inches per second are not offered.
QList<int> ControlUnitTypes();

bool DesignUnitsLinked();

// Puts the type in force for the panels (and the design view when linked),
// stores it, and tells the main window: events 1052, 1003, 1001 and 1050,
// delivered in that order before this returns.
void ChooseControlUnits(int type);

// Stores the Link choice in the current device; turning it on while design
// and control units measure in different systems brings the design units to
// the control type. Nothing without a device.
void LinkDesignUnits(bool linked);
