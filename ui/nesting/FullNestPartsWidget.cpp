/*
 * Shows the rows of a nesting job as an editable table and writes each edit straight back to the
 * job, which it does not own. m_rowMap links the two: it gives the job entry of every table row,
 * or -1 for a section heading, and holds until the next rebuild. The cell widgets report to the
 * change handlers, which apply the value to all target rows, update the other widgets with their
 * signals blocked, and emit changed() once. A change of role moves rows between sections and
 * therefore needs a full rebuild.
 */
#include "ui/nesting/FullNestPartsWidget.h"

#include "ui_FullNestPartsWidget.h"

#include "app/Core_Theme.h"
#include "app/ThemeColorRole.h"
#include "core/AppContext.h"
#include "nesting/FullNestJob.h"
#include "shapes/Shape.h"
#include "ui/nesting/FullNestOptionsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

enum Column
{
    NumberColumn,
    ShapeColumn,
    CountColumn,
    LockedColumn,
    RotationColumn,
    ColumnCount
};

void SelectRotation(QComboBox* box, double step)
{
    const int index = box->findData(step);
    // Index 0 is "Global", so an override that matches none of the offered steps is shown as that.
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

FullNestPartsWidget::FullNestPartsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FullNestPartsWidget>())
{
    ui->setupUi(this);
    ui->tblParts->setColumnCount(ColumnCount);
    ui->tblParts->setHorizontalHeaderLabels(
        { tr("#"), tr("Shape"), tr("Count"), tr("Locked"), tr("Rotation") });
    ui->tblParts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->tblParts->horizontalHeader()->setStretchLastSection(true);
    connect(ui->pbSetContainers, &QPushButton::clicked, this, [this] { setSelectedAs(true); });
    connect(ui->pbSetParts, &QPushButton::clicked, this, [this] { setSelectedAs(false); });
    connect(ui->tblParts, &QTableWidget::itemSelectionChanged, this, &FullNestPartsWidget::previewSelection);
}

FullNestPartsWidget::~FullNestPartsWidget() = default;

QTableWidget* FullNestPartsWidget::table() const
{
    return ui->tblParts;
}

FullNestPreviewWidget* FullNestPartsWidget::preview() const
{
    return ui->canPreview;
}

void FullNestPartsWidget::setJob(FullNestJob* job)
{
    m_job = job;
    // Cleared before rebuild(), which would otherwise carry the old job's entry numbers over and
    // select unrelated rows of the new one. A null job leaves the table and the preview empty.
    ui->tblParts->clearSelection();
    rebuild();
}

