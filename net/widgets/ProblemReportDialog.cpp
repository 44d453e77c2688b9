/*
 * Collects a problem report on two pages and posts it as one multipart form. The chooser and the
 * form share a layout, and ShowReportForm switches between them and captures the project when the
 * form first opens. Sending validates the form, gathers the content, checks its size and locks the
 * input until the reply, which either unlocks it for another try or closes the dialog. Crash
 * reports that went along are marked as sent only after a success. The start-up prompt leads to
 * the same dialog, opened on its form.
 */
#include "net/widgets/ProblemReportDialog.h"

#include "ui_ProblemReportDialog.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/FitWidgetOnScreen.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/Core_NetworkRequest.h"
#include "net/TelemetryStore.h"
#include "net/UsageUpload.h"
#include "net/services/CrashReportFiles.h"
#include "net/services/ProblemReport.h"
#include "net/widgets/BugReportChooser.h"
#include "net/widgets/BugReportWidget.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString title()
{
    return ProblemReportDialog::tr("Report a Problem");
}

} // namespace

ProblemReportDialog::ProblemReportDialog(
    QWidget* parent, const QString& support, bool openOnForm, ReportProjectSource source)
    : QDialog(parent)
    , address(ProblemReportUrl())
    , ui(new Ui::ProblemReportDialog)
    , supportText(support)
    , projectSource(std::move(source))
    , openedOnForm(openOnForm)
{
    ui->setupUi(this);
    // Listed once, so the count on the form, the reports attached and the reports marked as sent
    // all come from the same list.
    unsentReports = ListUnsentCrashReports();
    chooserPage = new BugReportChooser(this);
    formPage = new BugReportWidget(parent ? parent->window() : nullptr, this);
    ui->verticalLayout->insertWidget(0, chooserPage);
    ui->verticalLayout->insertWidget(1, formPage, 1);
    back = ui->buttonBox->addButton(tr("Back"), QDialogButtonBox::ResetRole);
    send = ui->buttonBox->addButton(tr("Send Report"), QDialogButtonBox::AcceptRole);

    formPage->SetSupportDataAvailable(!supportText.isEmpty());
    formPage->SetCrashReportCount(int(unsentReports.size()));
    if (theApp.preferences) formPage->SetEmail(theApp.preferences->BugReportContactEmail);
    // Needs both pages and both buttons, so it comes after their creation.
    ShowReportForm(openOnForm);

    connect(chooserPage, &BugReportChooser::ReportBugChosen, this, [this] { ShowReportForm(true); });
    connect(chooserPage, &BugReportChooser::PageOpened, this, &QDialog::accept);
    connect(back, &QPushButton::clicked, this, [this] { ShowReportForm(false); });
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Accepting starts the sending and does not close the dialog; OnProblemReportResult does that
    // after a success.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ProblemReportDialog::SendProblemReport);
}

ProblemReportDialog::~ProblemReportDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void ProblemReportDialog::ShowReportForm(bool on)
{
    // Asks the source once, when the form first opens: staying on the chooser never calls it, and
    // going back and forth does not repeat it. The flag is set even when no project came back, and
    // empty bytes make the form treat the project as unavailable.
    if (on && !projectCaptured) {
        if (projectSource) project = projectSource();
        formPage->SetProjectAvailable(!project.bytes.isEmpty());
        projectCaptured = true;
    }
    chooserPage->setVisible(!on);
    formPage->setVisible(on);
    send->setVisible(on);
    send->setDefault(on);
    // A dialog opened straight on the form has no chooser to return to, so Back stays hidden for
    // its whole life.
    back->setVisible(on && !openedOnForm);
    adjustSize();
    // The form is much taller than the chooser and grows downwards from where
    // the chooser stood: keep "Send Report" on the screen.
    if (isVisible()) FitWidgetOnScreen(this, true);
}

