#pragma once

class Preferences;

// The application's preferences, or a record of the defaults while none is
// published (the tools then behave as on a fresh installation).
Preferences& ToolPrefs();
