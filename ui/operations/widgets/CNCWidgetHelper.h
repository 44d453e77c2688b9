#pragma once

#include <QString>
#include <QWidget>

#include <map>

class QGridLayout;
class QLabel;

// The row registry of the operation form: every field of a grid is
// registered with its label, the indicator in its third column and the mask
// of the operation kinds that show it, so that one form serves every kind.
// Rows are never removed; they are shown, hidden, enabled or relabelled.
class CNCWidgetHelper : public QWidget
{
    Q_OBJECT

public:
    struct RowInfo
    {
        QWidget* widget = nullptr;
        QLabel* label = nullptr; // or the caption of a picture column
        QWidget* extra = nullptr;
        quint64 kinds = 0; // bit n: shown for operation kind n
    };

    // The editable kinds 0 to 18.
    static constexpr quint64 allKinds = 0x7FFFF;

    explicit CNCWidgetHelper(QWidget* parent = nullptr);
    ~CNCWidgetHelper() override;

    void addRow(int row, const QString& labelText, QWidget* field, QGridLayout* grid, quint64 kinds,
        const QString& tooltip = QString(), QWidget* extra = nullptr);
    void addPairRow(const QString& labelText, QWidget* first, QWidget* second, QGridLayout* grid,
        quint64 kinds, const QString& tooltip = QString(), QWidget* extra = nullptr);
    void addPictureColumn(const QString& caption, QLabel* picture, QGridLayout* grid, quint64 kinds);
    // Below the row whose field is anchor, moving the rows under it down;
    // appended when no row holds anchor.
    void insertRowAfter(QWidget* anchor, const QString& labelText, QWidget* field, QGridLayout* grid,
        quint64 kinds, const QString& tooltip = QString(), QWidget* extra = nullptr);
    void setRowEnabled(QWidget* widget, bool on);
    void setRowLabel(QWidget* widget, const QString& text);

    const RowInfo* rowInfo(QWidget* widget) const;
    bool rowShownFor(QWidget* widget, int kind) const;
    const std::map<QWidget*, RowInfo>& registeredRows() const { return rows; }

    // The index a new row takes at the end of a grid.
    static int appendRowIndex(const QGridLayout* grid);

    // The operation types the page serves, bit n for type n: every editable one.
    quint64 operationTypes = allKinds;

protected:
    std::map<QWidget*, RowInfo> rows;
};
