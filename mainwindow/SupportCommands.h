#pragma once

#include "ui/widgets/HelpDialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Preferences;
class Project;
class QAction;
class QDialog;
class QWidget;
class TelemetryStore;

// The project a problem report offers as its attachment: empty without a
// project, or when it is one page without shapes; otherwise the project
// written to memory (empty when writing failed).
QByteArray CaptureReportProject(Project* project, const QString& deviceName, int version);

// The usage-data viewer's check box: usage data that is mandatory (a
// pre-release build) cannot be switched off. True when the preference took
// the state.
bool ApplyUsageDataToggle(Preferences& prefs, bool enabled, bool mandatory);

// "Clear Collected Data": asks over the viewer; only Yes deletes the events.
// True when they were cleared.
bool AskClearUsageData(QWidget* viewer, TelemetryStore& store);

// Registers the usage-data viewer, "Report a Problem" and the crash-report
// prompt with the dialog factory; entries registered before (stand-ins of
// tests) are kept. The report offers the main window's project of the moment.
void RegisterSupportDialogs();

// The Help menu's support commands, their questions and reports over the
// window (their parent) and with its preferences record.
class SupportCommands
{
public:
    SupportCommands(QWidget& parent, Preferences& preferences)
        : parent(parent)
        , preferences(preferences)
    {
    }

    void ShowLicenceAgreement();
    // The sealed support data into the clipboard; a sealing key in the
    // preferences that is no usable key is reported and the clipboard kept.
    void GenerateSupportData();
    // "Report a Problem" with the support report, on its chooser page.
    void ReportProblem();
    void ViewUsageData();

    // Opens the documentation index's page for the key in the web browser;
    // a build without an address for it says so, named by the command.
    void OpenHelpLink(const QString& key, const QAction* command);

    // The help dialog on page 0 as it opens by itself, 1 the usage notes or
    // 2 About, with the Language menu's entries to choose from; unset, the
    // dialog opens as made.
    void OpenHelpDialog(int page, const QList<QAction*>& languages);
    std::function<void(QDialog& dialog, int page, const QList<QAction*>& languages)> prepareHelpDialog
        = PrepareHelpDialog;

private:
    QWidget& parent;
    Preferences& preferences;
};
