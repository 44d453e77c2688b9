#pragma once

class Core_MachineControl;
class QWidget;

// The machine-control object's messages go to message boxes over parent.
void UseMessageBoxes(Core_MachineControl& control, QWidget* parent);
