/*
 * Filters by two tests that must both pass, category and name; each setter ignores an unchanged
 * value and otherwise has the rows tested again.
 */
#include "ui/widgets/fonts/FontSortFilterModel.h"

#include "ui/widgets/fonts/FontStandardItemModel.h"

FontSortFilterModel::FontSortFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
}

void FontSortFilterModel::setCategory(int category)
{
    if (category == m_category) return;
    m_category = category;
    invalidateFilter();
}

void FontSortFilterModel::setFilterText(const QString& text)
{
    if (text == m_filterText) return;
    m_filterText = text;
    invalidateFilter();
}

bool FontSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel()) return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid()) return false;
    // An empty filter text accepts every name, otherwise a part of the name is enough: "ari" finds
    // Arial. The category is then judged from the flags alone.
    if (!m_filterText.isEmpty()
        && !index.data(Qt::DisplayRole).toString().contains(m_filterText, Qt::CaseInsensitive))
        return false;
    return FontStandardItemModel::inCategory(
        m_category, index.data(FontStandardItemModel::FlagsRole).toInt());
}
