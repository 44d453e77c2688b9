#pragma once

#include <QList>
#include <QString>

class CutSetting;
class Shape;
struct JobSink;

// What the operations list needs of the main window, which implements it:
// the shape selection, the job runs, the design-view tool modes and the tab
// wizard. A host without one of these services (a test's window, a build
// without the design-view tool) says so through the availability questions,
// and the list keeps their buttons disabled.
class OperationsViewHost
{
public:
    virtual ~OperationsViewHost() = default;

    // The shapes selected in the design view; may be empty.
    virtual QList<Shape*> selectedShapes() const = 0;

    // Whether the window can run a job for the list (3 save, 4 preview).
    virtual bool jobRequestAvailable(int mode) const = 0;
    virtual void requestJobRun(int mode) = 0;

    // Whether the design view has the tool of a mode (37 toolpath viewer,
    // 28 troubleshooter); switching to a mode may give the view the focus.
    virtual bool toolModeAvailable(int mode) const = 0;
    virtual void switchToolMode(int mode, bool focusView) = 0;

    // The tab wizard for the current selection, as a modeless tool dialog.
    virtual bool tabWizardAvailable() const = 0;
    virtual void openTabWizard() = 0;

    // Runs the job of the output-enabled operations into the sink (the job
    // road's sink mode); true when it delivered. The operations export
    // writes its files through it.
    virtual bool runJobToSink(JobSink&) { return false; }
    // Saves a copy of the operation as a new entry of the n-th open
    // operations library (the library dock's order).
    virtual void saveOperationToLibrary(CutSetting*, int) { }
    // A short message in the window's status bar (what an export wrote).
    virtual void showStatusMessage(const QString&) { }
};
