#pragma once

#include <memory>

class JobDispatchDialogs;
class JobDispatcher;
class QWidget;

// What the job road needs of the window: the design view's edits, the busy
// state, the variable-text dock, the auto-save timer, the control layout's
// G-code view and the operations list's warnings.
class JobRoadHost
{
public:
    virtual ~JobRoadHost() = default;

    // The design view's tool ends and a number being edited commits its value.
    virtual void commitEdits() = 0;
    virtual void setLongOperation(bool on) = 0;
    // The sequence may have advanced after the job.
    virtual void refreshVariableText() = 0;
    virtual bool autoSaveRunning() const = 0;
    virtual void stopAutoSave() = 0;
    virtual void startAutoSave() = 0;
    virtual bool gcodeViewVisible() const = 0;
    virtual void showGCodeView() = 0;
    virtual void refreshOperationWarnings() = 0;
};

// The job road: requests run through the dispatcher, which keeps the G-code
// buffer, the generating flag and the start-from-here state; the dialogs are
// its message boxes, file chooser and progress dialogs (over dialogParent)
// and go before it. The preview, the simulation view and the operations
// list install their parts of the road in the dispatcher's other hooks.
class JobRoad
{
public:
    JobRoad(JobRoadHost& host, QWidget* dialogParent);
    ~JobRoad();
    JobRoad(const JobRoad&) = delete;
    JobRoad& operator=(const JobRoad&) = delete;

    JobDispatcher& Dispatcher() const { return *dispatcher; }

private:
    // The dialogs go first.
    std::unique_ptr<JobDispatcher> dispatcher;
    std::unique_ptr<JobDispatchDialogs> dialogs;
};
