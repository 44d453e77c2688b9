#pragma once

class Core_MachineControl;
class QWidget;

// The machine-control object's messages go to message boxes over parent, and
// its probe library to the probe configuration dialog.
void UseMessageBoxes(Core_MachineControl& control, QWidget* parent);
