// The art library and shape properties docks: built with the other docks,
// fed the window's selection, events, preferences and drops.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/LaserEventType.h"
#include "editor/widgets/EditWindow.h"
#include "project/ArtLibraries.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

void MainWindow::BuildDesignDocks(const std::function<void(const char*, QDockWidget*, bool)>& add)
{
    m_artBrowser = new ArtBrowser(*design, this);
    addDockWidget(Qt::RightDockWidgetArea, m_artBrowser);
    add("DockState_ArtBrowser", m_artBrowser, false);
    m_shapePropertiesDock = new ShapePropertiesWidget([this] { return selection.shapes; }, this);
    addDockWidget(Qt::RightDockWidgetArea, m_shapePropertiesDock);
    add("DockState_ShapeProperties", m_shapePropertiesDock, false);
    // Both start closed; the saved layout or the Window menu opens them.
    m_artBrowser->hide();
    m_shapePropertiesDock->hide();
    // Libraries another program changed are read again when the window
    // comes to the front; the list then shows them anew.
    QPointer<ArtBrowser> browser(m_artBrowser);
    ArtLibraries::reloadListener() = [browser] {
        if (browser) browser->RefreshContent();
    };
    // The preferences were read before the docks were made.
    m_artBrowser->ReloadLibraries();
}

void MainWindow::AddDesignDockToggles(QMenu* menu)
{
    menu->addAction(m_artBrowser->toggleViewAction());
    menu->addAction(m_shapePropertiesDock->toggleViewAction());
}

void MainWindow::ForwardToDesignDocks(QEvent* event)
{
    if (!m_shapePropertiesDock) return;
    switch (unsigned(event->type())) {
    case LE_SELECTION_CHANGED:
    case LE_SHAPES_CHANGED:
        QCoreApplication::sendEvent(m_shapePropertiesDock, event);
        break;
    case LE_UNITS_CHANGED:
    case LE_CONTROL_UNITS_CHANGED:
        m_shapePropertiesDock->markSelectionDirty();
        break;
    default:
        break;
    }
}

void MainWindow::on_actionShow_Properties_triggered()
{
    if (!m_shapePropertiesDock) return;
    m_shapePropertiesDock->show();
    m_shapePropertiesDock->raise();
}

bool MainWindow::IsArtGraphicDrag(const QDropEvent* event) const
{
    return m_artBrowser
        && event->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))
        && m_artBrowser->IsGraphicList(m_artBrowser->dragSource(event));
}

bool MainWindow::DropArtGraphic(QDropEvent* event, const Point2& at)
{
    if (!IsArtGraphicDrag(event)) return false;
    QByteArray shapeList;
    if (m_artBrowser->DraggedShapeData(event->mimeData(), shapeList)) {
        float placement[2] = { 0.0f, 0.0f };
        design->PasteShapeList(shapeList, true, true, placement, at);
    }
    // The graphics list would take a move as leave to drop its own rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
