// Files dropped onto the main window open or import at the drop point.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/widgets/EditWindow.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    for (const QString& format : data->formats())
        qDebug() << "Drag format:" << format;
    // Plain text and everything else is refused over the window.
    if (data->hasUrls() || IsArtGraphicDrag(event)) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // The answer of the enter event stands for the whole drag.
    Q_UNUSED(event);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QPoint inWindow = event->position().toPoint();
    const Point2 at = ui->ewEdit->MapToScene(QPointF(ui->ewEdit->mapFrom(this, inWindow)));
    if (DropArtGraphic(event, at)) return;
    if (!data->hasUrls()) return;
    event->acceptProposedAction();
    OpenDroppedUrls(data, at);
}
