#include "mainwindow/window/StartupChecks.h"
#include "core/StartupTables.h"
#include "mainwindow/StartupPrompts.h"

#include "app/BuildInfo.h"
#include "app/CrashReport.h"
#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/SingleInstance.h"
#include "app/SupportReport.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/TelemetryStore.h"
#include "ui/device/widgets/InitialDeviceDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QtDebug>

namespace {

// The connection type of a device that is not connected to anything.
constexpr int NoConnection = 13;

} // namespace

bool AskUsageDataConsent(QWidget* parent, Preferences& prefs, const Version& program, bool mandatory)
{
    const Version stored = Version::Parse(prefs.TelemetryLastMsgVersion);
    if (stored.valid && stored.major == program.major && stored.minor == program.minor) return true;

    const QString middle = QCoreApplication::translate("MainWindow",
        "This information helps us understand which features are used, identify "
        "problems, and prioritize improvements.\nNo personal, license, or project "
        "data is ever collected.\n");
    const QString text = mandatory
        ? QCoreApplication::translate("MainWindow",
              "This is pre-release software and will send anonymous usage data back to our servers "
              "periodically.\n")
            + middle
            + QCoreApplication::translate(
                "MainWindow", "\nDo you wish to continue? Choosing 'No' will exit the software.")
        : QCoreApplication::translate(
              "MainWindow", "Help us improve the software by sending anonymous usage data.\n")
            + middle
            + QCoreApplication::translate(
                "MainWindow", "\nWould you like to enable anonymous usage reporting?");
    const bool yes = ShowInfo(
        QCoreApplication::translate("MainWindow", "Send Anonymous Usage Data"), text, true, true, parent);
    prefs.TelemetryLastMsgVersion = program.text;
    // A pre-release build goes on only after a yes, which is its consent to send.
    if (!mandatory || yes) prefs.TelemetryEnabled = yes;
    return yes;
}

bool StartupChecks::CheckLicenceAgreement()
{
    DialogFactory& factory = DialogFactory::instance();
    std::unique_ptr<QDialog> viewer
        = factory.make(QLatin1String(DialogNames::LicenceAgreement), host.StartupParent());
    // Without the viewer there is nothing to accept here.
    if (!viewer || viewer->property("alreadyAccepted").toBool()) return true;
    if (factory.runModal(*viewer) == QDialog::Accepted) return true;
    // Closed by the program's own end (a termination request closes every
    // window): nothing was refused, and no warning may hold the end up.
    if (theApp.mainWindowClosing) return false;
    ShowWarning(QCoreApplication::translate("MainWindow", "%1 EULA").arg(ProductName),
        QCoreApplication::translate("MainWindow",
            "In order to continue using %1, you must accept the End User License Agreement. %1 will now "
            "close.")
            .arg(ProductName),
        false, false, host.StartupParent());
    return false;
}

void StartupChecks::ProvideToolLibrary(bool vendorEdit)
{
    Preferences& prefs = host.StartupPreferences();
    const bool haveLibrary = !prefs.LastLibraryPath.isEmpty() && QFileInfo(prefs.LastLibraryPath).isFile();
    if (!haveLibrary && !vendorEdit) {
        // The built-in library is copied once; a copy the user changed stays.
        QString error;
        const QString path = cncToolLibrary::InstallDefaultLibrary(GetToolLibrariesDir(), &error);
        if (path.isEmpty())
            qWarning().noquote() << "Unable to install the default tool library:" << error;
        else
            prefs.LastLibraryPath = NormalizePath(path);
    }
    cncToolLibrary& library = cncToolLibrary::App();
    if (!library.loaded && !prefs.LastLibraryPath.isEmpty()) library.Load(prefs.LastLibraryPath);
}

