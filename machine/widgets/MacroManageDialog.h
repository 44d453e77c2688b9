#pragma once

#include "app/UserDeviceDef.h"

#include <QDialog>
#include <QKeySequence>
#include <QList>

#include <memory>

class QListWidgetItem;

namespace Ui {
class MacroManageDialog;
}

// The macro list of a device on a working copy: add, edit, delete and
// reorder (also by dragging). The device's list changes only through
// writeMacros after the dialog was accepted.
class MacroManageDialog : public QDialog
{
    Q_OBJECT
public:
    MacroManageDialog(const QList<DeviceMacro>& macros, QWidget* parent = nullptr);
    ~MacroManageDialog() override;

    // The rows, in row order, replace the list.
    void writeMacros(QList<DeviceMacro>& macros) const;
    DeviceMacro macroAt(int row) const;
    int count() const;

    // Another row (not skipRow) or another binding of the application holds
    // the keys; name gets the holder.
    bool shortcutConflict(int skipRow, const QKeySequence& keys, QString& name) const;
    // Clears a shortcut held elsewhere, or one a bare key would fire, telling
    // the user.
    void checkShortcut(int skipRow, DeviceMacro& macro);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onAddClicked();
    void onEditClicked();
    void onDeleteClicked();
    void onUpClicked();
    void onDownClicked();
    void onCurrentRowChanged();
    void onItemDoubleClicked(QListWidgetItem* item);
    void onEditFinished(int result);
    void onAddFinished(int result);

private:
    void addItem(const DeviceMacro& macro);
    void setItem(QListWidgetItem* item, const DeviceMacro& macro);
    void swapRows(int a, int b);

    std::unique_ptr<Ui::MacroManageDialog> ui;
};
