/*
 * Chooses the record anew on each call; the fallback is one shared static.
 */
#include "editor/ToolPreferences.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

Preferences& ToolPrefs()
{
    if (theApp.preferences) return *theApp.preferences;
    static Preferences defaults;
    return defaults;
}
