#pragma once

class Core_MachineControl;
class QWidget;

// Runs the probing wizard on the current device's probes, the way every
// caller reaches it (the probing buttons, the menu command, the job
// checklist). The run's axis selection is kept in the device's probe of that
// name. A run that set the Z work offset on a machine with a tool length
// probe asks for, and opens, a second run on that probe. True when the first
// run was accepted.
bool RunProbeWizard(Core_MachineControl* control, QWidget* parent);
