/*
 * Lays out labelled form rows in grids and keeps a record of each, so that a row can later be
 * handled through its field alone. The functions that add rows enter the field, its label, an
 * optional extra widget and a mask of operation kinds in the shared rows map. The enabling,
 * relabelling and lookup functions only search that map, so a field has to be added before they
 * have an effect on it.
 */
#include "ui/operations/widgets/CNCWidgetHelper.h"

#include "ui/operations/OperationEditorRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <vector>

CNCWidgetHelper::CNCWidgetHelper(QWidget* parent)
    : QWidget(parent)
{
}

CNCWidgetHelper::~CNCWidgetHelper() = default;

int CNCWidgetHelper::appendRowIndex(const QGridLayout* grid)
{
    // An empty grid still reports one row.
    return grid->count() > 1 ? grid->rowCount() : 0;
}

void CNCWidgetHelper::addRow(int row, const QString& labelText, QWidget* field, QGridLayout* grid,
    quint64 kinds, const QString& tooltip, QWidget* extra)
{
    auto* label = new QLabel(labelText, this);
    field->setToolTip(tooltip);
    // Read before the widgets go in, because adding the extra creates the third column. The
    // stretch is then set once, leaving the extra at its natural width.
    const bool hadTwoColumns = grid->columnCount() == 2;
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (extra) {
        grid->addWidget(extra, row, 2);
        if (hadTwoColumns) {
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            grid->setColumnStretch(2, 0);
        }
    }
    rows[field] = RowInfo { field, label, extra, kinds };
}

void CNCWidgetHelper::addPairRow(const QString& labelText, QWidget* first, QWidget* second, QGridLayout* grid,
    quint64 kinds, const QString& tooltip, QWidget* extra)
{
    const int row = appendRowIndex(grid);
    auto* label = new QLabel(labelText, this);
    first->setToolTip(tooltip);
    second->setToolTip(tooltip);
    auto* pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(first, 1);
    pair->addWidget(second, 1);
    const bool hadTwoColumns = grid->columnCount() == 2;
    grid->addWidget(label, row, 0);
    grid->addLayout(pair, row, 1);
    if (extra) {
        grid->addWidget(extra, row, 2);
        if (hadTwoColumns) {
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            grid->setColumnStretch(2, 0);
        }
    }
    rows[first] = RowInfo { first, label, extra, kinds };
    // Both fields share one label, but the extra belongs to the first. Disabling the second
    // therefore greys the label and leaves the extra alone.
    rows[second] = RowInfo { second, label, nullptr, kinds };
}

void CNCWidgetHelper::addPictureColumn(
    const QString& caption, QLabel* picture, QGridLayout* grid, quint64 kinds)
{
    const int column = grid->count() > 1 ? grid->columnCount() : 0;
    picture->setMaximumHeight(128);
    picture->setAlignment(Qt::AlignCenter);
    auto* captionLabel = new QLabel(caption, this);
    captionLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(picture, 0, column);
    grid->addWidget(captionLabel, 1, column);
    // The caption takes the label's place in the record, so setRowEnabled and setRowLabel work on
    // pictures too.
    rows[picture] = RowInfo { picture, captionLabel, nullptr, kinds };
}

void CNCWidgetHelper::insertRowAfter(QWidget* anchor, const QString& labelText, QWidget* field,
    QGridLayout* grid, quint64 kinds, const QString& tooltip, QWidget* extra)
{
    int anchorRow = -1;
    for (int r = 0; r < grid->rowCount() && anchorRow < 0; ++r) {
        const QLayoutItem* item = grid->itemAtPosition(r, 1);
        // Only a widget placed directly in column 1 can match. The fields of a pair sit in a
        // nested layout, so such an anchor is not found and the row goes to the end.
        if (item && item->widget() == anchor) anchorRow = r;
    }
    if (anchorRow < 0) {
        addRow(appendRowIndex(grid), labelText, field, grid, kinds, tooltip, extra);
        return;
    }
    struct Placed
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> below;
    // Runs backwards because takeAt shifts the indices of later items. Each item taken belongs to
    // this function until addItem returns it to the grid.
    for (int i = grid->count() - 1; i >= 0; --i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (row > anchorRow) below.push_back({ grid->takeAt(i), row, column, rowSpan, columnSpan });
    }
    // The lowest rows first, so that no item lands on one not yet moved.
    std::sort(below.begin(), below.end(), [](const Placed& a, const Placed& b) { return a.row > b.row; });
    // With the anchor in row 2, row 4 moves to 5 and then 3 to 4, which leaves row 3 free for the
    // new field.
    for (const Placed& p : below)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    addRow(anchorRow + 1, labelText, field, grid, kinds, tooltip, extra);
}

void CNCWidgetHelper::setRowEnabled(QWidget* widget, bool on)
{
    const auto found = rows.find(widget);
    if (found == rows.end()) return;
    const RowInfo& info = found->second;
    info.widget->setEnabled(on);
    if (info.label) info.label->setEnabled(on);
    if (info.extra) info.extra->setEnabled(on);
}

void CNCWidgetHelper::setRowLabel(QWidget* widget, const QString& text)
{
    const auto found = rows.find(widget);
    if (found != rows.end() && found->second.label) found->second.label->setText(text);
}

const CNCWidgetHelper::RowInfo* CNCWidgetHelper::rowInfo(QWidget* widget) const
{
    const auto found = rows.find(widget);
    return found == rows.end() ? nullptr : &found->second;
}

// A widget that was never added counts as not shown, whatever the kind.
bool CNCWidgetHelper::rowShownFor(QWidget* widget, int kind) const
{
    const RowInfo* info = rowInfo(widget);
    return info && (info->kinds & OperationEditorRules::KindBit(kind)) != 0;
}
