#pragma once

class Project;
struct CNCProjectSetup;

// Wires the lower libraries' hooks to the application's current protocol:
// a preferences load that clears the current device clears it in the
// protocol too.
void InstallProtocolHooks();

// A project's gantry rotary settings, read with the project, go to the
// current protocol.
void ConnectProjectToProtocol(Project& project);

// The current project's stock for the current protocol's edge probes, or null
// without a project. The setup is read when a probe program is made, so edits
// of it need no new call; a new project or a new protocol does.
void ShareProjectStockWithProtocol(const CNCProjectSetup* setup);
