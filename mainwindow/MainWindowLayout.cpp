// The default arrangement of docks and toolbars, and the check whether the
// window fits its screen.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"
#include "mainwindow/DockPanels.h"

#include <QDockWidget>
#include <QScreen>

namespace {

// Every dock is made with the window and registered under its key; a key
// that finds none is a slip in this file.
QDockWidget* Dock(const char* key)
{
    QDockWidget* dock = dockPanels.value(QLatin1String(key));
    Q_ASSERT_X(dock, "Dock", key);
    return dock;
}

void SetDockShown(QDockWidget* dock, bool shown)
{
    if (dock) dock->setVisible(shown);
}

void SetDockUsable(QDockWidget* dock, bool usable)
{
    if (!dock) return;
    dock->setEnabled(usable);
    dock->setVisible(usable);
}

} // namespace

bool MainWindow::IsWindowTooTall(int frameHeight, int minimumClientHeight, int availableHeight, qreal ratio)
{
    return frameHeight + minimumClientHeight > availableHeight - 50 * ratio;
}

bool MainWindow::IsWindowTooTall() const
{
    const QScreen* screen = this->screen();
    if (!screen) return false;
    const int frame = frameGeometry().height() - height();
    const int minimumClient = qMax(minimumHeight(), minimumSizeHint().height());
    return IsWindowTooTall(frame, minimumClient, screen->availableGeometry().height(), devicePixelRatioF());
}

void MainWindow::RestoreDefaultDockLayout(bool tabify)
{
    restoreState(defaultWindowState, 0);
    if (tabify) tabifyDockWidget(ui->dwTop, ui->dwBottom);
    for (QDockWidget* dock : { static_cast<QDockWidget*>(ui->dwTop), static_cast<QDockWidget*>(ui->dwBottom),
             Dock("DockState_Move"), Dock("DockState_LayersPanel"), Dock("DockState_Console"),
             Dock("DockState_Macros") })
        SetDockShown(dock, true);
    SetDockShown(Dock("DockState_VariableText"), false);
    SetDockShown(Dock("DockState_ShapeProperties"), false);
    SetDockShown(Dock("DockState_OperationsLibrary"), true);
    SetDockShown(Dock("DockState_PagesPanel"), true);
    ui->dwTop->raise();
    if (!tabify) ui->dwBottom->raise();
}

void MainWindow::on_actionReset_to_Default_Layout_triggered()
{
    RestoreDefaultDockLayout(IsWindowTooTall());
    SetDockShown(Dock("DockState_ArtBrowser"), false);
    for (QToolBar* bar : { ui->tbMain, ui->tbTools, ui->tbBoolTools, ui->tbArrangement })
        bar->show();
    ui->tbArrangeLong->hide();
    for (QToolBar* bar : { ui->tbNumericEdits, ui->tbText, ui->tbCutPalette, ui->tbDocking })
        bar->show();

    // The console and the macros need a machine to talk to; the Move panel a device.
    Protocol* protocol = theApp.protocol;
    const bool talks = protocol && protocol->CanCommunicate();
    SetDockUsable(Dock("DockState_Console"), talks);
    SetDockUsable(Dock("DockState_Macros"), talks);
    SetDockUsable(Dock("DockState_Move"), protocol != nullptr);
}
