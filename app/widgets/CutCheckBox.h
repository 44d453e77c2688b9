#pragma once

#include <QCheckBox>

#include <functional>

class CutSetting;
class QTreeWidgetItem;

// The check box of an operation's row that switches its output on and off.
// The row item holds the operation's address in column 0 under Qt::UserRole.
// A user toggle in the output column (3) is handed to outputToggled, which
// the main window installs to push the undoable change; code that shows the
// operation's state in the box sets updating around the change so that
// nothing is pushed.
class CutCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    static constexpr int OutputColumn = 3;

    CutCheckBox(QTreeWidgetItem* item, int column, QWidget* parent = nullptr);

    // The operation of the row, or null.
    CutSetting* operation() const;

    bool updating = false;
    QTreeWidgetItem* item = nullptr; // not owned
    int column = 0;

    // Pushes the output-flag change of an operation (null: nothing happens).
    static std::function<void(CutSetting* operation, bool output)> outputToggled;

public slots:
    void checkStateChanged(Qt::CheckState state);
};
