/*
 * Shows the shared font model through a filtering proxy and changes favourite and active flags in
 * it. The sidebar and the search field only narrow the proxy, while the delegate's toggle signals
 * reach toggle, which maps the row to the source model, flips the flag and then brings selection
 * and sidebar counts up to date. Toggling does not write the preferences; that happens when the
 * dialog finishes. A fontModelModified signal from the model makes the sidebar take all its counts
 * anew.
 */
#include "ui/widgets/fonts/FontManagerDialog.h"

#include "ui_FontManagerDialog.h"

#include "app/UiStyle.h"
#include "shapes/text/KXFont.h"
#include "ui/widgets/fonts/FontSortFilterModel.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"
#include "ui/widgets/fonts/FontStyledItemDelegate.h"

#include <QItemSelectionModel>
#include <QListView>

#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

FontManagerDialog::FontManagerDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FontManagerDialog>())
{
    ui->setupUi(this);
    model = FontStandardItemModel::shared();

    ui->sidebarlist->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("FontManagerCategory")));
    ui->mainlist->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("FontManagerItem")));

    proxy = new FontSortFilterModel(this);
    proxy->setSourceModel(model);
    // Turns off the dynamic sorting and filtering the proxy's constructor switches on; toggle asks
    // for a new filter pass itself where the category needs one. Sorting by column -1 keeps the
    // order of the source model.
    proxy->setDynamicSortFilter(false);
    proxy->sort(-1, Qt::AscendingOrder);
    ui->mainlist->setModel(proxy);

    auto* delegate = new FontStyledItemDelegate(ui->mainlist);
    ui->mainlist->setItemDelegate(delegate);
    connect(delegate, &FontStyledItemDelegate::favoriteToggled, this, &FontManagerDialog::on_favoriteToggled);
    connect(delegate, &FontStyledItemDelegate::activeToggled, this, &FontManagerDialog::on_activeToggled);
    if (model)
        connect(
            model, &FontStandardItemModel::fontModelModified, this, &FontManagerDialog::on_fontModelModified);

    ui->mainlist->setUniformItemSizes(false);
    ui->mainlist->setLayoutMode(QListView::SinglePass);

    populateSidebar();
    proxy->setCategory(FontStandardItemModel::Active);
    ui->sidebarlist->setCurrentRow(3);
    // The labels are created with a count of 0; this first call fills in the real numbers.
    on_fontModelModified();
}

FontManagerDialog::~FontManagerDialog() = default;

const QMap<int, QString>& FontManagerDialog::categoryNames()
{
    static const QMap<int, QString> names {
        { FontStandardItemModel::AllFonts, QStringLiteral("All") },
        { FontStandardItemModel::Favorites, QStringLiteral("Favorites") },
        { FontStandardItemModel::Recent, QStringLiteral("Recent") },
        { FontStandardItemModel::Active, QStringLiteral("Active") },
        { FontStandardItemModel::Inactive, QStringLiteral("Inactive") },
        { FontStandardItemModel::ShxFonts, QStringLiteral("SHX") },
        { FontStandardItemModel::SystemFonts, QStringLiteral("True Type") },
    };
    return names;
}

void FontManagerDialog::populateSidebar()
{
    QListWidget* list = ui->sidebarlist;
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionRectVisible(false);
    // Without SHX fonts the True Type list would equal the full one, so both kind categories are
    // left out. They come last in the order, so Active stays at row 3 either way.
    const bool anyShx = model && model->categoryCounts().value(FontStandardItemModel::ShxFonts) > 0;
    for (int code : FontStandardItemModel::categories()) {
        if (!anyShx
            && (code == FontStandardItemModel::ShxFonts || code == FontStandardItemModel::SystemFonts))
            continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1 (0)").arg(categoryNames().value(code)));
        item->setData(CategoryRole, code);
        list->addItem(item);
    }
    list->setCurrentRow(3);
    // Connected only after the first row is chosen, so that choice does not reach the slot; the
    // constructor sets the category directly.
    connect(list, &QListWidget::currentItemChanged, this, &FontManagerDialog::on_sidebarSelectionChanged);
}

void FontManagerDialog::on_leSearch_textChanged(const QString& text)
{
    proxy->setFilterText(text);
}

void FontManagerDialog::on_sbFontScale_valueChanged(int newValue)
{
    if (auto* delegate = qobject_cast<FontStyledItemDelegate*>(ui->mainlist->itemDelegate())) {
        // The value is a percentage added to the normal scale, clamped to 10 to 100: 50 gives 1.5,
        // 5 gives 1.1 and 200 gives 2.0.
        delegate->scale = 1.0 + std::min(std::max(newValue / 100.0, 0.1), 1.0);
        ui->mainlist->viewport()->update();
    }
}

void FontManagerDialog::on_FontManagerDialog_finished(int result)
{
    Q_UNUSED(result); // Cancel keeps the changes as well: they were made on the shared model
    if (model) model->storeFontLists();
}

void FontManagerDialog::on_favoriteToggled(const QModelIndex& index)
{
    toggle(index, KXFont::Favorite);
}

