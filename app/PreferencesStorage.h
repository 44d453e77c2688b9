#pragma once

#include <QString>

#include <functional>

// Loading and saving of the global preferences record (theApp.preferences).

// "prefs.ini" of the settings folder, with "defaultprefs.ini" of the settings
// folder and of the program folder over it.
bool LoadPreferences();
// Backs up into the preferences backup folder, then saves into the settings folder.
bool SavePreferences();

// Loads "prefs.ini" of the folder into the global record, then applies
// "defaultprefs.ini" of the folder and of defaultsFolder over it. Answers true
// when the preferences were loaded.
bool LoadPreferences(const QString& settingsFolder, const QString& defaultsFolder = QString());

// Keeps a dated copy of the current file in backupFolder (at most 249 older
// copies), then saves the global record. Answers false when the save failed.
bool SavePreferences(const QString& settingsFolder, const QString& backupFolder);

// Runs each time loading the preferences has cleared the current device, so
// that the code owning the current protocol can take the device away from it
// as well (the protocols live above this library).
void SetCurrentDeviceClearedHook(std::function<void()> hook);

// Loads "prefs.ini"; when it does not load, the newest backup of the
// preferences backup folder is copied over it and loaded instead. False when
// neither loaded.
bool LoadPreferencesOrBackup();
bool LoadPreferencesOrBackup(
    const QString& settingsFolder, const QString& defaultsFolder, const QString& backupFolder);

// Replaces "prefs.ini" of the settings folder by a copy of the file; an empty
// path changes nothing.
void RestorePrefsFromFile(const QString& path);
void RestorePrefsFromFile(const QString& path, const QString& settingsFolder);

// Copies "prefs.ini" of the settings folder to the target, replacing a file
// there. False when there is nothing to copy or the copy failed.
bool ExportPreferencesTo(const QString& target);
bool ExportPreferencesTo(const QString& target, const QString& settingsFolder);

class QTranslator;
// Takes the translator out of the application, loads the file into it and
// installs it again when the file loaded; false leaves it out.
bool LoadTranslator(QTranslator& translator, const QString& path);
