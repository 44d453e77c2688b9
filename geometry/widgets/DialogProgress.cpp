#include "geometry/widgets/DialogProgress.h"

#include <QCoreApplication>

DialogProgress::DialogProgress(QProgressDialog* d)
    : dialog(d)
    , hold(d)
{
}

QProgressDialog* DialogProgress::CreateNestingDialog(QWidget* parent)
{
    auto* dlg = new QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dlg->setLabelText(QCoreApplication::translate("CutBuilder", "Computing Inner/Outer shapes..."));
    dlg->setRange(0, 1000);
    dlg->setMinimumWidth(300);
    dlg->setMinimumDuration(300);
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setCancelButton(nullptr);
    dlg->setValue(0);
    return dlg;
}

void DialogProgress::SetValue(int value)
{
    if (dialog) dialog->setValue(value);
    QCoreApplication::processEvents();
}

bool DialogProgress::WasCanceled()
{
    QCoreApplication::processEvents();
    return dialog && dialog->wasCanceled();
}
