/*
 * Runs a small modal prompt: AskPdfPage sets up the dialog, runs it and turns the accepted
 * one-based entry into a zero-based page.
 */
#include "ui/widgets/NumericEntryDialog.h"

#include "ui_NumericEntryDialog.h"

#include <QCoreApplication>

NumericEntryDialog::NumericEntryDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NumericEntryDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

NumericEntryDialog::~NumericEntryDialog() = default;

void NumericEntryDialog::setLabel(const QString& text)
{
    ui->lblEntryLabel->setText(text);
}

void NumericEntryDialog::setRange(int minimum, int maximum)
{
    ui->sbPageIndex->setRange(minimum, maximum);
}

void NumericEntryDialog::setValue(int value)
{
    ui->sbPageIndex->setValue(value);
}

void NumericEntryDialog::selectAll()
{
    ui->sbPageIndex->selectAll();
}

// Connected by its name in setupUi. The spin box is read here, so a cancelled run leaves
// isAccepted false and value at 0.
void NumericEntryDialog::on_NumericEntryDialog_accepted()
{
    isAccepted = true;
    value = ui->sbPageIndex->value();
}

int AskPdfPage(QWidget* parent, int pageCount)
{
    NumericEntryDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("PDF_Import", "Enter page number"));
    dialog.setLabel(QCoreApplication::translate("PDF_Import", "Page Number (1 to %1)").arg(pageCount));
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    dialog.setRange(1, pageCount);
    dialog.setValue(1);
    dialog.selectAll();
    dialog.exec();
    // Entering 5 returns 4, so -1 can never be a chosen page.
    return dialog.isAccepted ? dialog.value - 1 : -1;
}
