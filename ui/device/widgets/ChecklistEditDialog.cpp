/*
 * Edits a copy of a device's checklist text and writes it back only from EditDeviceChecklist,
 * after an accepted dialog with a changed text.
 */
#include "ui/device/widgets/ChecklistEditDialog.h"

#include "app/UserDeviceDef.h"

#include "ui_ChecklistEditDialog.h"

ChecklistEditDialog::ChecklistEditDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ChecklistEditDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

ChecklistEditDialog::~ChecklistEditDialog() = default;

void ChecklistEditDialog::SetDevice(UserDeviceDef* value)
{
    device = value;
    // All three texts start equal, so nothing counts as modified. Without a device they are empty.
    given = device ? device->Checklist : QString();
    edited = given;
    result = given;
    ui->teChecklist->setPlainText(given);
}

void ChecklistEditDialog::on_teChecklist_textChanged()
{
    edited = ui->teChecklist->toPlainText();
}

void ChecklistEditDialog::on_buttonBox_accepted()
{
    edited = ui->teChecklist->toPlainText();
    result = edited;
}

void ChecklistEditDialog::on_buttonBox_rejected()
{
    // Only the result goes back to the given text; the edited text stays, so IsModified can still
    // be true after Cancel.
    result = given;
}

bool ChecklistEditDialog::EditDeviceChecklist(
    UserDeviceDef* device, QWidget* parent, const std::function<int(QDialog&)>& run)
{
    if (!device) return false;
    ChecklistEditDialog dialog(parent);
    dialog.SetDevice(device);
    const int code = run ? run(dialog) : dialog.exec();
    // The exit code has to be checked as well, because a cancelled dialog can still report a
    // modified text.
    if (code != QDialog::Accepted || !dialog.IsModified()) return false;
    device->Checklist = dialog.EditedText();
    return true;
}
