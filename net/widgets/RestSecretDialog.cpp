/*
 * Fills a modal dialog with one named secret and copies it on request. The name passes through
 * RestPrintableName() before it reaches the label, while the secret is shown as given.
 */
#include "net/widgets/RestSecretDialog.h"

#include "net/rest/RestDisplayText.h"
#include "ui_RestSecretDialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>

RestSecretDialog::RestSecretDialog(const QString& name, const QString& secret, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RestSecretDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    ui->labelName->setText(tr("Secret for \"%1\":").arg(RestPrintableName(name)));
    ui->editSecret->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->editSecret->setText(secret);
    // The cursor is set before selectAll(), because moving it afterwards would drop the selection.
    ui->editSecret->setCursorPosition(0);
    ui->editSecret->setFocus();
    ui->editSecret->selectAll();
    connect(ui->pbCopy, &QPushButton::clicked, this,
        [this] { QGuiApplication::clipboard()->setText(ui->editSecret->text()); });
}

RestSecretDialog::~RestSecretDialog() = default;
