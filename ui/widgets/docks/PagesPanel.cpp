/*
 * Shows the pages of the open project as list rows and turns clicks, menu choices and drags into
 * page commands on the host. The methods ask the host for the project afresh and read it without
 * changing it. refreshPages rebuilds all rows, while updateThumbnail replaces one picture. During
 * a rebuild the updating flag keeps the list's own signals from being taken for a user's choice of
 * page.
 */
#include "ui/widgets/docks/PagesPanel.h"

#include "ui_PagesPanel.h"

#include "app/widgets/MessageBoxes.h"
#include "project/PageSetup.h"
#include "project/Project.h"
#include "ui/widgets/docks/PagesPanelHost.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace {

// Empty bytes, or data that does not load as PNG, give a null icon; both callers test for it
// before setting the icon.
QIcon thumbnailIcon(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return QIcon();
    QPixmap picture;
    if (!picture.loadFromData(bytes, "PNG")) return QIcon();
    return QIcon(picture);
}

} // namespace

PagesPanel::PagesPanel(PagesPanelHost& host, QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::PagesPanel>())
    , host(host)
{
    // setupUi also connects the on_listPages and on_btn slots by their names, so renaming a widget
    // or a slot cuts the connection without a build error. onPageMoveRequested does not follow
    // that pattern and is connected by hand below.
    ui->setupUi(this);
    ui->btnAddPage->setIcon(QIcon(QStringLiteral(":/res/icons/page-add-256.png")));
    ui->btnDuplicatePage->setIcon(QIcon(QStringLiteral(":/res/icons/page-duplicate-256.png")));
    ui->btnDeletePage->setIcon(QIcon(QStringLiteral(":/res/icons/page-remove-256.png")));
    ui->btnPageSetup->setIcon(QIcon(QStringLiteral(":/res/icons/page-settings-256.png")));
    QListWidget* list = ui->listPages;
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setDropIndicatorShown(true);
    connect(ui->listPages, &PageListWidget::pageMoveRequested, this, &PagesPanel::onPageMoveRequested);
    // The host must be able to answer pagesProject() by the time the panel is made.
    refreshPages();
}

PagesPanel::~PagesPanel() = default;

void PagesPanel::refreshPages()
{
    // Refilling the list and setting its row can emit currentRowChanged; without this flag a
    // refresh could send the host to another page.
    updating = true;
    QListWidget* list = ui->listPages;
    list->clear();
    const Project* project = host.pagesProject();
    const int pages = project ? project->PageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        auto* item = new QListWidgetItem(pageItemText(i), list);
        const QIcon icon = thumbnailIcon(project->PageThumbnail(i));
        if (!icon.isNull()) item->setIcon(icon);
    }
    const int current = project ? project->CurrentPageIndex() : -1;
    const bool hasCurrent = current >= 0 && current < pages;
    if (hasCurrent) list->setCurrentRow(current);
    ui->btnDeletePage->setEnabled(pages > 1);
    updating = false;
    if (hasCurrent) {
        // The scroll waits for the next turn of the event loop. The list may hold fewer rows by
        // then, hence the count check; the QPointer covers a deleted list, and passing this as
        // context drops the call if the panel goes first.
        QPointer<QListWidget> guarded(list);
        QTimer::singleShot(0, this, [guarded, current] {
            if (guarded && current < guarded->count()) guarded->scrollToItem(guarded->item(current));
        });
    }
}

void PagesPanel::updateThumbnail(int page)
{
    const Project* project = host.pagesProject();
    // The limit is the number of rows, because the list can lag behind the project until
    // refreshPages runs.
    if (!project || page < 0 || page >= ui->listPages->count()) return;
    const QIcon icon = thumbnailIcon(project->PageThumbnail(page));
    if (!icon.isNull()) ui->listPages->item(page)->setIcon(icon);
}

