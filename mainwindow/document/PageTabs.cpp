// The page tabs above the design view, their menu and buttons, and the page
// thumbnails the tabs and the pages panel show.

#include "mainwindow/document/PageTabs.h"

#include "app/Preferences.h"
#include "mainwindow/document/DocumentSession.h"
#include "project/Project.h"
#include "project/ProjectPage.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int PageThumbnailSize = 64;

// Empty or undecodable data gives a null icon. Rebuild puts that on a new tab, which then simply
// shows none, while ProcessNextThumbnail drops it and keeps the icon already there.
QIcon ThumbnailIcon(const QByteArray& png)
{
    QPixmap pixmap;
    if (png.isEmpty() || !pixmap.loadFromData(png, "PNG")) return QIcon();
    return QIcon(pixmap);
}

} // namespace

PageTabs::PageTabs(DocumentSession& session, DocumentSessionHost& host)
    : session(session)
    , host(host)
{
    setObjectName(QStringLiteral("pageTabs"));
}

void PageTabs::Setup(const Widgets& widgets)
{
    tabs = widgets.tabs;
    row = widgets.row;
    removeButton = widgets.removeButton;
    // Must be set before the calls below: Rebuild and UpdateVisibility return at once while it is
    // false.
    ready = true;
    tabs->setMovable(true);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    if (widgets.setupButton)
        widgets.setupButton->setIcon(QIcon(QStringLiteral(":/res/icons/page-settings-256.png")));
    UpdateIconSize();
    Rebuild();
    UpdateVisibility();
    ScheduleThumbnailRefresh();
}

void PageTabs::Release()
{
    // Stops Rebuild, UpdateVisibility and a thumbnail pass that is still queued. The bar's signals
    // are blocked too, so that tabs going away with the form no longer reach the session.
    ready = false;
    if (tabs) tabs->blockSignals(true);
}

void PageTabs::CurrentChanged(int index)
{
    // Taking tabs out and adding them moves the bar's current index; that must not switch the
    // project's page.
    if (!rebuilding) session.changeToPage(index);
}

void PageTabs::DoubleClicked(int index)
{
    if (rebuilding || index < 0) return;
    session.renamePage(index);
}

// The menu belongs to parent, and ContextMenu deletes it right after use. Duplicate, Rename and
// Remove act on the index given here, Insert and Settings take none.
QMenu* PageTabs::MakeMenu(int index, QWidget* parent)
{
    const Project* project = host.sessionProject();
    auto* menu = new QMenu(parent);
    connect(menu->addAction(tr("Insert Page")), &QAction::triggered, this,
        [this] { session.insertPageAfterCurrent(); });
    connect(menu->addAction(tr("Duplicate Page")), &QAction::triggered, this,
        [this, index] { session.duplicatePage(index); });
    connect(menu->addAction(tr("Rename Page...")), &QAction::triggered, this,
        [this, index] { session.renamePage(index); });
    connect(menu->addAction(tr("Page Settings...")), &QAction::triggered, this,
        [this] { session.OpenProjectEditDialog(true); });
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Remove Page"));
    remove->setEnabled(project && project->PageCount() > 1);
    connect(remove, &QAction::triggered, this, [this, index] {
        // The project is fetched and its pages counted again, because it may have changed since
        // the menu was built; the last page is never removed from here.
        const Project* current = host.sessionProject();
        if (current && current->PageCount() >= 2 && session.AskRemovePage()) session.removePage(index);
    });
    return menu;
}

void PageTabs::ContextMenu(const QPoint& position)
{
    if (rebuilding || !host.sessionProject() || !tabs) return;
    const int index = tabs->tabAt(position);
    if (index < 0) return;
    QMenu* menu = MakeMenu(index, host.documentDialogParent());
    // exec returns only when the menu has closed, so the delete below cannot take the menu away
    // while it is in use.
    menu->exec(tabs->mapToGlobal(position));
    delete menu;
}

void PageTabs::Moved(int from, int to)
{
    if (rebuilding || !host.sessionProject() || from < 0 || to < 0 || from == to) return;
    // While this is set, a Rebuild that runs inside movePage renames the tabs in place instead of
    // removing the one being dragged.
    moving = true;
    session.movePage(from, to);
    moving = false;
}

void PageTabs::DuplicateCurrent()
{
    const Project* project = host.sessionProject();
    if (rebuilding || !project || !project->CurrentPage()) return;
    session.duplicatePage(project->currentPage);
}

