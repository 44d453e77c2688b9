/*
 * Asks for a target file name and an overwrite choice, and keeps both as plain members for the
 * caller to read after the dialog closes; configure() fills it in before it is shown.
 */
#include "ui/widgets/GetTargetFilenameDialog.h"

#include "ui_GetTargetFilenameDialog.h"

GetTargetFilenameDialog::GetTargetFilenameDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::GetTargetFilenameDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

GetTargetFilenameDialog::~GetTargetFilenameDialog() = default;

void GetTargetFilenameDialog::configure(const QString& title, const QString& label, const QString& proposed,
    int maximumLength, bool overwriteChecked, bool overwriteEnabled)
{
    setWindowTitle(title);
    ui->lblLabel->setText(label);
    ui->defaultOverwrite->setChecked(overwriteChecked);
    ui->defaultOverwrite->setEnabled(overwriteEnabled);
    ui->defaultOverwrite->setToolTip(
        overwriteEnabled ? QString() : tr("Kestrix can't check existing files in your machine's memory."));
    // The limit is set before the text, so a longer proposal is cut: with a limit of 4, "ABCDEF"
    // becomes "ABCD". The name is therefore read back from the field below.
    ui->leEdit->setMaxLength(maximumLength);
    ui->leEdit->setText(proposed);
    ui->leEdit->selectAll();
    fileName = ui->leEdit->text();
    fileNameLatin1 = fileName.toLatin1();
    overwrite = overwriteChecked;
}

// Runs only on acceptance; after a cancel the members keep the values from configure().
void GetTargetFilenameDialog::on_GetTargetFilenameDialog_accepted()
{
    fileName = ui->leEdit->text();
    fileNameLatin1 = fileName.toLatin1();
    overwrite = ui->defaultOverwrite->isChecked();
}
