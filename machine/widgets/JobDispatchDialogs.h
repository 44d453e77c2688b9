#pragma once

#include <QPointer>

#include <memory>
#include <vector>

class CutBuildDialogs;
class InputHold;
class JobDispatcher;
class QProgressDialog;
class QWidget;

// The job road's face in the program: message boxes, the file chooser, the
// save's progress dialog, the window's global progress dialog and the
// build's progress dialog, all over the parent window. Installs itself into
// the dispatcher's hooks; it must outlive the dispatcher's runs.
class JobDispatchDialogs
{
public:
    JobDispatchDialogs(JobDispatcher& jobs, QWidget* parent);
    ~JobDispatchDialogs();
    JobDispatchDialogs(const JobDispatchDialogs&) = delete;
    JobDispatchDialogs& operator=(const JobDispatchDialogs&) = delete;

    QProgressDialog* SaveProgress() const;

private:
    QPointer<QWidget> parent;
    std::unique_ptr<CutBuildDialogs> buildDialogs;
    QPointer<QProgressDialog> saveProgress;
    std::vector<std::unique_ptr<InputHold>> holds;
};
