#pragma once

// Self-contained steps of building and tearing down the main window.

// Moves the loose files of the backup folder into its "legacy" subfolder
// (a file whose name is already there stays and is logged), then makes sure
// the "prefs" and "machine_settings" subfolders exist.
void MoveLegacyBackups();

// The process-wide input-glyph renderer over the global style and theme,
// its key caps rendered and mouse pictures loaded. False, and nothing made,
// when one exists already (it belongs to whoever made it).
bool CreateInputGlyphRenderer();
// Destroys it and clears the pointer; nothing without one.
void DeleteInputGlyphRenderer();
