/*
 * Closes the dialog with the Choice value that belongs to the clicked button, which exec() then
 * returns to the caller.
 */
#include "ui/device/widgets/InitialDeviceDialog.h"

#include "core/StartupTables.h"

#include "ui_InitialDeviceDialog.h"

InitialDeviceDialog::InitialDeviceDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::InitialDeviceDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Has to follow setupUi, which loads the texts whose placeholders arg() fills.
    ui->lblMsg->setText(ui->lblMsg->text().arg(ProductName));
    ui->pbQuit->setText(ui->pbQuit->text().arg(ProductName));
}

InitialDeviceDialog::~InitialDeviceDialog() = default;

void InitialDeviceDialog::on_pbGoBack_clicked()
{
    done(GoBack);
}

void InitialDeviceDialog::on_pbNoDevice_clicked()
{
    done(CreateDummy);
}

void InitialDeviceDialog::on_pbQuit_clicked()
{
    done(Quit);
}
