#pragma once

class Core_MachineControl;
class QWidget;

// Runs the probing wizard on the current device's probe library for the
// probe buttons of the machine panels; true when it was accepted.
bool RunProbeWizard(Core_MachineControl* control, QWidget* parent);
