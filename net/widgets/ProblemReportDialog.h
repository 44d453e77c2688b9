#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class BugReportChooser;
class BugReportWidget;
class Core_NetworkRequest;
class QPushButton;
namespace Ui {
class ProblemReportDialog;
}

// The open project as a report attachment: its document and file name;
// empty bytes when there is none worth sending.
struct ReportProject
{
    QByteArray bytes;
    QString fileName;
};
using ReportProjectSource = std::function<ReportProject()>;

// "Report a Problem": the chooser page, then the report form, sent as one
// multipart POST to the report service.
class ProblemReportDialog : public QDialog
{
    Q_OBJECT

public:
    // supportText: the system information the form may include; openOnForm:
    // straight to the form with no way back (the crash prompt's "Report...").
    ProblemReportDialog(
        QWidget* parent, const QString& supportText, bool openOnForm, ReportProjectSource project = {});
    ~ProblemReportDialog() override;

    BugReportChooser* chooser() const { return chooserPage; }
    BugReportWidget* form() const { return formPage; }
    QPushButton* sendButton() const { return send; }
    QPushButton* backButton() const { return back; }
    const QStringList& crashReports() const { return unsentReports; }

    // The report service; the build's by default, empty sends nothing.
    QString address;

    void ShowReportForm(bool on);
    void SendProblemReport();
    void OnProblemReportResult(int status);

private:
    Ui::ProblemReportDialog* ui;
    BugReportChooser* chooserPage;
    BugReportWidget* formPage;
    QPushButton* send;
    QPushButton* back;
    QString supportText;
    QStringList unsentReports;
    QStringList sending;
    ReportProjectSource projectSource;
    ReportProject project;
    bool projectCaptured = false;
    bool openedOnForm;
    Core_NetworkRequest* request = nullptr;
};

void ShowReportProblemDialog(
    QWidget* parent, const QString& supportText, bool openOnForm, ReportProjectSource project = {});

// At start-up: offers to report the crash reports not sent yet.
void PromptUnsentCrashReports(QWidget* parent, const QString& supportText, ReportProjectSource project = {});
