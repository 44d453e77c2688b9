// The G-code list of the control layout: the window follows its current line;
// the rest is GCodeListPanel's.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include <QItemSelectionModel>
#include <QListView>

void MainWindow::ConnectGCodeListSelection()
{
    if (QItemSelectionModel* rows = ui->listOperations->selectionModel())
        connect(rows, &QItemSelectionModel::currentChanged, this, &MainWindow::ListOperation_LineChanged,
            Qt::UniqueConnection);
}

void MainWindow::ListOperation_LineChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous);
    gcodeList->FollowLine(current);
}