void PageTabs::RemoveCurrent()
{
    if (!rebuilding) session.RemoveCurrentPage();
}

void PageTabs::Rebuild()
{
    QTabBar* bar = ready ? tabs.data() : nullptr;
    if (!bar) return;
    const Project* project = host.sessionProject();
    const auto displayName
        = [project](int index) { return project ? project->PageName(index) : tr("Page %1").arg(index + 1); };
    if (moving) {
        // The dragged tab took its icon along; only the names follow the
        // new page order.
        const bool blocked = bar->blockSignals(true);
        for (int i = 0; i < bar->count(); ++i)
            bar->setTabText(i, displayName(i));
        // Puts back the earlier state rather than false, so that a block set by someone else, such
        // as Release, stays.
        bar->blockSignals(blocked);
        return;
    }
    rebuilding = true;
    const bool blocked = bar->blockSignals(true);
    while (bar->count() > 0)
        bar->removeTab(bar->count() - 1);
    // The bar is never left empty: without a project, or with one that counts no pages, one tab
    // remains. Without a project it reads "Page 1".
    const int pages = project ? std::max(1, project->PageCount()) : 1;
    for (int i = 0; i < pages; ++i) {
        const int tab = bar->addTab(displayName(i));
        if (project && project->Page(i)) bar->setTabIcon(tab, ThumbnailIcon(project->PageThumbnail(i)));
    }
    const int current = project ? project->currentPage : 0;
    // At least one tab exists here, so the upper bound cannot fall below 0. A current page of 5
    // with three tabs selects tab 2.
    bar->setCurrentIndex(std::clamp(current, 0, bar->count() - 1));
    if (removeButton) removeButton->setEnabled(bar->count() > 1);
    rebuilding = false;
    ScheduleThumbnailRefresh();
    bar->blockSignals(blocked);
}

void PageTabs::UpdateVisibility()
{
    const Preferences* preferences = host.sessionPreferences();
    if (!ready || !preferences || !row) return;
    const bool show = preferences->ShowPageTabs;
    // Read before setVisible changes it. Only a row that comes back from hidden needs its tabs
    // rebuilt.
    const bool wasHidden = row->isHidden();
    row->setVisible(show);
    // Emitted on each call while the tabs are off, not only at the moment they are turned off.
    if (!show)
        emit panelRequested();
    else if (wasHidden)
        Rebuild();
}

void PageTabs::UpdateIconSize()
{
    if (!tabs) return;
    // Icons are as tall as the text: a font height of 16 gives 16 x 16.
    const int side = QFontMetrics(tabs->font()).height();
    tabs->setIconSize(QSize(side, side));
}

void PageTabs::ScheduleThumbnailRefresh()
{
    const Project* project = host.sessionProject();
    // A negative page means that none is stale. refreshScheduled keeps a single pass queued,
    // however often this is called.
    if (refreshScheduled || !project || project->NextStaleThumbnailPage(0) < 0) return;
    refreshScheduled = true;
    QTimer::singleShot(0, this, &PageTabs::ProcessNextThumbnail);
}

void PageTabs::ProcessNextThumbnail()
{
    // Cleared first, so that the code below and the slots it reaches can queue the next pass.
    refreshScheduled = false;
    Project* project = host.sessionProject();
    if (!project || !ready) return;
    const int index = project->NextStaleThumbnailPage(0);
    if (index < 0) return;
    if (!project->RenderPageThumbnail(index, PageThumbnailSize)) {
        ScheduleThumbnailRefresh();
        return;
    }
    // The page may have no tab at this moment; thumbnailChanged is still emitted for it.
    if (tabs && index < tabs->count()) {
        const QIcon icon = ThumbnailIcon(project->PageThumbnail(index));
        if (!icon.isNull()) tabs->setTabIcon(index, icon);
    }
    emit thumbnailChanged(index);
    // One page per pass of the event loop keeps the window responsive.
    if (project->NextStaleThumbnailPage(0) >= 0 && !refreshScheduled) {
        // A slot of thumbnailChanged may have queued a pass already, hence the test of the flag
        // after the signal; a second timer would render two pages in one round.
        refreshScheduled = true;
        QTimer::singleShot(0, this, &PageTabs::ProcessNextThumbnail);
    }
}
