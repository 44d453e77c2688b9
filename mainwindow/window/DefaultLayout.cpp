// The default arrangement of docks and toolbars, and the check whether the
// window fits its screen.

#include "mainwindow/window/DefaultLayout.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"
#include "mainwindow/DockPanels.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTabBar>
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
    FitTabsOf(ui.dwTop);
}

void DefaultLayout::FitTabsOf(QDockWidget* dock)
{
    // The recorded layout is from before the window took its size on screen
    // and before the device's panels joined the tabs: its width would cut
    // every title short. The tab bars of the docks belong to the window.
    if (QLayout* layout = window.layout()) layout->activate();
    const QString title = dock->windowTitle();
    for (QTabBar* bar : window.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        bool holdsDock = false;
        for (int i = 0; i < bar->count(); ++i)
            holdsDock = holdsDock || bar->tabText(i) == title;
        if (!holdsDock || bar->isHidden()) continue;
        // Its size hint is the width of every title in full. Never more than
        // half the window: the design view needs the rest, and the bar's
        // scroll buttons reach the titles that do not fit then.
        bar->setElideMode(Qt::ElideNone);
        bar->setUsesScrollButtons(true);
        const int needed = bar->sizeHint().width();
        const int width = qMin(needed + dock->width() - bar->width(), window.width() / 2);
        if (bar->width() < needed && dock->width() < width)
            window.resizeDocks({ dock }, { width }, Qt::Horizontal);
        return;
    }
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
    // The device keeps which panels it shows and puts them back whenever it
    // is applied again (the device list's OK, a reconnect, the next start):
    // it keeps the default layout from now on.
    if (window.isVisible()) StorePanelVisibility();
}

void DefaultLayout::WindowSizeCheck()
{
    // Equally many tab partners, none for both included, count as tabbed.
    const bool tabbed
        = window.tabifiedDockWidgets(ui.dwTop).size() == window.tabifiedDockWidgets(ui.dwBottom).size();
    if (tabbed || !windowTooTall || !windowTooTall()) return;
    if (restoreDefaultDockLayout) restoreDefaultDockLayout(true);
}
