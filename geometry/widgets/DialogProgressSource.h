#pragma once

#include "app/widgets/InputHold.h"
#include "geometry/ProgressSource.h"

#include <QPointer>

#include <memory>

class QProgressDialog;
class QWidget;

// The interactive form of a job's progress: each task is a modal progress
// dialog over the parent (300 pixels wide at least, no context help), with a
// Cancel button only when the task can be cancelled. The dialog goes when
// its task ends. From its start the task holds the user's input off the
// other windows, also before its dialog shows.
class DialogProgressSource : public ProgressSource
{
public:
    explicit DialogProgressSource(QWidget* parent);

    std::unique_ptr<ProgressTask> Begin(
        const QString& label, int maximum, int minimumDuration, bool cancellable) override;

private:
    QPointer<QWidget> parent;
};

class DialogProgressTask : public ProgressTask
{
public:
    DialogProgressTask(std::unique_ptr<QProgressDialog> dialog, bool cancellable);
    ~DialogProgressTask() override;

    void SetValue(int value) override;
    bool WasCanceled() override;
    void SetMaximum(int maximum) override;

    QProgressDialog* dialog() const { return form.get(); }

private:
    std::unique_ptr<QProgressDialog> form;
    bool cancellable = false;
    InputHold hold;
};
