// The job road of the window: requests go to the job dispatcher, whose hooks
// reach the design view, the auto-save timer and the control layout's
// G-code list.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "cnc/CutSetting.h"
#include "editor/widgets/EditWindow.h"
#include "machine/JobDispatcher.h"
#include "machine/widgets/JobDispatchDialogs.h"
#include "mainwindow/JobHelpers.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/docks/VariableTextWidget.h"

#include <QApplication>
#include <QMenu>

void MainWindow::SetupJobDispatch()
{
    gcodeList = std::make_unique<GCodeListPanel>(*ui->listOperations, *ui->operationsView, this);
    gcodeList->connectSelection = [this] { ConnectGCodeListSelection(); };
    gcodeList->execMenu = [this](QMenu* menu, const QPoint& globalPoint) {
        if (execContextMenu)
            execContextMenu(menu, globalPoint);
        else
            menu->exec(globalPoint);
    };
    jobRoad.dispatcher = std::make_unique<JobDispatcher>();
    jobRoad.dialogs = std::make_unique<JobDispatchDialogs>(*jobRoad.dispatcher, this);
    JobDispatcher& jobs = *jobRoad.dispatcher;
    jobs.commitEdits = [this] {
        EditWindow* view = ui->ewEdit;
        if (!view) return;
        view->CancelTool();
        // A number field being edited commits its value when it loses the focus.
        QWidget* focused = QApplication::focusWidget();
        view->setFocus();
        if (focused && focused != view) focused->setFocus();
    };
    jobs.generatingChanged = [this](bool on) { SetLongOperation(on); };
    // The sequence may have advanced after the job.
    jobs.refreshVariableText = [this] {
        if (m_variableTextDock) m_variableTextDock->refresh();
    };
    jobs.autoSaveRunning = [this] { return AutoSaveTimerRunning(); };
    jobs.stopAutoSave = [this] { StopAutoSaveTimer(); };
    jobs.startAutoSave = [this] { StartAutoSaveTimer(); };
    jobs.gcodeViewVisible = [this] { return ui->operationsView->isVisible(); };
    jobs.gcodeViewReady = [this] { ShowGCodeView(); };
    jobs.incrementSendName = [](const QByteArray& name) { return IncrementTrailingNumber(name); };
    jobs.applyToolOffset
        = [](Rect2& bounds, const CutSetting* operation) { AdjustBoundsForToolOffset(bounds, operation); };
    startCurrentJob = [this] { RequestJob(JOB_START, nullptr); };
    // The operations list saves the G-code of chosen operations and previews
    // through the same road, and shows the warnings each build leaves.
    requestJob = [this](int mode) { RequestJob(mode, nullptr); };
    jobs.refreshOperationWarnings = [this] {
        if (OperationsView* view = operationsView()) view->RefreshIcons();
    };
    SetupJobPreview();
}

bool MainWindow::RequestJob(int mode, CutBuilder* builder)
{
    return jobRoad.dispatcher->RequestJob(mode, builder);
}

bool MainWindow::RunJob(JobRequest* request, CutBuilder* builder)
{
    return jobRoad.dispatcher->RunJob(request, builder);
}

bool MainWindow::GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request,
    int originKind, CutBuilder* builder)
{
    return jobRoad.dispatcher->GenerateJob(shapes, bounds, request, originKind, builder);
}

void MainWindow::RunGCodeFile(QWidget* parent)
{
    jobRoad.dispatcher->RunGCodeFile(parent ? parent : this);
}

void MainWindow::AppendJobLog(const QString& sentFile)
{
    jobRoad.dispatcher->AppendJobLog(sentFile);
}

void MainWindow::ShowGCodeView()
{
    gcodeList->ShowLines(jobRoad.dispatcher->gcodeLines, jobRoad.dispatcher->operationStarts);
}
