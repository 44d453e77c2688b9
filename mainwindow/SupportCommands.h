#pragma once

#include <QByteArray>
#include <QString>

class Preferences;
class Project;
class QAction;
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

private:
    QWidget& parent;
    Preferences& preferences;
};
