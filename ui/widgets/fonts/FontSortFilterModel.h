#pragma once

#include <QSortFilterProxyModel>

// The font manager's view of the font model: the rows of one category whose
// name contains the filter text, in any case.
class FontSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FontSortFilterModel(QObject* parent = nullptr);

    int category() const { return m_category; }
    QString filterText() const { return m_filterText; }
    void setCategory(int category);
    void setFilterText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_category = 4;
    QString m_filterText;
};
