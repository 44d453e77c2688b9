#include "mainwindow/SupportCommands.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SupportReport.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "mainwindow/MainWindow.h"
#include "net/Core_Docs.h"
#include "net/TelemetryStore.h"
#include "net/widgets/ProblemReportDialog.h"
#include "net/widgets/UsageDataDialog.h"
#include "project/Project.h"
#include "project/ProjectPage.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

QByteArray CaptureReportProject(Project* project, const QString& deviceName, int version)
{
    if (!project) return {};
    const ProjectPage* page = project->CurrentPage();
    const bool currentEmpty = !page || !project->FirstShapeOfCurrentPage();
    if (currentEmpty && project->PageCount() == 1) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !project->Save(&buffer, version, deviceName)) return {};
    return bytes;
}

bool ApplyUsageDataToggle(Preferences& prefs, bool enabled, bool mandatory)
{
    if (mandatory) return false;
    prefs.TelemetryEnabled = enabled;
    return true;
}

bool AskClearUsageData(QWidget* viewer, TelemetryStore& store)
{
    const bool yes = ShowQuestion(QCoreApplication::translate("MainWindow", "Clear Collected Data"),
        QCoreApplication::translate(
            "MainWindow", "Delete all usage data collected on this device? This cannot be undone."),
        true, false, viewer);
    if (yes) store.ClearEvents();
    return yes;
}

namespace {

// Asked when the report form first shows, so the project is the one open then.
ReportProject currentProject()
{
    MainWindow* window = MainWindowObject;
    if (!window || !window->project() || !theApp.preferences) return {};
    const QString deviceName = theApp.currentDevice ? theApp.currentDevice->DisplayName : QString();
    return { CaptureReportProject(window->project(), deviceName, theApp.preferences->ProjectSaveVersion),
        window->project()->fileName };
}

} // namespace

void RegisterSupportDialogs()
{
    DialogFactory& dialogs = DialogFactory::instance();
    if (!dialogs.has(QLatin1String(DialogNames::UsageDataViewer)))
        dialogs.addDialog<>(QLatin1String(DialogNames::UsageDataViewer),
            [](QWidget* parent) -> QDialog* { return new UsageDataDialog(parent); });
    if (!dialogs.has(QLatin1String(DialogNames::ReportProblem)))
        dialogs.addRunner<QString, bool>(
            QLatin1String(DialogNames::ReportProblem), [](QWidget* parent, QString report, bool onForm) {
                ShowReportProblemDialog(parent, report, onForm, currentProject);
            });
    if (!dialogs.has(QLatin1String(DialogNames::UnsentCrashReports)))
        dialogs.addRunner<QString>(
            QLatin1String(DialogNames::UnsentCrashReports), [](QWidget* parent, QString report) {
                PromptUnsentCrashReports(parent, report, currentProject);
            });
}

void SupportCommands::OpenHelpDialog(int page, const QList<QAction*>& languages)
{
    DialogFactory& factory = DialogFactory::instance();
    std::unique_ptr<QDialog> dialog = factory.make(QLatin1String(DialogNames::HelpAndNotes), &parent);
    if (!dialog) return;
    if (prepareHelpDialog) prepareHelpDialog(*dialog, page, languages);
    factory.runModal(*dialog);
}

void SupportCommands::ShowLicenceAgreement()
{
    DialogFactory::instance().exec(QLatin1String(DialogNames::LicenceAgreement), &parent);
}

void SupportCommands::GenerateSupportData()
{
    const QString sealed = BuildSupportDataText(AppVersionNumber(), preferences);
    if (sealed.isEmpty()) {
        ShowCritical(QCoreApplication::translate("MainWindow", "Support Data"),
            QCoreApplication::translate("MainWindow",
                "The support data key in the preferences (\"%1\") is not a 2048-bit RSA modulus in "
                "hexadecimal, so no support data was made. The clipboard is unchanged.")
                .arg(QLatin1String(SupportDataKeySetting)),
            false, false, &parent);
        return;
    }
    QGuiApplication::clipboard()->setText(sealed);
    ShowInfo(QCoreApplication::translate("MainWindow", "Support Data"),
        QCoreApplication::translate(
            "MainWindow", "Support Data has been copied to the clipboard. Please paste into support ticket."),
        false, false, &parent);
}

void SupportCommands::ReportProblem()
{
    const QString report = BuildSupportReport(AppVersionNumber(), preferences);
    DialogFactory::instance().run(QLatin1String(DialogNames::ReportProblem), &parent, report, false);
}

void SupportCommands::OpenHelpLink(const QString& key, const QAction* command)
{
    const QString name = command->text().remove(QLatin1Char('&'));
    if (!TheDocs || TheDocs->Url(key).isEmpty()) {
        ShowInfo(name,
            QCoreApplication::translate("MainWindow", "This build has no address for %1.").arg(name), false,
            false, &parent);
        return;
    }
    if (!TheDocs->OpenDoc(key))
        ShowWarning(name,
            QCoreApplication::translate("MainWindow", "The web browser could not open %1:\n%2")
                .arg(name, TheDocs->Url(key)),
            false, false, &parent);
}

void SupportCommands::ViewUsageData()
{
    DialogFactory::instance().exec(QLatin1String(DialogNames::UsageDataViewer), &parent);
}