void ProblemReportDialog::SendProblemReport()
{
    if (!formPage->Validate()) return;
    ProblemReportContent content;
    content.description = formPage->GetDescription();
    content.email = formPage->GetEmail();
    content.name = formPage->GetName();
    content.contactDetails = formPage->GetContactDetails();
    // Stored before the sending, so the address is kept for the next report even when this one
    // fails.
    if (theApp.preferences) theApp.preferences->BugReportContactEmail = content.email;
    content.includeUsageData = formPage->IncludeUsageData();
    if (content.includeUsageData) {
        // Collected only when the user agreed to it; without a telemetry store the part is an
        // empty JSON object.
        const QJsonObject usage
            = theApp.telemetryStore ? theApp.telemetryStore->FullReportWithoutKeys() : QJsonObject();
        content.usageJson = QJsonDocument(usage).toJson(QJsonDocument::Compact);
    }
    // The support text, project and crash reports are copied whether or not they were ticked. The
    // include flag beside each carries the user's choice to BuildProblemReportParts, so a flag
    // must not be dropped.
    content.includeSupportData = formPage->IncludeSupportData();
    content.supportText = supportText;
    content.includeProject = formPage->IncludeProject();
    content.project = project.bytes;
    content.projectFileName = project.fileName;
    content.includeCrashReports = formPage->IncludeCrashReports();
    content.crashReports = unsentReports;
    content.attachments = formPage->attachments;
    const QList<FormPart> parts = BuildProblemReportParts(content);

    // Measures the finished parts, texts included, while the form is still enabled, so the user
    // can remove attachments and try again. The message rounds down to whole megabytes: 26738688
    // bytes, or 25.5 MB, reads as 25.
    const qint64 total = FormPartsSize(parts);
    if (total > ReportSizeLimit) {
        ShowWarning(title(),
            tr("The report is too large (%1 MB). Please remove some attachments (limit is %2 MB).")
                .arg(total / (1024 * 1024))
                .arg(ReportSizeLimitMB),
            false, false, this);
        return;
    }
    // Locked until the reply, so that neither a second click nor an edit can get in while the
    // request runs.
    formPage->setEnabled(false);
    ui->buttonBox->setEnabled(false);
    formPage->SetStatus(tr("Sending report..."));
    // Remembers what this request carries; with the crash reports left out the list is empty and
    // none is marked later.
    sending = content.includeCrashReports ? unsentReports : QStringList();
    // Removes the request of an earlier failed try, so at most one exists; on the first try the
    // pointer is null and the delete does nothing.
    delete request;
    request = new Core_NetworkRequest(this);
    connect(
        request, &Core_NetworkRequest::requestComplete, this, &ProblemReportDialog::OnProblemReportResult);
    request->PostMultipart(address, parts);
}

void ProblemReportDialog::OnProblemReportResult(int status)
{
    // Any 2xx status is a success: 204 passes, while 302 is reported as a failure with its number.
    // 0 stands for a network error without a server answer.
    if (status < 200 || status > 299) {
        formPage->SetStatus(status != 0
                ? tr("Sending failed (server returned %1). Please try again.").arg(status)
                : tr("Sending failed (network error). Please check your connection and try again."));
        formPage->setEnabled(true);
        ui->buttonBox->setEnabled(true);
        return;
    }
    if (theApp.telemetryStore)
        theApp.telemetryStore->AddEvent(QStringLiteral("support"), QStringLiteral("bug_report_submitted"));
    // Done before the message box opens, so the reports already count as sent while it waits for
    // the user.
    MarkCrashReportsSent(sending);
    ShowInfo(title(), tr("Thanks! Your bug report has been submitted."), false, false, this);
    accept();
}

void ShowReportProblemDialog(
    QWidget* parent, const QString& supportText, bool openOnForm, ReportProjectSource project)
{
    ProblemReportDialog dialog(parent, supportText, openOnForm, std::move(project));
    DialogFactory::instance().runModal(dialog);
}

void PromptUnsentCrashReports(QWidget* parent, const QString& supportText, ReportProjectSource project)
{
    // Missing preferences count as leave to ask.
    if (theApp.preferences && !theApp.preferences->AskToSendCrashReports) return;
    const QStringList reports = ListUnsentCrashReports();
    if (reports.isEmpty()) return;
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("UnsentCrashReportsPrompt"));
    box.setWindowTitle(title());
    box.setText(ProblemReportDialog::tr(
        "%n crash report(s) from a previous run haven't been sent.", nullptr, int(reports.size())));
    box.setInformativeText(ProblemReportDialog::tr("Would you like to tell us what happened?"));
    QPushButton* report = box.addButton(ProblemReportDialog::tr("Report..."), QMessageBox::AcceptRole);
    QPushButton* notNow = box.addButton(ProblemReportDialog::tr("Not Now"), QMessageBox::RejectRole);
    QPushButton* remove
        = box.addButton(ProblemReportDialog::tr("Delete Reports"), QMessageBox::DestructiveRole);
    box.setDefaultButton(report);
    // Escape or closing the box thus means "Not Now", which deletes nothing and leaves the reports
    // for a later prompt.
    box.setEscapeButton(notNow);
    auto* dontAsk = new QCheckBox(ProblemReportDialog::tr("Don't ask me again"), &box);
    box.setCheckBox(dontAsk);
    box.exec();
    // Honoured whichever button ended the box, and before the report dialog opens.
    if (dontAsk->isChecked() && theApp.preferences) theApp.preferences->AskToSendCrashReports = false;
    if (box.clickedButton() == report)
        ShowReportProblemDialog(parent, supportText, true, std::move(project));
    else if (box.clickedButton() == remove)
        DeleteCrashReports(reports);
}
