// The page tabs above the design view, their menu and buttons, and the page
// thumbnails the tabs and the pages panel show.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/UndoAddPage.h"
#include "project/undo/UndoChangePage.h"
#include "project/undo/UndoDuplicatePage.h"
#include "project/undo/UndoMovePage.h"
#include "project/undo/UndoRemovePage.h"
#include "project/undo/UndoRenamePage.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int PageThumbnailSize = 64;

QIcon ThumbnailIcon(const QByteArray& png)
{
    QPixmap pixmap;
    if (png.isEmpty() || !pixmap.loadFromData(png, "PNG")) return QIcon();
    return QIcon(pixmap);
}

bool ThumbnailStale(const Project* project, int index)
{
    const ProjectPage* page = project ? project->Page(index) : nullptr;
    return page && page->thumbnailStale;
}

} // namespace

void MainWindow::SetupPageTabs()
{
    QTabBar* tabs = ui->tbPages;
    pageTabsReady = true;
    tabs->setMovable(true);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    // The current-index change reaches on_tbPages_currentChanged by name.
    connect(tabs, &QTabBar::tabBarDoubleClicked, this, &MainWindow::OnPageTabDoubleClicked);
    connect(tabs, &QTabBar::customContextMenuRequested, this, &MainWindow::OnPageTabContextMenu);
    connect(tabs, &QTabBar::tabMoved, this, &MainWindow::OnPageTabMoved);
    ui->btnPageSetup->setIcon(QIcon(QStringLiteral(":/res/icons/page-settings-256.png")));
    UpdatePageTabIconSize();
    RebuildPageTabs();
    UpdatePageTabsVisibility();
    ScheduleThumbnailRefresh();
}

void MainWindow::PushPageStep(UndoNode* step)
{
    // Page steps apply themselves when made; the history only keeps them.
    if (theApp.undoManager)
        theApp.undoManager->Push(step);
    else
        delete step;
}

void MainWindow::ScheduleStaleCurrentThumbnail()
{
    if (m_project && ThumbnailStale(m_project.get(), m_project->currentPage)) ScheduleThumbnailRefresh();
}

void MainWindow::on_tbPages_currentChanged(int index)
{
    if (pageTabsRebuilding || !m_project || index < 0 || index == m_project->currentPage) return;
    RefreshLeavingPageThumbnail(m_project->currentPage);
    PushPageStep(new UndoChangePage(index));
}

void MainWindow::OnPageTabDoubleClicked(int index)
{
    if (pageTabsRebuilding || index < 0) return;
    PromptRenamePage(index);
}

QMenu* MainWindow::MakePageTabMenu(int index, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    connect(
        menu->addAction(tr("Insert Page")), &QAction::triggered, this, [this] { InsertPageAfterCurrent(); });
    connect(menu->addAction(tr("Duplicate Page")), &QAction::triggered, this,
        [this, index] { DuplicatePageAt(index); });
    connect(menu->addAction(tr("Rename Page...")), &QAction::triggered, this,
        [this, index] { PromptRenamePage(index); });
    connect(menu->addAction(tr("Page Settings...")), &QAction::triggered, this,
        [this] { on_btnPageSetup_clicked(); });
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Remove Page"));
    remove->setEnabled(m_project && m_project->PageCount() > 1);
    connect(remove, &QAction::triggered, this, [this, index] {
        if (m_project && m_project->PageCount() >= 2 && AskRemovePage()) RemovePageAt(index);
    });
    return menu;
}

void MainWindow::OnPageTabContextMenu(const QPoint& position)
{
    if (pageTabsRebuilding || !m_project) return;
    const int index = ui->tbPages->tabAt(position);
    if (index < 0) return;
    QMenu* menu = MakePageTabMenu(index, this);
    menu->exec(ui->tbPages->mapToGlobal(position));
    delete menu;
}

void MainWindow::OnPageTabMoved(int from, int to)
{
    if (pageTabsRebuilding || !m_project || from < 0 || to < 0 || from == to) return;
    pageTabMoving = true;
    PushPageStep(new UndoMovePage(from, to));
    pageTabMoving = false;
}

void MainWindow::changeToPage(int index)
{
    if (!m_project || index < 0 || index == m_project->currentPage) return;
    RefreshLeavingPageThumbnail(m_project->currentPage);
    PushPageStep(new UndoChangePage(index));
}

void MainWindow::appendPage()
{
    on_btnAddPage_clicked();
}

void MainWindow::insertPageAfterCurrent()
{
    InsertPageAfterCurrent();
}

void MainWindow::duplicatePage(int index)
{
    DuplicatePageAt(index);
}

void MainWindow::removePage(int index)
{
    RemovePageAt(index);
}

void MainWindow::movePage(int from, int to)
{
    if (!m_project || from < 0 || to < 0 || from == to || !m_project->Page(from) || !m_project->Page(to))
        return;
    PushPageStep(new UndoMovePage(from, to));
}

void MainWindow::renamePage(int index)
{
    PromptRenamePage(index);
}

void MainWindow::editPageSetup()
{
    OpenProjectEditDialog(true);
}

void MainWindow::InsertPageAfterCurrent()
{
    if (!m_project) return;
    ScheduleStaleCurrentThumbnail();
    // After the current page, whichever tab the menu was opened on.
    PushPageStep(new UndoAddPage(m_project->currentPage + 1));
}

