#include "mainwindow/machine/MainWindowBundleHost.h"

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/PreferencesStorage.h"
#include "app/ProcessStart.h"
#include "app/Profiles.h"
#include "app/widgets/HotkeyManager.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "net/bundles/VendorEditMode.h"
#include "net/widgets/BundleImportDialogs.h"
#include "ui/widgets/docks/ArtBrowser.h"

#include <QCoreApplication>

MainWindowBundleHost::MainWindowBundleHost(MainWindow* window)
    : QObject(window)
    , WidgetBundleHost(window)
    , startProcess([](const QStringList& arguments) {
        return StartDetachedProcess(QCoreApplication::applicationFilePath(), arguments);
    })
    , main(window)
{
}

MainWindowBundleHost::~MainWindowBundleHost()
{
    ForgetBundleHost(this);
}

void MainWindowBundleHost::CommitPreferences()
{
    main->StorePreferences();
    SavePreferences();
}

void MainWindowBundleHost::ForgetCurrentDevice()
{
    main->Machine().ForgetCurrentDevice();
}

void MainWindowBundleHost::SendEvent(unsigned type)
{
    sendLaserEvent(type);
}

void MainWindowBundleHost::ApplyHotkeys(const QString& path)
{
    if (!TheHotkeyTable) return;
    TheHotkeyTable->SyncShortcuts();
    LoadActionShortcuts(*TheHotkeyTable, path);
}

void MainWindowBundleHost::ShowArtLibrary(ArtLibrary* library)
{
    if (library && main->artBrowser()) main->artBrowser()->AddLibraryItem(library, false);
}

bool MainWindowBundleHost::IsKnownProtocol(const QString& protocolName)
{
    return FindProtocolDescriptor(protocolName) != nullptr;
}

bool MainWindowBundleHost::CloseProject()
{
    return main->CloseProject();
}

void MainWindowBundleHost::RestartInSettingsFolder(const QString& folder)
{
    // A fresh start on the folder: the current arguments (a file to open) stay behind.
    if (startProcess) startProcess(ProfileRestartArguments(folder, QCoreApplication::arguments(), false));
    if (const auto& endProgram = main->Startup().exitProgram)
        endProgram(0);
    else
        QCoreApplication::exit(0);
}

void InstallBundleImportHost(MainWindow* window)
{
    auto* host = new MainWindowBundleHost(window);
    RegisterBundleImportDialogs(host);
    StartupChecks& startup = window->Startup();
    startup.startVendorEditSession = [window] { StartVendorEditMode(window); };
    startup.cleanVendorEditFolder = [] { RemoveStaleVendorEditFolder(); };
    startup.applyDeviceProjectDefaults = [] {
        if (ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
            binding->ApplyDeviceProjectDefaults();
    };
}
