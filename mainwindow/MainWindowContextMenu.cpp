// Frame Selection; the design view's context menu and the other selection
// commands are the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/SelectionCommandRules.h"

void MainWindow::FrameSelection()
{
    const QList<Shape*> page = m_project ? design->CurrentPageShapes() : QList<Shape*>();
    const Rect2 r = FrameRect(selection.shapes, page, theApp.workArea);
    ui->ewEdit->ZoomToRect(Point2(r.x, r.y), Point2(r.x + r.width, r.y + r.height));
}

void MainWindow::on_ewEdit_customContextMenuRequested(const QPoint& position)
{
    design->RunContextMenu(position);
}
