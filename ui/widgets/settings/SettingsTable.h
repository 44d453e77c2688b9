#pragma once

#include "app/SettingsPrefBinding.h"

// The pages of the settings window, declared as data and built anew each
// time the window opens.
namespace SettingsTable {

// General, Editor, Units and Grid, Display, Job and Output, Import and
// Export, Extensions.
QList<SettingsSection> AllSections();

SettingsSection GeneralSection();
SettingsSection EditorSection();
SettingsSection UnitsAndGridSection();
SettingsSection DisplaySection();
SettingsSection JobAndOutputSection();
SettingsSection ImportExportSection();
SettingsSection ExtensionsSection();

} // namespace SettingsTable

// The name the main window's settings command uses for the same list.
inline QList<SettingsSection> SettingsPages()
{
    return SettingsTable::AllSections();
}
