#pragma once

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// What the first show needs of the window it brings on screen.
class FirstShowHost
{
public:
    virtual ~FirstShowHost() = default;

    // The window the messages stand over.
    virtual QWidget* FirstShowParent() = 0;
    // The font size of the preferences, as the display's scaling asks.
    virtual void ApplyStartupFontScale() = 0;
    virtual void SelectStartupDevice() = 0;
    // The project of the command line opened and remembered.
    virtual void OpenStartupFile(const QString& path) = 0;

    // No preferences could be read at construction: the help opens once.
    virtual bool PreferencesWereMissing() const = 0;
    virtual void ForgetMissingPreferences() = 0;
    virtual void OpenFirstRunHelp() = 0;

    // The preferences' SHX font folder, named in the message when it was
    // missing.
    virtual QString ShxFolder() const = 0;

    // The display check and then the start-up checks, once the event loop
    // runs again.
    virtual void ScheduleChecks() = 0;
    virtual void RebuildProfilesMenu() = 0;
    virtual void SetupRest() = 0;
};

// The start-up work that needs the window on screen and a running event
// loop: the file of the command line, the first-run help and the SHX folder
// message; then the display and start-up checks are queued.
class FirstShow
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit FirstShow(FirstShowHost& host)
        : host(host)
    {
    }

    void Run(const QStringList& arguments);

    // The preferences' SHX font folder was missing when the fonts were
    // read; the next run says so, once.
    void NoteShxFolderMissing() { shxFolderMissing = true; }
    bool ShxFolderMissing() const { return shxFolderMissing; }

private:
    FirstShowHost& host;
    bool shxFolderMissing = false;
};
