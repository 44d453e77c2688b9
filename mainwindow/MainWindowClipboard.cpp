// The Edit menu's watch for a paste at the point where it was opened; copy,
// cut, paste and duplicate themselves are the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

void MainWindow::WatchEditMenuForPaste()
{
    // Paste chosen from the Edit menu places by where the menu was opened,
    // not by the menu item under the cursor, which may lie over the design
    // view. The menu closes before its command runs, so the point is let go
    // only once that command is done.
    connect(ui->menuEdit, &QMenu::aboutToShow, this,
        [this] { design->SetPasteTargetPoint(true, QCursor::pos()); });
    connect(ui->menuEdit, &QMenu::aboutToHide, this,
        [this] { QTimer::singleShot(0, this, [this] { design->SetPasteTargetPoint(false, QPoint()); }); });
}
