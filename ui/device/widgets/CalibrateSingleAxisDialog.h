#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CalibrateSingleAxisDialog;
}

// Corrects an axis value (steps per millimetre and the like) from a size
// the machine was asked to cut and the size it measured:
// adjusted = requested / measured x current, 0 for a measured size of 0.
// The caller gives the current value and reads the adjusted one after OK.
class CalibrateSingleAxisDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrateSingleAxisDialog(QWidget* parent = nullptr);
    ~CalibrateSingleAxisDialog() override;

    void SetTitle(const QString& text);
    void SetCurrent(double value);
    double Current() const { return current; }
    double Adjusted() const { return adjusted; }

    static double AdjustedValue(double requested, double measured, double current);

private slots:
    void on_sbRequested_valueChanged(double value);
    void on_sbMeasured_valueChanged(double value);

private:
    void Recalculate();

    std::unique_ptr<Ui::CalibrateSingleAxisDialog> ui;
    double requested = 100.0;
    double measured = 100.0;
    double current = 0.0;
    double adjusted = 0.0;
};
