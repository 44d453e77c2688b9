#pragma once

// Registers the nesting wizard with the dialog factory under its dialog name;
// the main window calls it once at start.
void RegisterFullNestWizard();
