#pragma once

class HotkeyManager;

// Sets the manager up over the main window's actions as they stand now (their
// shortcuts become the defaults) and applies "hotkeys.json" of the settings
// folder.
void SetupMainWindowActions(HotkeyManager& manager);
