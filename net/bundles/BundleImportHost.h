#pragma once

#include <QString>

class ArtLibrary;

// What the bundle import and the vendor bundle edit mode need of the main
// window, which sits above this library and implements it. Messages go
// through it too, so the import runs headless under test.
class BundleImportHost
{
public:
    virtual ~BundleImportHost() = default;

    // The window stores its interface state into the preferences and saves them.
    virtual void CommitPreferences() = 0;
    // Forgets the current device record and unbinds the current protocol.
    virtual void ForgetCurrentDevice() = 0;
    virtual void SendEvent(unsigned type) = 0;
    // The shortcuts are synchronised and the file's hotkeys applied.
    virtual void ApplyHotkeys(const QString& path) = 0;
    // Shows an opened library in the art library browser, not selected.
    virtual void ShowArtLibrary(ArtLibrary* library) = 0;
    virtual bool IsKnownProtocol(const QString& protocolName) = 0;
    // The "Save Project?" question; false when the user cancelled.
    virtual bool CloseProject() = 0;
    // Starts the program anew on the folder ("--forcenew", "--prefsdir") and
    // ends this process; a test seam records the call instead.
    virtual void RestartInSettingsFolder(const QString& folder) = 0;

    virtual void Warning(const QString& title, const QString& text) = 0;
    virtual void Critical(const QString& title, const QString& text) = 0;
    virtual bool Question(const QString& title, const QString& text, bool yesIsDefault) = 0;
    // One existing file, or empty when nothing was chosen.
    virtual QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) = 0;
};
