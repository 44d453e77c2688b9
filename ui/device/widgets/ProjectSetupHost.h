#pragma once

#include <QString>

// What the project setup dialogs need of the main window, which sits above
// this library: it implements this and installs itself while a dialog runs.
// Without a host the dialogs make no new project and open no file.
class ProjectSetupHost
{
public:
    virtual ~ProjectSetupHost() = default;

    // Asks to save a modified project; false when the user cancelled.
    virtual bool CloseProject() = 0;
    // A new empty project in place of the closed one, without the setup.
    virtual void NewProject() = 0;
    // The open-file chooser; true when a project was opened.
    virtual bool OpenProjectFile() = 0;
    // Opens the file and remembers it among the recent files.
    virtual bool LoadProject(const QString& path) = 0;
    // Writes which docks are shown into the current device's settings,
    // before the project's device takes its place.
    virtual void StorePanelVisibility() { }

    // The installed host, or null; not owned.
    static ProjectSetupHost* instance();
    static void install(ProjectSetupHost* host);
};
