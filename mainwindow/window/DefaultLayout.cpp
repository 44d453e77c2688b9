// The default arrangement of docks and toolbars, and the check whether the
// window fits its screen.

#include "mainwindow/window/DefaultLayout.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"
#include "mainwindow/DockPanels.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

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

bool DefaultLayout::IsWindowTooTall(
    int frameHeight, int minimumClientHeight, int availableHeight, qreal ratio)
{
    return frameHeight + minimumClientHeight > availableHeight - 50 * ratio;
}

bool DefaultLayout::IsWindowTooTall() const
{
    const QScreen* screen = window.screen();
    if (!screen) return false;
    const int frame = window.frameGeometry().height() - window.height();
    const int minimumClient = qMax(window.minimumHeight(), window.minimumSizeHint().height());
    return IsWindowTooTall(
        frame, minimumClient, screen->availableGeometry().height(), window.devicePixelRatioF());
}

void DefaultLayout::RestoreDefaultDockLayout(bool tabify)
{
    window.restoreState(defaultState, 0);
    if (tabify) window.tabifyDockWidget(ui.dwTop, ui.dwBottom);
    for (QDockWidget* dock :
        { static_cast<QDockWidget*>(ui.dwTop), static_cast<QDockWidget*>(ui.dwBottom), Dock("DockState_Move"),
            Dock("DockState_LayersPanel"), Dock("DockState_Console"), Dock("DockState_Macros") })
        SetDockShown(dock, true);
    SetDockShown(Dock("DockState_VariableText"), false);
    SetDockShown(Dock("DockState_ShapeProperties"), false);
    SetDockShown(Dock("DockState_OperationsLibrary"), true);
    SetDockShown(Dock("DockState_PagesPanel"), true);
    ui.dwTop->raise();
    if (!tabify) ui.dwBottom->raise();
}

void DefaultLayout::ResetToDefault()
{
    RestoreDefaultDockLayout(IsWindowTooTall());
    SetDockShown(Dock("DockState_ArtBrowser"), false);
    for (QToolBar* bar : { ui.tbMain, ui.tbTools, ui.tbBoolTools, ui.tbArrangement })
        bar->show();
    ui.tbArrangeLong->hide();
    for (QToolBar* bar : { ui.tbNumericEdits, ui.tbText, ui.tbCutPalette, ui.tbDocking })
        bar->show();

    // The console and the macros need a machine to talk to; the Move panel a device.
    Protocol* protocol = theApp.protocol;
    const bool talks = protocol && protocol->CanCommunicate();
    SetDockUsable(Dock("DockState_Console"), talks);
    SetDockUsable(Dock("DockState_Macros"), talks);
    SetDockUsable(Dock("DockState_Move"), protocol != nullptr);
}

void DefaultLayout::WindowSizeCheck()
{
    // Equally many tab partners, none for both included, count as tabbed.
    const bool tabbed
        = window.tabifiedDockWidgets(ui.dwTop).size() == window.tabifiedDockWidgets(ui.dwBottom).size();
    if (tabbed || !windowTooTall || !windowTooTall()) return;
    if (restoreDefaultDockLayout) restoreDefaultDockLayout(true);
}
