#pragma once

#include "app/widgets/InputHold.h"
#include "geometry/ProgressReporter.h"

#include <QPointer>
#include <QProgressDialog>

class QWidget;

// Drives a modal progress dialog from inside long geometry work: every update
// also processes pending events so the dialog repaints and can be cancelled.
// For as long as it lives the user's input is held off the other windows.
class DialogProgress : public ProgressReporter
{
public:
    explicit DialogProgress(QProgressDialog* dialog);

    // The dialog of the inner and outer shape computation: range 0 to 1000,
    // shown after 300 ms, modal, with no cancel button. Owned by the caller.
    static QProgressDialog* CreateNestingDialog(QWidget* parent);

    void SetValue(int value) override;
    bool WasCanceled() override;

private:
    QPointer<QProgressDialog> dialog;
    InputHold hold;
};
