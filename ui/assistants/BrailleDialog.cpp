/*
 * Wraps the Braille editor in a dialog and takes its live edits back out of the shape on closing.
 */
#include "ui/assistants/BrailleDialog.h"

#include "ui_BrailleDialog.h"

#include "shapes/text/BrailleShape.h"
#include "ui/assistants/BrailleWidget.h"

BrailleDialog::BrailleDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BrailleDialog>())
{
    ui->setupUi(this);
}

BrailleDialog::~BrailleDialog() = default;

BrailleWidget* BrailleDialog::widget() const
{
    return ui->brailleWidget;
}

BrailleSettings BrailleDialog::Values() const
{
    return ui->brailleWidget->currentSettings();
}

void BrailleDialog::done(int result)
{
    // Only the shape is reset; the widget's current settings stay, so Values still reports the
    // edits afterwards.
    if (BrailleShape* shape = ui->brailleWidget->shape()) {
        shape->ApplySettings(ui->brailleWidget->initialSettings());
        shape->SettingsChanged();
    }
    QDialog::done(result);
}