void FullNestPartsWidget::rebuild()
{
    // Remembers job entries rather than table rows, since a table row can show another entry after
    // the rebuild. This must happen while m_rowMap is still the old one.
    QSet<int> selected;
    for (const int row : selectedEntryRows())
        selected.insert(m_rowMap[row]);

    m_rowMap.clear();
    if (m_job) {
        // Each section begins with -1 for its heading, even when no rows follow. Entries with a
        // parent or a container link get no row of their own. With the entries part, container,
        // part, the map becomes -1, 0, 2, -1, 1.
        for (const int role : { int(FullNestJob::Part), int(FullNestJob::Container) }) {
            m_rowMap.append(-1);
            for (int e = 0; e < m_job->rows.size(); ++e) {
                const FullNestJob::Row& r = m_job->rows[e];
                if (r.role == role && r.parent < 0 && r.containerLink < 0) m_rowMap.append(e);
            }
        }
    }

    {
        // Without the block, every row reselected below would redraw the preview; it is drawn once
        // at the end instead.
        const QSignalBlocker block(ui->tblParts);
        ui->tblParts->clearSpans();
        // Going through zero rows removes the old cell widgets, whose connections hold row numbers
        // from the previous map.
        ui->tblParts->setRowCount(0);
        ui->tblParts->setRowCount(int(m_rowMap.size()));
        int heading = 0, number = 0;
        for (int row = 0; row < m_rowMap.size(); ++row) {
            if (m_rowMap[row] < 0) {
                auto* item = new QTableWidgetItem(heading++ == 0 ? tr("Parts") : tr("Containers"));
                // Without the selectable flag a heading cannot be picked along with the rows.
                item->setFlags(Qt::ItemIsEnabled);
                ui->tblParts->setItem(row, 0, item);
                ui->tblParts->setSpan(row, 0, 1, ColumnCount);
                // Numbering starts again at 1 in each section.
                number = 0;
                continue;
            }
            fillRow(row, ++number);
            // Select without Clear adds each row to those already restored, and the Rows flag
            // extends column 0 to the whole row, which selectedRows() requires.
            if (selected.contains(m_rowMap[row]))
                ui->tblParts->selectionModel()->select(ui->tblParts->model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    previewSelection();
}

void FullNestPartsWidget::fillRow(int row, int number)
{
    // Makes the change handlers return at once while the widgets of this row are being set up.
    m_filling = true;
    const FullNestJob::Row& e = m_job->rows[m_rowMap[row]];
    const bool container = e.role == FullNestJob::Container;
    const auto cell = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return item;
    };
    ui->tblParts->setItem(row, NumberColumn, cell(QString::number(number)));
    ui->tblParts->setItem(row, ShapeColumn, cell(e.shape ? e.shape->TypeName() : QString()));

    auto* count = new QSpinBox;
    // A container may have 0, the minimum, which the spin box displays as "Auto". A part starts at
    // 1.
    count->setRange(container ? 0 : 1, 999);
    count->setValue(e.count);
    if (container) {
        count->setSpecialValueText(tr("Auto"));
        count->setToolTip(tr(
            "How many copies of this container may be used. Auto follows the single / multi-page option."));
    } else {
        count->setToolTip(tr("How many of this part to nest. For a locked part, how many pages it appears "
                             "on, from the first."));
    }
    // Connected after the value is set, so filling the box never writes to the job. The captured
    // table row stays valid because a rebuild replaces the widget.
    connect(count, &QSpinBox::valueChanged, this, [this, row](int value) { onCountChanged(row, value); });
    ui->tblParts->setCellWidget(row, CountColumn, count);

    auto* lock = new QCheckBox;
    // Containers cannot be locked, so their box is shown unchecked and disabled whatever the entry
    // holds.
    lock->setChecked(!container && e.locked);
    lock->setEnabled(!container);
    lock->setToolTip(tr("Keep this part where it is"));
    connect(lock, &QCheckBox::toggled, this, [this, row](bool on) { onLockToggled(row, on); });
    ui->tblParts->setCellWidget(row, LockedColumn, lock);

    auto* rotation = new QComboBox;
    // -1 stands for no override of the row's own and cannot clash with a real step, as those start
    // at 0.
    rotation->addItem(tr("Global"), -1.0);
    for (const double step : FullNestOptionsWidget::RotationSteps())
        rotation->addItem(FullNestOptionsWidget::RotationStepLabel(step), step);
    SelectRotation(rotation, e.rotationOverride);
    rotation->setEnabled(!container && !e.locked);
    connect(rotation, &QComboBox::currentIndexChanged, this,
        [this, row, rotation] { onRotationChanged(row, rotation->currentData().toDouble()); });
    ui->tblParts->setCellWidget(row, RotationColumn, rotation);

    updateRowStatus(row);
    m_filling = false;
}

QList<int> FullNestPartsWidget::selectedEntryRows() const
{
    QList<int> rows;
    if (!ui->tblParts->selectionModel()) return rows;
    // Returns table rows, not job entries; the check leaves out headings, which have no entry.
    for (const QModelIndex& index : ui->tblParts->selectionModel()->selectedRows(0))
        if (entryOfRow(index.row()) >= 0) rows.append(index.row());
    return rows;
}

QList<int> FullNestPartsWidget::targetRows(int row) const
{
    const QList<int> selected = selectedEntryRows();
    // With rows 1, 2 and 4 selected, an edit in row 2 reaches all three, while an edit in row 3
    // changes row 3 alone. FullNestPartsTable keeps the selection when focus enters a cell widget,
    // which makes the first case possible.
    return selected.contains(row) ? selected : QList<int> { row };
}

void FullNestPartsWidget::onCountChanged(int row, int value)
{
    if (m_filling || !m_job || entryOfRow(row) < 0) return;
    const int role = m_job->rows[entryOfRow(row)].role;
    for (const int r : targetRows(row)) {
        FullNestJob::Row& e = m_job->rows[entryOfRow(r)];
        // Counts stay within the edited row's role, because 0 means "Auto" for a container but
        // lies below the minimum of a part.
        if (e.role != role) continue;
        e.count = value;
        if (auto* box = qobject_cast<QSpinBox*>(ui->tblParts->cellWidget(r, CountColumn))) {
            // Stops the copied value from calling this handler again for every other row.
            const QSignalBlocker block(box);
            box->setValue(value);
        }
    }
    emit changed();
}

void FullNestPartsWidget::onLockToggled(int row, bool locked)
{
    if (m_filling || !m_job || entryOfRow(row) < 0) return;
    for (const int r : targetRows(row)) {
        FullNestJob::Row& e = m_job->rows[entryOfRow(r)];
        if (e.role != FullNestJob::Part) continue;
        e.locked = locked;
        if (auto* box = qobject_cast<QCheckBox*>(ui->tblParts->cellWidget(r, LockedColumn))) {
            const QSignalBlocker block(box);
            box->setChecked(locked);
        }
        // A locked part stays where it is, so its rotation choice is switched off.
        if (QWidget* rotation = ui->tblParts->cellWidget(r, RotationColumn)) rotation->setEnabled(!locked);
        // Locked parts are exempt from the size warning, so the toggle can add or remove it.
        updateRowStatus(r);
    }
    // The preview draws locked parts as a kind of their own, so it has to be redrawn.
    previewSelection();
    emit changed();
}

void FullNestPartsWidget::onRotationChanged(int row, double step)
{
    if (m_filling || !m_job || entryOfRow(row) < 0) return;
    for (const int r : targetRows(row)) {
        FullNestJob::Row& e = m_job->rows[entryOfRow(r)];
        // Locked parts in the selection keep their override, matching their disabled boxes.
        if (e.role != FullNestJob::Part || e.locked) continue;
        e.rotationOverride = step;
        if (auto* box = qobject_cast<QComboBox*>(ui->tblParts->cellWidget(r, RotationColumn))) {
            const QSignalBlocker block(box);
            SelectRotation(box, step);
        }
        // Whether a part fits depends on the rotations allowed to it, so the warning is worked out
        // again.
        updateRowStatus(r);
    }
    emit changed();
}

void FullNestPartsWidget::setSelectedAs(bool container)
{
    if (!m_job) return;
    for (const int row : selectedEntryRows())
        m_job->SetRowRole(entryOfRow(row), container ? FullNestJob::Container : FullNestJob::Part);
    // The rows were only given new roles so far; rebuilding moves them to the other section and
    // keeps them selected through their entry numbers.
    rebuild();
    emit changed();
}

void FullNestPartsWidget::updateRowStatus(int row)
{
    const int entry = entryOfRow(row);
    if (!m_job || entry < 0) return;
    const FullNestJob::Row& e = m_job->rows[entry];
    // Only unlocked parts can be marked: a locked one is not placed anew, and a container does not
    // have to fit into another.
    const bool tooLarge = e.role == FullNestJob::Part && !e.locked && !m_job->FitsSomeContainer(entry);
    for (const int column : { int(NumberColumn), int(ShapeColumn) }) {
        QTableWidgetItem* item = ui->tblParts->item(row, column);
        if (!item) continue;
        if (tooLarge) {
            // The fixed colours serve when no theme is loaded.
            item->setBackground(theApp.theme ? theApp.theme->color(WarningFill) : QColor(255, 230, 180));
            item->setForeground(theApp.theme ? theApp.theme->color(WarningLine) : QColor(160, 80, 0));
            item->setToolTip(tr("Larger than every container at its allowed rotations. It won't be placed."));
        } else {
            // An invalid QVariant removes the colour, so the cell returns to the table's normal
            // look once the part fits again.
            item->setData(Qt::BackgroundRole, QVariant());
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
        }
    }
}

void FullNestPartsWidget::previewSelection()
{
    // Cleared before the job is checked, so that losing the job also empties the preview.
    ui->canPreview->clear();
    if (!m_job) return;
    const double scale = m_job->MakeEngineOptions().scale;
    for (const int row : selectedEntryRows()) {
        const int entry = entryOfRow(row);
        const FullNestJob::Row& e = m_job->rows[entry];
        // The container role is tested first, so a container whose entry is marked locked is still
        // drawn as a container.
        const int kind = e.role == FullNestJob::Container ? FullNestPreviewWidget::ContainerKind
            : e.locked                                    ? FullNestPreviewWidget::LockedKind
                                                          : FullNestPreviewWidget::PartKind;
        ui->canPreview->addPaths(m_job->RowOutline(entry), kind, scale, QPointF());
    }
}