void MainWindow::DuplicatePageAt(int index)
{
    if (!m_project || !m_project->Page(index)) return;
    ScheduleStaleCurrentThumbnail();
    PushPageStep(new UndoDuplicatePage(index));
}

void MainWindow::RemovePageAt(int index)
{
    if (!m_project || m_project->PageCount() < 2 || !m_project->Page(index)) return;
    PushPageStep(new UndoRemovePage(index));
}

bool MainWindow::AskRemovePage()
{
    return ShowWarning(tr("Delete Page"),
        tr("Are you sure you want to delete this page?\n(You can use Undo to recover it if needed)"), true,
        false, this);
}

void MainWindow::on_btnAddPage_clicked()
{
    if (!m_project) return;
    ScheduleStaleCurrentThumbnail();
    PushPageStep(new UndoAddPage(-1));
}

void MainWindow::on_btnDuplicatePage_clicked()
{
    if (pageTabsRebuilding || !m_project || !m_project->CurrentPage()) return;
    DuplicatePageAt(m_project->currentPage);
}

void MainWindow::on_btnRemovePage_clicked()
{
    if (pageTabsRebuilding || !m_project || m_project->PageCount() < 2 || !m_project->CurrentPage()) return;
    if (AskRemovePage()) RemovePageAt(m_project->currentPage);
}

void MainWindow::on_btnPageSetup_clicked()
{
    OpenProjectEditDialog(true);
}

void MainWindow::PromptRenamePage(int index)
{
    if (!m_project || !m_project->Page(index)) return;
    const QString stored = m_project->PageStoredName(index);
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Rename Page"),
        tr("Page name (leave blank for default \"Page %1\"):").arg(index + 1), QLineEdit::Normal, stored,
        &ok);
    if (!ok) return;
    const QString name = text.trimmed();
    if (name == stored) return;
    PushPageStep(new UndoRenamePage(index, name));
}

void MainWindow::RebuildPageTabs()
{
    QTabBar* tabs = pageTabsReady ? ui->tbPages : nullptr;
    if (!tabs) return;
    const auto displayName
        = [this](int index) { return m_project ? m_project->PageName(index) : tr("Page %1").arg(index + 1); };
    if (pageTabMoving) {
        // The dragged tab took its icon along; only the names follow the
        // new page order.
        const bool blocked = tabs->blockSignals(true);
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, displayName(i));
        tabs->blockSignals(blocked);
        return;
    }
    pageTabsRebuilding = true;
    const bool blocked = tabs->blockSignals(true);
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    const int pages = m_project ? std::max(1, m_project->PageCount()) : 1;
    for (int i = 0; i < pages; ++i) {
        const int tab = tabs->addTab(displayName(i));
        if (m_project && m_project->Page(i))
            tabs->setTabIcon(tab, ThumbnailIcon(m_project->PageThumbnail(i)));
    }
    const int current = m_project ? m_project->currentPage : 0;
    tabs->setCurrentIndex(std::clamp(current, 0, tabs->count() - 1));
    ui->btnRemovePage->setEnabled(tabs->count() > 1);
    pageTabsRebuilding = false;
    ScheduleThumbnailRefresh();
    tabs->blockSignals(blocked);
}

void MainWindow::UpdatePageTabsVisibility()
{
    if (!pageTabsReady || !m_preferences) return;
    const bool show = m_preferences->ShowPageTabs;
    const bool wasHidden = ui->pageTabsContainer->isHidden();
    ui->pageTabsContainer->setVisible(show);
    if (!show)
        emit pagesPanelRequested();
    else if (wasHidden)
        RebuildPageTabs();
}

void MainWindow::UpdatePageTabIconSize()
{
    const int side = QFontMetrics(ui->tbPages->font()).height();
    ui->tbPages->setIconSize(QSize(side, side));
}

void MainWindow::ScheduleThumbnailRefresh()
{
    if (thumbnailRefreshScheduled || !m_project || m_project->NextStaleThumbnailPage(0) < 0) return;
    thumbnailRefreshScheduled = true;
    QTimer::singleShot(0, this, &MainWindow::ProcessNextThumbnail);
}

void MainWindow::ProcessNextThumbnail()
{
    thumbnailRefreshScheduled = false;
    if (!m_project || !pageTabsReady) return;
    const int index = m_project->NextStaleThumbnailPage(0);
    if (index < 0) return;
    if (!m_project->RenderPageThumbnail(index, PageThumbnailSize)) {
        ScheduleThumbnailRefresh();
        return;
    }
    if (index < ui->tbPages->count()) {
        const QIcon icon = ThumbnailIcon(m_project->PageThumbnail(index));
        if (!icon.isNull()) ui->tbPages->setTabIcon(index, icon);
    }
    emit pageThumbnailChanged(index);
    // One page per pass of the event loop keeps the window responsive.
    if (m_project->NextStaleThumbnailPage(0) >= 0 && !thumbnailRefreshScheduled) {
        thumbnailRefreshScheduled = true;
        QTimer::singleShot(0, this, &MainWindow::ProcessNextThumbnail);
    }
}

void MainWindow::RefreshLeavingPageThumbnail(int index)
{
    if (ThumbnailStale(m_project.get(), index)) ScheduleThumbnailRefresh();
}
