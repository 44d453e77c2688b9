/*
 * Shows the telemetry store's full report as a JSON tree, beside a switch that writes the sending
 * preference. The tree and the copy command take their text from the same function, so they have
 * the same form. When telemetry is mandatory the switch is fixed on and clearing is disabled, and
 * the explanation is worked out again whenever the switch changes.
 */
#include "net/widgets/UsageDataDialog.h"

#include "ui_UsageDataDialog.h"

#include "app/Preferences.h"
#include "app/QJsonModel.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/TelemetryStore.h"
#include "net/UsageUpload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>

namespace {

QByteArray reportJson()
{
    // Without a store the report is an empty object, so the viewer and the copy still get valid
    // JSON.
    const QJsonObject report = theApp.telemetryStore ? theApp.telemetryStore->FullReport() : QJsonObject();
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

} // namespace

UsageDataDialog::UsageDataDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::UsageDataDialog)
    , jsonModel(new QJsonModel(this))
{
    ui->setupUi(this);
    const bool mandatory = IsTelemetryMandatory();
    // The switch shows the user's answer; a pre-release build got a yes at start-up.
    ui->cbSendUsageData->setChecked(
        mandatory || (theApp.preferences && theApp.preferences->TelemetryEnabled));
    if (mandatory) {
        ui->cbSendUsageData->setEnabled(false);
        ui->cbSendUsageData->setToolTip(
            tr("Usage data is always sent for this pre-release build to help us stabilize it."));
        ui->pbClearData->setEnabled(false);
        ui->pbClearData->setToolTip(tr("Usage data can't be cleared on pre-release builds."));
    }
    // Connected after setChecked() above, so showing the stored answer doesn't write it back. The
    // forced tick of a mandatory build never reaches the preference either.
    connect(ui->cbSendUsageData, &QCheckBox::toggled, this, [this](bool on) {
        if (!IsTelemetryMandatory() && theApp.preferences) theApp.preferences->TelemetryEnabled = on;
        ShowExplanation();
    });
    ShowExplanation();
    ui->tvUsageData->setModel(jsonModel);
    connect(ui->pbCopyJson, &QPushButton::clicked, this, &UsageDataDialog::CopyJson);
    connect(ui->pbClearData, &QPushButton::clicked, this, &UsageDataDialog::ClearCollectedData);
    connect(ui->pbClose, &QPushButton::clicked, this, &QDialog::accept);
    Fill();
}

// The first matching case wins: with no service and mandatory both true, the text says the data is
// never sent. The switch's state counts only when there is a service and sending is not mandatory.
QString UsageDataDialog::Explanation(const QString& switchText, bool hasService, bool mandatory, bool sending)
{
    const QString recorded = tr("This is the anonymous usage data recorded on this device.");
    QString what;
    if (!hasService)
        what = tr("This build has no usage service, so it is never sent; it stays on this device until you "
                  "clear it.");
    else if (mandatory)
        what = tr("This pre-release build always sends it to Quenmark.");
    else if (sending)
        what = tr("It is sent to Quenmark because \"%1\" is on.").arg(switchText);
    else
        what = tr("It is not sent because \"%1\" is off, and it is deleted when you close the app.")
                   .arg(switchText);
    return recorded + u' ' + what;
}

void UsageDataDialog::ShowExplanation()
{
    // An empty submit address is what counts as having no usage service.
    ui->lblExplanation->setText(Explanation(ui->cbSendUsageData->text(), !UsageSubmitUrl().isEmpty(),
        IsTelemetryMandatory(), ui->cbSendUsageData->isChecked()));
}

UsageDataDialog::~UsageDataDialog()
{
    delete ui;
}

void UsageDataDialog::Fill()
{
    jsonModel->loadJson(reportJson());
    // Expanding follows loading, as the new content starts collapsed, and the column is sized last
    // so that the opened rows count.
    ui->tvUsageData->expandToDepth(1);
    ui->tvUsageData->resizeColumnToContents(0);
}

void UsageDataDialog::CopyJson()
{
    // Builds the report anew, so events recorded since the last Fill() are in the copy though not
    // yet in the tree.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(reportJson()));
}

void UsageDataDialog::ClearCollectedData()
{
    if (!ShowQuestion(tr("Clear Collected Data"),
            tr("Delete all usage data collected on this device? This cannot be undone."), true, false, this))
        return;
    if (theApp.telemetryStore) theApp.telemetryStore->ClearEvents();
    // Reads the store again instead of emptying the tree, so whatever the report still holds stays
    // visible.
    Fill();
}

void ShowUsageDataDialog(QWidget* parent)
{
    UsageDataDialog dialog(parent);
    DialogFactory::instance().runModal(dialog);
}
