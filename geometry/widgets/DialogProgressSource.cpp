#include "geometry/widgets/DialogProgressSource.h"

#include <QCoreApplication>
#include <QProgressDialog>

DialogProgressSource::DialogProgressSource(QWidget* parentWidget)
    : parent(parentWidget)
{
}

std::unique_ptr<ProgressTask> DialogProgressSource::Begin(
    const QString& label, int maximum, int minimumDuration, bool cancellable)
{
    auto dialog = std::make_unique<QProgressDialog>(
        parent.data(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setLabelText(label);
    dialog->setRange(0, maximum);
    dialog->setMinimumWidth(300);
    dialog->setMinimumDuration(minimumDuration);
    dialog->setWindowModality(Qt::WindowModal);
    if (!cancellable) dialog->setCancelButton(nullptr);
    dialog->setValue(0);
    return std::make_unique<DialogProgressTask>(std::move(dialog), cancellable);
}

DialogProgressTask::DialogProgressTask(std::unique_ptr<QProgressDialog> dialog, bool cancellable)
    : form(std::move(dialog))
    , cancellable(cancellable)
    , hold(form.get())
{
}

DialogProgressTask::~DialogProgressTask() = default;

void DialogProgressTask::SetValue(int value)
{
    form->setValue(value);
    QCoreApplication::processEvents();
}

bool DialogProgressTask::WasCanceled()
{
    QCoreApplication::processEvents();
    // Escape still closes a dialog without Cancel; that work cannot stop.
    return cancellable && form->wasCanceled();
}

void DialogProgressTask::SetMaximum(int maximum)
{
    form->setMaximum(maximum);
}
