#pragma once

// Puts the edit-text and project notes dialogs into the dialog factory
// under their DialogNames; the main window calls it once at start.
void RegisterFontDialogs();
void UnregisterFontDialogs();
