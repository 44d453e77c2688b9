#pragma once

#include "net/widgets/WidgetBundleHost.h"

#include <QObject>
#include <QStringList>

#include <functional>

class MainWindow;

// The main window as the bundle import and vendor bundle edit mode see it.
// A child of the window; it also fills the window's start-up hooks of the
// edit mode.
class MainWindowBundleHost : public QObject, public WidgetBundleHost
{
public:
    explicit MainWindowBundleHost(MainWindow* window);
    ~MainWindowBundleHost() override;

    void CommitPreferences() override;
    void ForgetCurrentDevice() override;
    void SendEvent(unsigned type) override;
    void ApplyHotkeys(const QString& path) override;
    void ShowArtLibrary(ArtLibrary* library) override;
    bool IsKnownProtocol(const QString& protocolName) override;
    bool CloseProject() override;
    void RestartInSettingsFolder(const QString& folder) override;

    // Starts the program anew with these arguments; replaced by tests,
    // which must not start one.
    std::function<bool(const QStringList& arguments)> startProcess;

private:
    MainWindow* main;
};

// Registers the bundle import dialogs over the window and fills its hooks.
void InstallBundleImportHost(MainWindow* window);