void FontManagerDialog::on_activeToggled(const QModelIndex& index)
{
    // Active means that Hidden is not set, so switching a font active or inactive is a flip of
    // Hidden.
    toggle(index, KXFont::Hidden);
}

void FontManagerDialog::toggle(const QModelIndex& index, int flag)
{
    if (!index.isValid() || !model) return;
    const QModelIndex source = proxy->mapToSource(index);
    if (!source.isValid()) return;
    const int flags = source.data(FontStandardItemModel::FlagsRole).toInt();
    const bool favourite = flags & KXFont::Favorite;
    const bool inactive = flags & KXFont::Hidden;
    // Favourites stay active: an inactive font is no favourite, and a favourite not deactivated.
    if (flag == KXFont::Favorite && !favourite && inactive) return;
    if (flag == KXFont::Hidden && favourite && !inactive) return;

    const int category = proxy->category();
    // Only a flag the shown category tests can move the row out of the list. In the other
    // categories the row stays, so no new filter pass is needed.
    const bool refilter = flag == KXFont::Favorite
        ? category == FontStandardItemModel::Favorites
        : category == FontStandardItemModel::Active || category == FontStandardItemModel::Inactive;
    // Read before the flag changes, because the index may no longer be valid after refiltering.
    const int row = index.row();
    if (refilter) {
        model->toggleFlag(source, flag);
        reselectRowWhenSettled(row);
        proxy->invalidate();
    } else {
        {
            // With the proxy's signals blocked the list view hears nothing of the change, so the
            // repaint below is requested by hand.
            const QSignalBlocker blocker(proxy);
            model->toggleFlag(source, flag);
        }
        ui->mainlist->viewport()->update();
        selectFontIndex(proxy->index(row, 0));
    }
    if (flag == KXFont::Favorite) {
        adjustCategoryCount(FontStandardItemModel::Favorites, favourite ? -1 : 1);
    } else {
        // toggleFlag does not emit fontModelModified, so the counts are adjusted here from the
        // flags read before the flip. Deactivating gives toInactive = 1: Active loses one and
        // Inactive gains one.
        const int toInactive = inactive ? -1 : 1;
        adjustCategoryCount(FontStandardItemModel::Active, -toInactive);
        adjustCategoryCount(FontStandardItemModel::Inactive, toInactive);
    }
}

void FontManagerDialog::reselectRowWhenSettled(int row)
{
    // Whichever comes first selects; the rest die with the context object.
    auto* context = new QObject(this);
    const auto select = [this, context, row] {
        QObject::disconnect(proxy, nullptr, context, nullptr);
        context->deleteLater();
        // The next font moves up into the freed row. When the last of ten rows goes, row 9 is
        // clamped to 8, the new last one; an empty list selects nothing.
        if (proxy->rowCount() > 0) selectFontIndex(proxy->index(std::min(row, proxy->rowCount() - 1), 0));
    };
    connect(proxy, &QAbstractItemModel::layoutChanged, context, select);
    connect(proxy, &QAbstractItemModel::rowsInserted, context, select);
    connect(proxy, &QAbstractItemModel::rowsRemoved, context, select);
    QTimer::singleShot(200, context, select);
}

void FontManagerDialog::selectFontIndex(const QModelIndex& index)
{
    if (!index.isValid()) return;
    ui->mainlist->setCurrentIndex(index);
    ui->mainlist->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ui->mainlist->setFocus();
    ui->mainlist->scrollTo(index);
}

void FontManagerDialog::on_fontModelModified()
{
    ui->mainlist->viewport()->update();
    QListWidget* list = ui->sidebarlist;
    list->setUpdatesEnabled(false);
    // Blocked so that relabelling the items sends no change signals from the list; updates are off
    // meanwhile, so the sidebar does not repaint item by item.
    const QSignalBlocker blocker(list);
    const QMap<int, int> counts = model ? model->categoryCounts() : QMap<int, int>();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const int code = item->data(CategoryRole).toInt();
        const int n = counts.value(code, 0);
        item->setData(CountRole, n);
        item->setText(QStringLiteral("%1 (%2)").arg(categoryNames().value(code)).arg(n));
    }
    list->setUpdatesEnabled(true);
}

void FontManagerDialog::adjustCategoryCount(int category, int delta)
{
    QListWidget* list = ui->sidebarlist;
    list->setUpdatesEnabled(false);
    const QSignalBlocker blocker(list);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->data(CategoryRole).toInt() != category) continue;
        // The count is kept in its own role, so it need not be parsed back from the label; it is
        // not allowed to drop below 0.
        const int n = std::max(item->data(CountRole).toInt() + delta, 0);
        item->setData(CountRole, n);
        item->setText(QStringLiteral("%1 (%2)").arg(categoryNames().value(category)).arg(n));
        break;
    }
    list->setUpdatesEnabled(true);
}

void FontManagerDialog::on_sidebarSelectionChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(previous);
    if (!current) return;
    proxy->setCategory(current->data(CategoryRole).toInt());
    ui->mainlist->clearSelection();
}
