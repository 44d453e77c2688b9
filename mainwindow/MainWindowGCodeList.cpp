// The G-code list of the control layout: the window follows its current line
// (its slot forwards in MainWindowMachineForwards.cpp); the rest is
// GCodeListPanel's.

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
