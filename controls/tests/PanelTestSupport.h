#pragma once

// Shared pieces of the machine-panel widget tests: control units, a loaded
// theme for the named style sheets, a recording main-window host and drags
// within a tree.

#include "app/Core_Theme.h"
#include "app/UiStyle.h"
#include "controls/MainWindowPanelHost.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>

// Sets the control-panel unit type for one test and puts the previous one back.
class ControlUnitsGuard
{
public:
    explicit ControlUnitsGuard(int type)
        : m_saved(theApp.controlUnits.type)
    {
        theApp.controlUnits.SetType(type);
    }
    ~ControlUnitsGuard() { theApp.controlUnits.SetType(m_saved); }
    ControlUnitsGuard(const ControlUnitsGuard&) = delete;
    ControlUnitsGuard& operator=(const ControlUnitsGuard&) = delete;

private:
    int m_saved;
};

// Gives the process-wide style object a built-in theme, so that the named
// style sheets are not empty.
class ThemeGuard
{
public:
    explicit ThemeGuard(bool dark = false)
    {
        m_theme.loadBuiltIn(dark);
        UiStyle::global().setTheme(&m_theme);
    }
    ~ThemeGuard() { UiStyle::global().setTheme(nullptr); }
    ThemeGuard(const ThemeGuard&) = delete;
    ThemeGuard& operator=(const ThemeGuard&) = delete;

    Core_Theme& theme() { return m_theme; }

private:
    Core_Theme m_theme;
};

// Records what the widgets ask of the main window, in order.
class FakePanelHost : public MainWindowPanelHost
{
public:
    FakePanelHost() { install(this); }
    ~FakePanelHost() override { install(nullptr); }

    UserDeviceDef* lastLoadedProfileDevice() const override { return loaded; }
    void EnableJobControls(bool enable) override
    {
        calls.append(enable ? QStringLiteral("enable") : QStringLiteral("disable"));
    }
    void setJobPanelHoming(bool homing) override
    {
        calls.append(homing ? QStringLiteral("homing on") : QStringLiteral("homing off"));
    }

    UserDeviceDef* loaded = nullptr;
    QStringList calls;
};

// A drag within a tree as the view sees it: it starts on the dragged row
// (which becomes current), may pass over other rows and ends with a drop or
// by leaving. Without a real drag under way the view takes an internal move
// for a foreign one and refuses it, so the simulated drag runs with the tree
// in drag-and-drop mode and carries the tree's own row data.
class TreeDrag
{
public:
    TreeDrag(QTreeWidget* tree, QTreeWidgetItem* dragged, const QPoint& from)
        : m_tree(tree)
        , m_mode(tree->dragDropMode())
    {
        if (dragged) tree->setCurrentItem(dragged);
        tree->setDragDropMode(QAbstractItemView::DragDrop);
        m_data.reset(tree->model()->mimeData({ tree->currentIndex() }));
        QDragEnterEvent enter(from, Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        m_entered = enter.isAccepted();
    }
    ~TreeDrag()
    {
        if (m_entered) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(m_tree->viewport(), &leave);
        }
        m_tree->setDragDropMode(m_mode);
    }
    TreeDrag(const TreeDrag&) = delete;
    TreeDrag& operator=(const TreeDrag&) = delete;

    bool entered() const { return m_entered; }

    // The drag-move event as the view left it.
    std::unique_ptr<QDragMoveEvent> moveTo(const QPoint& at)
    {
        auto event = std::make_unique<QDragMoveEvent>(
            at, Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_tree->viewport(), event.get());
        return event;
    }

    // The action the drop hands back to the drag (ignore when not accepted).
    Qt::DropAction dropAt(const QPoint& at)
    {
        QDropEvent drop(QPointF(at), Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_tree->viewport(), &drop);
        m_entered = false; // a drop ends the drag
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

private:
    QTreeWidget* m_tree;
    QAbstractItemView::DragDropMode m_mode;
    std::unique_ptr<QMimeData> m_data;
    bool m_entered = false;
};

inline QPoint rowCentre(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return tree->visualItemRect(item).center();
}

// Drags a row from its place and drops it at the point.
inline Qt::DropAction dropInTree(QTreeWidget* tree, QTreeWidgetItem* dragged, const QPoint& at)
{
    TreeDrag drag(tree, dragged, dragged ? rowCentre(tree, dragged) : at);
    EXPECT_TRUE(drag.entered());
    return drag.dropAt(at);
}
