// The job road: the dispatcher's hooks reach the window through its host.

#include "mainwindow/machine/JobRoad.h"

#include "cnc/CutSetting.h"
#include "machine/JobDispatcher.h"
#include "machine/widgets/JobDispatchDialogs.h"
#include "mainwindow/JobHelpers.h"
#include "mainwindow/machine/MachineSession.h"

JobRoad::JobRoad(JobRoadHost& host, QWidget* dialogParent)
    : dispatcher(std::make_unique<JobDispatcher>())
    , dialogs(std::make_unique<JobDispatchDialogs>(*dispatcher, dialogParent))
{
    JobDispatcher& jobs = *dispatcher;
    jobs.commitEdits = [&host] { host.commitEdits(); };
    jobs.generatingChanged = [&host](bool on) { host.setLongOperation(on); };
    jobs.refreshVariableText = [&host] { host.refreshVariableText(); };
    jobs.autoSaveRunning = [&host] { return host.autoSaveRunning(); };
    jobs.stopAutoSave = [&host] { host.stopAutoSave(); };
    jobs.startAutoSave = [&host] { host.startAutoSave(); };
    jobs.gcodeViewVisible = [&host] { return host.gcodeViewVisible(); };
    jobs.gcodeViewReady = [&host] { host.showGCodeView(); };
    jobs.incrementSendName = [](const QByteArray& name) { return IncrementTrailingNumber(name); };
    jobs.applyToolOffset = [](Rect2& bounds, const CutSetting* operation) {
        MachineSession::AdjustBoundsForToolOffset(bounds, operation);
    };
    // The operations list saves the G-code of chosen operations and previews
    // through the same road, and shows the warnings each build leaves.
    jobs.refreshOperationWarnings = [&host] { host.refreshOperationWarnings(); };
}

JobRoad::~JobRoad() = default;
