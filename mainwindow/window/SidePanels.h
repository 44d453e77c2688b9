#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QString>

class QDockWidget;
class QMainWindow;

// Hides every side panel of a window at once and brings back those it hid
// (Window > Toggle Side Panels). The panels are found by their stored keys
// ("DockState_Move", ...) in the map, which must outlive this.
class SidePanels
{
public:
    SidePanels(QMainWindow& window, const QMap<QString, QDockWidget*>& docks);

    // False hides every visible closable panel, true shows again those it
    // hid, docked ones at their former sizes and the tabs that were in front
    // in front again.
    void Show(bool show);
    bool Hidden() const { return hidden; }

private:
    QMainWindow& window;
    const QMap<QString, QDockWidget*>& panelsByKey;
    bool hidden = false;
    QList<QPointer<QDockWidget>> hiddenPanels;
    QList<QPair<QPointer<QDockWidget>, QSize>> hiddenPanelSizes;
};
