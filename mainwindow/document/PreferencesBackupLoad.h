#pragma once

#include <QString>

#include <functional>

// File > Load Preferences Backup: a stored backup replaces the preferences
// only while the project is empty; otherwise the user is told to start a new
// project first and nothing is imported. The chosen backup is imported like
// any preferences file.
struct PreferencesBackupLoad
{
    std::function<bool()> projectEmpty;
    std::function<void(const QString& title, const QString& text)> warn;
    // The backup to load, empty when cancelled.
    std::function<QString()> choose;
    // Unset, nothing is imported.
    std::function<void(const QString& path)> import;

    void Run() const;
};
