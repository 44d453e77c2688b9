// The checks that bring a freshly shown window into a usable state: the
// licence agreement, the usage-data question, a tool library, at least one
// device, the crash recovery; then the new-project set-up or the update
// tasks.

#include "core/StartupTables.h"
#include "mainwindow/MainWindow.h"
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
#include "project/Project.h"
#include "ui/device/widgets/InitialDeviceDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <QtDebug>

namespace {

// The connection type of a device that is not connected to anything.
constexpr int NoConnection = 13;

} // namespace

bool AskUsageDataConsent(QWidget* parent, Preferences& prefs, const Version& program, bool mandatory)
{
    const Version stored = Version::Parse(prefs.TelemetryLastMsgVersion);
    if (stored.valid && stored.major == program.major && stored.minor == program.minor) return true;

    const QString middle
        = MainWindow::tr("This information helps us understand which features are used, identify "
                         "problems, and prioritize improvements.\nNo personal, license, or project "
                         "data is ever collected.\n");
    const QString text = mandatory
        ? MainWindow::tr(
              "This is pre-release software and will send anonymous usage data back to our servers "
              "periodically.\n")
            + middle + MainWindow::tr("\nDo you wish to continue? Choosing 'No' will exit the software.")
        : MainWindow::tr("Help us improve the software by sending anonymous usage data.\n") + middle
            + MainWindow::tr("\nWould you like to enable anonymous usage reporting?");
    const bool yes = ShowInfo(MainWindow::tr("Send Anonymous Usage Data"), text, true, true, parent);
    prefs.TelemetryLastMsgVersion = program.text;
    // A pre-release build goes on only after a yes, which is its consent to send.
    if (!mandatory || yes) prefs.TelemetryEnabled = yes;
    return yes;
}

void MainWindow::ScheduleTask(int delayMs, std::function<void()> task)
{
    if (scheduleTask) {
        scheduleTask(delayMs, std::move(task));
        return;
    }
    QTimer::singleShot(delayMs, this, std::move(task));
}

void MainWindow::ExitProgram(int code)
{
    if (exitProgram) {
        exitProgram(code);
        return;
    }
    QCoreApplication::exit(code);
}

bool MainWindow::CheckLicenceAgreement()
{
    DialogFactory& factory = DialogFactory::instance();
    std::unique_ptr<QDialog> viewer = factory.make(QLatin1String(DialogNames::LicenceAgreement), this);
    // Without the viewer there is nothing to accept here.
    if (!viewer || viewer->property("alreadyAccepted").toBool()) return true;
    if (factory.runModal(*viewer) == QDialog::Accepted) return true;
    // Closed by the program's own end (a termination request closes every
    // window): nothing was refused, and no warning may hold the end up.
    if (theApp.mainWindowClosing) return false;
    ShowWarning(tr("%1 EULA").arg(ProductName),
        tr("In order to continue using %1, you must accept the End User License Agreement. %1 will now "
           "close.")
            .arg(ProductName),
        false, false, this);
    return false;
}

void MainWindow::ProvideToolLibrary(bool vendorEdit)
{
    Preferences& prefs = *m_preferences;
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

void MainWindow::AddDummyDevice()
{
    auto* device = new UserDeviceDef;
    device->Name = QStringLiteral("Custom GCode");
    device->DisplayName = QStringLiteral("Custom GCode");
    device->ConnectionType = NoConnection;
    device->Width = 300.0f;
    device->Height = 300.0f;
    // The G-code protocol family keeps no homing default of its own: the
    // profile's default (no homing at start-up) stands.
    m_preferences->DeviceList.append(device);
    m_preferences->SimpleMode = false;
    m_preferences->SetUnits(1);
    m_preferences->SetDefaultUnits(1);
    ApplySimpleMode(false);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_DEVICES_CHANGED);
}

void MainWindow::runStartupChecks()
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
            ExitProgram(0);
            return;
        }
        const bool mandatory = telemetryMandatory ? telemetryMandatory() : IsTelemetryMandatory();
        const bool consent = AskUsageDataConsent(this, *m_preferences, GetAppVersion(), mandatory);
        if (interrupted()) return;
        if (!consent && mandatory) {
            ShowWarning(tr("Send Anonymous Usage Data"),
                tr("In order to continue using pre-release %1, you must send anonymous usage data. %1 will "
                   "now close.")
                    .arg(ProductName),
                false, false, this);
            ExitProgram(0);
            return;
        }
    }

    ProvideToolLibrary(vendorEdit);

    if (vendorEdit) {
        if (startVendorEditSession) startVendorEditSession();
    } else {
        if (cleanVendorEditFolder) cleanVendorEditFolder();
        if (m_preferences->DeviceList.isEmpty()) {
            if (openStartupDeviceManager) {
                openStartupDeviceManager(this);
            } else if (openDeviceManager) {
                QString settingsDevice;
                openDeviceManager(this, settingsDevice);
            }
        }
        if (interrupted()) return;
        if (m_preferences->DeviceList.isEmpty()) {
            InitialDeviceDialog dialog(this);
            const int answer = runStartupDialog ? runStartupDialog(dialog) : dialog.exec();
            if (interrupted()) return;
            if (answer == 0) {
                // Every check runs again once the user has been to the device list.
                ScheduleTask(0, [this] { runStartupChecks(); });
                return;
            }
            if (answer != 1) {
                ExitProgram(0);
                return;
            }
            AddDummyDevice();
            ScheduleTask(0, [this] { NewProjectSetup(); });
            runUpdateCheck();
            return;
        }
    }

    bool projectLoaded = m_project && !m_project->fileName.isEmpty();
    if (IsFirstInstance() && OfferRestoreFromBackup()) projectLoaded = true;
    if (interrupted()) return;

    if (projectLoaded) {
        runUpdateCheck();
    } else if (!vendorEdit) {
        ScheduleTask(0, [this] { NewProjectSetup(); });
    } else {
        ScheduleTask(0, [this] {
            if (m_project) {
                if (applyDeviceProjectDefaults) applyDeviceProjectDefaults();
                m_project->LoadPageSetup();
            }
            sendLaserEvent(LE_PROJECT_REPLACED);
            runUpdateCheck();
        });
    }
}

void MainWindow::runUpdateCheck()
{
    ScheduleTask(1500, [this] { UpdateWebFiles(); });
    ScheduleTask(2000, [this] { start_auto_update_check(); });
    if (IsFirstInstance() && ShouldOfferCrashReports()) {
        ScheduleTask(2500, [this] {
            const QString report = BuildSupportReport(AppVersionNumber(), *m_preferences);
            DialogFactory::instance().run(QLatin1String(DialogNames::UnsentCrashReports), this, report);
        });
    }
}
