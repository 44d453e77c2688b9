#pragma once

#include "app/UserDeviceDef.h"

#include <QDialog>
#include <QKeySequence>

#include <functional>
#include <memory>

namespace Ui {
class MacroEditDialog;
}

// Whether another binding holds the keys; name gets the holder.
using ShortcutConflictCheck = std::function<bool(const QKeySequence& keys, QString& name)>;

// Edits one macro: its label, its G-code and its shortcut. A shortcut that
// another binding holds, or that a bare key would fire, is refused at once.
class MacroEditDialog : public QDialog
{
    Q_OBJECT
public:
    MacroEditDialog(const DeviceMacro& macro, ShortcutConflictCheck check, QWidget* parent = nullptr);
    ~MacroEditDialog() override;

    // After acceptance: the fields into the macro.
    void macro(DeviceMacro& out) const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onTextEdited(const QString& text);
    void onClearShortcutClicked();
    void onShortcutEditingFinished();
    void onShortcutKeyChanged();

private:
    std::unique_ptr<Ui::MacroEditDialog> ui;
    ShortcutConflictCheck conflictCheck;
};