void StartupChecks::AddDummyDevice()
{
    auto* device = new UserDeviceDef;
    device->Name = QStringLiteral("Custom GCode");
    device->DisplayName = QStringLiteral("Custom GCode");
    device->ConnectionType = NoConnection;
    device->Width = 300.0f;
    device->Height = 300.0f;
    // The G-code protocol family keeps no homing default of its own: the
    // profile's default (no homing at start-up) stands.
    Preferences& prefs = host.StartupPreferences();
    prefs.DeviceList.append(device);
    prefs.SimpleMode = false;
    prefs.SetUnits(1);
    prefs.SetDefaultUnits(1);
    host.ApplySimpleMode(false);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_DEVICES_CHANGED);
}

void StartupChecks::Run()
{
    // A window closed while one of the questions was open (the program is
    // ending) takes no answer from it and asks nothing more.
    const auto interrupted = [] { return theApp.mainWindowClosing; };
    if (interrupted()) return;
    const bool vendorEdit = VendorEditFileExists();
    if (!vendorEdit) {
        const bool accepted = CheckLicenceAgreement();
        if (interrupted()) return;
        if (!accepted) {
            host.ExitProgram(0);
            return;
        }
        const bool mandatory = telemetryMandatory ? telemetryMandatory() : IsTelemetryMandatory();
        const bool consent = AskUsageDataConsent(
            host.StartupParent(), host.StartupPreferences(), GetAppVersion(), mandatory);
        if (interrupted()) return;
        if (!consent && mandatory) {
            ShowWarning(QCoreApplication::translate("MainWindow", "Send Anonymous Usage Data"),
                QCoreApplication::translate("MainWindow",
                    "In order to continue using pre-release %1, you must send anonymous usage data. %1 will "
                    "now close.")
                    .arg(ProductName),
                false, false, host.StartupParent());
            host.ExitProgram(0);
            return;
        }
    }

    ProvideToolLibrary(vendorEdit);

    if (vendorEdit) {
        host.StartVendorEditSession();
    } else {
        host.CleanVendorEditFolder();
        if (host.StartupPreferences().DeviceList.isEmpty()) {
            if (openStartupDeviceManager)
                openStartupDeviceManager(host.StartupParent());
            else
                host.OpenDeviceManager();
        }
        if (interrupted()) return;
        if (host.StartupPreferences().DeviceList.isEmpty()) {
            InitialDeviceDialog dialog(host.StartupParent());
            const int answer = runStartupDialog ? runStartupDialog(dialog) : dialog.exec();
            if (interrupted()) return;
            if (answer == 0) {
                // Every check runs again once the user has been to the device list.
                host.ScheduleTask(0, [this] { Run(); });
                return;
            }
            if (answer != 1) {
                host.ExitProgram(0);
                return;
            }
            AddDummyDevice();
            // A backup of the last run stays for the next start's offer.
            host.ForgoRestoreOffer();
            host.ScheduleTask(0, [this] {
                if (!host.ProjectLoaded()) host.NewProjectSetup();
            });
            RunUpdateCheck();
            return;
        }
    }

    bool projectLoaded = host.ProjectLoaded();
    if (IsFirstInstance() && host.OfferRestoreFromBackup()) projectLoaded = true;
    if (interrupted()) return;

    if (projectLoaded) {
        RunUpdateCheck();
    } else if (!vendorEdit) {
        // A file a second start handed over while the questions were open
        // may be open by then: it needs no new project.
        host.ScheduleTask(0, [this] {
            if (host.ProjectLoaded())
                RunUpdateCheck();
            else
                host.NewProjectSetup();
        });
    } else {
        host.ScheduleTask(0, [this] {
            host.SetUpVendorEditProject();
            RunUpdateCheck();
        });
    }
}

void StartupChecks::RunUpdateCheck()
{
    host.ScheduleTask(1500, [this] { host.UpdateWebFiles(); });
    host.ScheduleTask(2000, [this] { host.StartAutoUpdateCheck(); });
    if (IsFirstInstance() && ShouldOfferCrashReports()) {
        host.ScheduleTask(2500, [this] {
            const QString report = BuildSupportReport(AppVersionNumber(), host.StartupPreferences());
            DialogFactory::instance().run(
                QLatin1String(DialogNames::UnsentCrashReports), host.StartupParent(), report);
        });
    }
}
