#include "app/widgets/ProgressDialog.h"

#include "core/AppContext.h"

#include <QPointer>
#include <QProgressDialog>

namespace {

QPointer<QProgressDialog> openDialog;
int openMaximum = 0;

} // namespace

void ShowProgressDialog(int maximum, const QString& label)
{
    // A caller that did not close its dialog would leave it on screen, modal,
    // for as long as the main window lives.
    CloseProgressDialog();
    auto* dialog = new QProgressDialog(MainWindowWidget);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setMinimum(0);
    dialog->setMinimumWidth(300);
    dialog->setMaximum(maximum);
    dialog->setMinimumDuration(100);
    dialog->setModal(true);
    dialog->setValue(0);
    dialog->setCancelButton(nullptr);
    openDialog = dialog;
    openMaximum = maximum;
    dialog->setLabelText(label);
}

void SetProgressDialogLabel(const QString& label)
{
    if (openDialog) openDialog->setLabelText(label);
}

void SetProgressDialogValue(int value)
{
    if (openDialog) openDialog->setValue(value);
}

void CloseProgressDialog()
{
    if (!openDialog) return;
    openDialog->setValue(openMaximum);
    openDialog->deleteLater();
    openDialog = nullptr;
}

QProgressDialog* CurrentProgressDialog()
{
    return openDialog;
}
