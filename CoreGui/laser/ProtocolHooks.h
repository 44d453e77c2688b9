#pragma once

class Project;

// Wires the lower libraries' hooks to the application's current protocol:
// a preferences load that clears the current device clears it in the
// protocol too.
void InstallProtocolHooks();

// A project's gantry rotary settings, read with the project, go to the
// current protocol.
void ConnectProjectToProtocol(Project& project);