QString PagesPanel::pageItemText(int page) const
{
    const Project* project = host.pagesProject();
    if (!project) return QString();
    QString text = project->PageName(page);
    if (page != 0 && !project->PageHasOwnSetup(page)) return text;
    const PageSetup setup = project->GetPageSetup(page);
    QString sizes[3];
    QString unit;
    const float values[3] = { setup.width, setup.height, setup.thickness };
    if (setup.units == 1) {
        for (int i = 0; i < 3; ++i)
            sizes[i] = QString::number(double(values[i]), 'f', 2);
        //: Millimeters abbreviation with leading space
        unit = tr(" mm");
    } else {
        // The set-up holds millimetres whatever its units say: 300 becomes 11.811 in.
        for (int i = 0; i < 3; ++i)
            sizes[i] = QString::number(double(values[i]) * 0.03937008, 'f', 3);
        //: Inches abbreviation with leading space
        unit = tr(" in");
    }
    // This arg() fills all markers in one pass, so the unit can stand three times as %4.
    text += QStringLiteral("\n     Workpiece: (X)=%1%4, (Y)=%2%4, (Z)=%3%4")
                .arg(sizes[0], sizes[1], sizes[2], unit);
    QString origin;
    switch (setup.origin) {
    case 0:
        origin = tr("Front Left");
        break;
    case 1:
        origin = tr("Front Right");
        break;
    case 2:
        origin = tr("Center");
        break;
    case 3:
        origin = tr("Rear Left");
        break;
    case 4:
        origin = tr("Rear Right");
        break;
    default:
        origin = QString::number(setup.origin);
        break;
    }
    text += QStringLiteral("\n     Origin: %1, Z-Zero: %2")
                .arg(origin, setup.zZero == 1 ? tr("Bottom") : tr("Top"));
    if (!setup.device.isEmpty()) text += QStringLiteral(", Device: %1").arg(setup.device);
    return text;
}

void PagesPanel::on_listPages_currentRowChanged(int row)
{
    const Project* project = host.pagesProject();
    // Row -1 means no current row. The current page's own row is ignored too, so a selection that
    // merely follows the project does not call the host again.
    if (updating || !project || row < 0 || row == project->CurrentPageIndex()) return;
    host.changeToPage(row);
}

void PagesPanel::on_listPages_itemDoubleClicked(QListWidgetItem* item)
{
    if (updating || !item) return;
    const int row = ui->listPages->row(item);
    if (row >= 0) host.renamePage(row);
}

void PagesPanel::on_listPages_customContextMenuRequested(const QPoint& point)
{
    const Project* project = host.pagesProject();
    if (!project) return;
    const QListWidgetItem* under = ui->listPages->itemAt(point);
    // Over the empty part of the list row stays -1, which leaves Insert Page as the one command
    // enabled.
    const int row = under ? ui->listPages->row(under) : -1;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pagesPanelMenu"));
    QAction* insert = menu.addAction(tr("Insert Page"));
    QAction* duplicate = menu.addAction(tr("Duplicate Page"));
    QAction* rename = menu.addAction(tr("Rename Page..."));
    QAction* settings = menu.addAction(tr("Page Settings..."));
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("Delete Page"));
    for (QAction* onRow : { duplicate, rename, settings })
        onRow->setEnabled(row >= 0);
    remove->setEnabled(row >= 0 && project->PageCount() >= 2);
    QAction* chosen = menu.exec(ui->listPages->viewport()->mapToGlobal(point));
    if (chosen == insert)
        host.insertPageAfterCurrent();
    else if (chosen == duplicate)
        host.duplicatePage(row);
    else if (chosen == rename)
        host.renamePage(row);
    else if (chosen == settings)
        host.editPageSetup();
    else if (chosen == remove && askDeletePage())
        host.removePage(row);
}

void PagesPanel::on_btnAddPage_clicked()
{
    if (host.pagesProject()) host.appendPage();
}

void PagesPanel::on_btnDuplicatePage_clicked()
{
    const Project* project = host.pagesProject();
    if (!project) return;
    int page = ui->listPages->currentRow();
    // With no row current in the list, the project's own current page is duplicated.
    if (page < 0) page = project->CurrentPageIndex();
    if (page >= 0) host.duplicatePage(page);
}

void PagesPanel::on_btnDeletePage_clicked()
{
    const Project* project = host.pagesProject();
    const int row = ui->listPages->currentRow();
    if (!project || project->PageCount() < 2 || row < 0) return;
    if (askDeletePage()) host.removePage(row);
}

void PagesPanel::on_btnPageSetup_clicked()
{
    host.editPageSetup();
}

void PagesPanel::onPageMoveRequested(int from, int to)
{
    const Project* project = host.pagesProject();
    if (updating || !project || from == to) return;
    const int pages = project->PageCount();
    // Here to is the index the page has after the move: dropping row 0 below row 2 gives 3 in
    // PageListWidget, lowered to 2 because the source row lies above, so movePage(0, 2) follows.
    if (from < 0 || from >= pages || to < 0 || to >= pages) return;
    host.movePage(from, to);
}

// The delete button and the context menu both ask through here before calling host.removePage.
bool PagesPanel::askDeletePage()
{
    return ShowWarning(tr("Delete Page"),
        tr("Are you sure you want to delete this page?\n(You can use Undo to recover it if needed)"), true,
        false, this);
}
