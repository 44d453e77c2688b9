#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class FullNestJob;
class FullNestPreviewWidget;
class QTableWidget;

namespace Ui {
class FullNestPartsWidget;
}

// Page 2 of the nesting wizard (Advanced mode): the job's rows in a parts and a
// containers section, their roles, counts, locks and rotation overrides, an edit
// of a cell reaching every selected row, and the selected rows drawn beside.
class FullNestPartsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FullNestPartsWidget(QWidget* parent = nullptr);
    ~FullNestPartsWidget() override;

    // The wizard binds its job each time it shows the page.
    void setJob(FullNestJob* job);
    void rebuild();

    QTableWidget* table() const;
    FullNestPreviewWidget* preview() const;
    // The job row shown in a table row; -1 for a heading or outside the table.
    int entryOfRow(int row) const { return row >= 0 && row < m_rowMap.size() ? m_rowMap[row] : -1; }

signals:
    void changed();

public slots:
    void setSelectedAs(bool container);
    void previewSelection();

private:
    void fillRow(int row, int number);
    void updateRowStatus(int row);
    QList<int> selectedEntryRows() const;
    QList<int> targetRows(int row) const;
    void onCountChanged(int row, int value);
    void onLockToggled(int row, bool locked);
    void onRotationChanged(int row, double step);

    std::unique_ptr<Ui::FullNestPartsWidget> ui;
    FullNestJob* m_job = nullptr;
    QList<int> m_rowMap;
    bool m_filling = false;
};
