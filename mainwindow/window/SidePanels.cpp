#include "mainwindow/window/SidePanels.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>

namespace {

// The order the panels are looked at; the ones in view come back first.
const char* const sidePanelKeys[] = {
    "DockState_Move",
    "DockState_Console",
    "DockState_Macros",
    "DockState_LayersPanel",
    "DockState_VariableText",
    "DockState_ShapeProperties",
    "DockState_OperationsLibrary",
    "DockState_ArtBrowser",
    "DockState_JobControl",
    "DockState_OperationsView",
    "DockState_PagesPanel",
};

} // namespace

SidePanels::SidePanels(QMainWindow& window, const QMap<QString, QDockWidget*>& docks)
    : window(window)
    , panelsByKey(docks)
{
}

void SidePanels::Show(bool show)
{
    if (!show) {
        for (const char* key : sidePanelKeys) {
            QDockWidget* dock = panelsByKey.value(QLatin1String(key));
            if (!dock || !dock->isVisible()) continue;
            // A panel that must stay at hand (the job panel's Stop while a
            // device is connected) is not closable, and stays.
            if (!dock->features().testFlag(QDockWidget::DockWidgetClosable)) continue;
            // A panel tabbed behind another (or fully covered) shows nothing
            // of itself; it is shown again after those in view, so that the
            // same tab ends up in front.
            if (dock->visibleRegion().isEmpty()) {
                hiddenPanels.append(dock);
            } else {
                hiddenPanels.prepend(dock);
                if (!dock->isFloating()) hiddenPanelSizes.append({ dock, dock->size() });
            }
        }
        for (const QPointer<QDockWidget>& dock : std::as_const(hiddenPanels))
            if (dock) dock->hide();
        hidden = true;
        return;
    }

    for (const QPointer<QDockWidget>& dock : std::as_const(hiddenPanels))
        if (dock) dock->show();
    QList<QDockWidget*> docks;
    QList<QSize> sizes;
    for (const auto& [dock, size] : std::as_const(hiddenPanelSizes)) {
        if (!dock) continue;
        docks.append(dock);
        sizes.append(size);
    }
    if (!docks.isEmpty()) {
        // The layout takes the sizes as those of whole stacks, tab bar
        // included, while a tabbed panel's own is less, and it shares out
        // what one side gains between its neighbours: a few passes that ask
        // for what is still missing bring every panel to its size.
        QList<QSize> asked = sizes;
        for (int pass = 0; pass < 4; ++pass) {
            QList<int> widths;
            QList<int> heights;
            for (const QSize& size : std::as_const(asked)) {
                widths.append(size.width());
                heights.append(size.height());
            }
            window.resizeDocks(docks, widths, Qt::Horizontal);
            window.resizeDocks(docks, heights, Qt::Vertical);
            window.layout()->activate();
            bool exact = true;
            for (qsizetype i = 0; i < docks.size(); ++i) {
                const QSize missing = sizes.at(i) - docks.at(i)->size();
                if (!missing.isNull()) exact = false;
                asked[i] += missing;
            }
            if (exact) break;
        }
    }
    hiddenPanels.clear();
    hiddenPanelSizes.clear();
    hidden = false;
}
