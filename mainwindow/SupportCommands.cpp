#include "mainwindow/SupportCommands.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "net/TelemetryStore.h"
#include "project/Project.h"
#include "project/ProjectPage.h"

#include <QBuffer>
#include <QCoreApplication>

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
    const bool yes = ShowQuestion(
        QCoreApplication::translate("MainWindow", "Clear Collected Data"),
        QCoreApplication::translate("MainWindow", "Delete all usage data collected on this device? This cannot be undone."),
        true, false, viewer);
    if (yes) store.ClearEvents();
    return yes;
}
