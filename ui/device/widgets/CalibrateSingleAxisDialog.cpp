/*
 * Keeps an adjusted axis value in step with its inputs: each input change stores the number in a
 * member and runs Recalculate, which shows the result.
 */
#include "ui/device/widgets/CalibrateSingleAxisDialog.h"

#include "ui_CalibrateSingleAxisDialog.h"

CalibrateSingleAxisDialog::CalibrateSingleAxisDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CalibrateSingleAxisDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->lblTitle->clear();
    // The form's starting values replace the members' initial ones, so the first result matches
    // what is on show.
    requested = ui->sbRequested->value();
    measured = ui->sbMeasured->value();
    current = ui->sbCurrent->value();
    Recalculate();
}

CalibrateSingleAxisDialog::~CalibrateSingleAxisDialog() = default;

double CalibrateSingleAxisDialog::AdjustedValue(double requested, double measured, double current)
{
    // Avoids dividing by zero. Otherwise 100 requested, 80 measured and a current value of 40 give
    // 50.
    if (measured == 0.0) return 0.0;
    return requested / measured * current;
}

void CalibrateSingleAxisDialog::SetTitle(const QString& text)
{
    ui->lblTitle->setText(text);
}

void CalibrateSingleAxisDialog::SetCurrent(double value)
{
    // The calculation uses the caller's number, not the field's, so rounding in the field does not
    // enter the result.
    current = value;
    ui->sbCurrent->setValue(value);
    Recalculate();
}

void CalibrateSingleAxisDialog::on_sbRequested_valueChanged(double value)
{
    requested = value;
    Recalculate();
}

void CalibrateSingleAxisDialog::on_sbMeasured_valueChanged(double value)
{
    measured = value;
    Recalculate();
}

void CalibrateSingleAxisDialog::Recalculate()
{
    adjusted = AdjustedValue(requested, measured, current);
    ui->sbAdjusted->setValue(adjusted);
}
