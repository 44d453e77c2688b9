// The numeric toolbar's fields, which the design commands' field edits
// take, and finishing an edit in progress.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/widgets/EditWindow.h"

#include <QApplication>

void MainWindow::FinishViewEdit()
{
    if (!ui || !ui->ewEdit) return;
    ui->ewEdit->CancelTool();
    // A number field being edited commits its value when it loses the focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != ui->ewEdit) {
        ui->ewEdit->setFocus(Qt::OtherFocusReason);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::xyChanged(QXYControl* control, bool isX, float value)
{
    if (control == numericBar.SizeFields())
        design->EditSelectionField(SelectionField::Size, isX, value);
    else if (control == numericBar.ScaleFields())
        design->EditSelectionField(SelectionField::Scale, isX, value);
    else if (control == numericBar.PositionFields())
        design->EditSelectionField(SelectionField::Position, isX, value);
}

void MainWindow::valueChanged(QNumEdit* edit, float value)
{
    if (edit == numericBar.RotateField()) design->EditSelectionField(SelectionField::Rotation, true, value);
}
