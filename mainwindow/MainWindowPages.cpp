// The page tabs above the design view, their menu and buttons, and the page
// thumbnails the tabs and the pages panel show; the document session carries
// out the page commands.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "project/ProjectPage.h"

#include <QFontMetrics>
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

void MainWindow::on_tbPages_currentChanged(int index)
{
    if (!pageTabsRebuilding) documents->changeToPage(index);
}

void MainWindow::OnPageTabDoubleClicked(int index)
{
    if (pageTabsRebuilding || index < 0) return;
    PromptRenamePage(index);
}

QMenu* MainWindow::MakePageTabMenu(int index, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    connect(menu->addAction(tr("Insert Page")), &QAction::triggered, this,
        [this] { documents->insertPageAfterCurrent(); });
    connect(menu->addAction(tr("Duplicate Page")), &QAction::triggered, this,
        [this, index] { documents->duplicatePage(index); });
    connect(menu->addAction(tr("Rename Page...")), &QAction::triggered, this,
        [this, index] { PromptRenamePage(index); });
    connect(menu->addAction(tr("Page Settings...")), &QAction::triggered, this,
        [this] { on_btnPageSetup_clicked(); });
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Remove Page"));
    remove->setEnabled(m_project && m_project->PageCount() > 1);
    connect(remove, &QAction::triggered, this, [this, index] {
        if (m_project && m_project->PageCount() >= 2 && documents->AskRemovePage())
            documents->removePage(index);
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
    documents->movePage(from, to);
    pageTabMoving = false;
}

void MainWindow::on_btnDuplicatePage_clicked()
{
    if (pageTabsRebuilding || !m_project || !m_project->CurrentPage()) return;
    documents->duplicatePage(m_project->currentPage);
}

void MainWindow::on_btnRemovePage_clicked()
{
    if (!pageTabsRebuilding) documents->RemoveCurrentPage();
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
