// The window's part of the document session: what the session asks of the
// form (the recent menus' place, the page tabs' widgets), the auto-save
// timer's forwards and the files dropped onto the window. The session runs
// the rest.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/widgets/EditWindow.h"

#include <QAction>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>

// This and the following forwards need the document session to exist; they add no checks of their
// own.
bool MainWindow::LoadProject(const QString& path, bool remember, bool showNotes)
{
    return documents->LoadProject(path, remember, showNotes);
}

bool MainWindow::ImportFile(const QString& path, const Point2& position, bool undoable,
    bool noProjectQuestion, ALIGN_H alignH, ALIGN_V alignV)
{
    return documents->Importer().ImportFile(path, position, undoable, noProjectQuestion, alignH, alignV);
}

Shape* MainWindow::ImportFileShapes(
    const QString& path, const Point2& position, bool place, ALIGN_H alignH, ALIGN_V alignV)
{
    return documents->Importer().ImportFileShapes(path, position, place, alignH, alignV);
}

bool MainWindow::ImportPcbFiles(const QStringList& paths, const Point2& position)
{
    return documents->Importer().ImportPcbFiles(paths, position);
}

void MainWindow::SaveImageFile(const QImage& image, QString path)
{
    // The path is taken by value so that it can be moved on to the exporter without another copy.
    documents->Exporter().SaveImageFile(image, std::move(path));
}

BitmapShape* MainWindow::MakeDepthMapBitmap(
    ModelShape* model, Layer* layer, CutSetting* operation, bool attach)
{
    // A static function, so unlike its neighbours this works without the document session.
    return DocumentExport::MakeDepthMapBitmap(model, layer, operation, attach);
}

void MainWindow::StartAutoSaveTimer()
{
    documents->StartAutoSaveTimer();
}

void MainWindow::StopAutoSaveTimer()
{
    documents->StopAutoSaveTimer();
}

void MainWindow::CreateRecentMenus()
{
    documents->CreateRecentMenus(ui->menu_File, ui->action_Open);
}

void MainWindow::OpenRecentProject()
{
    // sender() is null when this is called directly and not through a signal, and then nothing
    // opens. The path to open travels in the action's data.
    if (const auto* action = qobject_cast<const QAction*>(sender()))
        documents->OpenRecent(action->data().toString());
}

void MainWindow::SetupPageTabs()
{
    PageTabs& tabs = documents->Tabs();
    // The current-index change reaches on_tbPages_currentChanged by name.
    connect(ui->tbPages, &QTabBar::tabBarDoubleClicked, this, &MainWindow::OnPageTabDoubleClicked);
    // Qt emits this signal only while the tab bar's context menu policy is CustomContextMenu.
    connect(ui->tbPages, &QTabBar::customContextMenuRequested, this, &MainWindow::OnPageTabContextMenu);
    connect(ui->tbPages, &QTabBar::tabMoved, this, &MainWindow::OnPageTabMoved);
    // The connections are already in place, so signals the bar emits from here on reach the
    // window's slots.
    tabs.Setup({ ui->tbPages, ui->pageTabsContainer, ui->btnRemovePage, ui->btnPageSetup });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    for (const QString& format : data->formats())
        qDebug() << "Drag format:" << format;
    // Plain text and everything else is refused over the window.
    if (data->hasUrls() || designDocks.IsArtGraphicDrag(event)) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QPoint inWindow = event->position().toPoint();
    // The drop position is relative to the window, so it is first mapped into the edit view and
    // then into scene coordinates. Mapping it to the scene directly would be off by the view's
    // offset within the window.
    const Point2 at = ui->ewEdit->MapToScene(QPointF(ui->ewEdit->mapFrom(this, inWindow)));
    // Art graphics are tried first, so a drag that also carries URLs is not opened as files as
    // well.
    if (designDocks.DropArtGraphic(event, at)) return;
    if (!data->hasUrls()) return;
    // The mime data belongs to the drag and must not be kept after this handler returns.
    event->acceptProposedAction();
    OpenDroppedUrls(data, at);
}
