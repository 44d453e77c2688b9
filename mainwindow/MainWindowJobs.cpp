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

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QStringListModel>

void MainWindow::SetupJobDispatch()
{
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
    QListView* list = ui->listOperations;
    QItemSelectionModel* previousRows = list->selectionModel();
    auto* model = new QStringListModel(jobRoad.dispatcher->gcodeLines, list);
    // A new model brings a new selection model; the old one is ours to free,
    // and so are the lines of earlier jobs.
    list->setModel(model);
    if (previousRows) previousRows->deleteLater();
    for (QStringListModel* old : list->findChildren<QStringListModel*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != model) old->deleteLater();
    ConnectGCodeListSelection();

    // One entry per found start, named as the menu shows it, so that two
    // operations of one name keep their own lines.
    operationStartLines.clear();
    int number = 0;
    for (const auto& [operation, line] : std::as_const(jobRoad.dispatcher->operationStarts))
        operationStartLines.append({ tr("%1. %2").arg(++number).arg(operation->name), line });

    list->setContextMenuPolicy(Qt::CustomContextMenu);
    if (!jobRoad.gcodeMenuConnected) {
        connect(list, &QWidget::customContextMenuRequested, this, &MainWindow::ShowGCodeListMenu);
        jobRoad.gcodeMenuConnected = true;
    }
    list->setFocus();
}

void MainWindow::ShowGCodeListMenu(const QPoint& position)
{
    QListView* list = ui->listOperations;
    if (!list->model() || list->model()->rowCount() == 0) return;
    QMenu menu(list);
    menu.addAction(findAction);
    menu.addAction(findNextAction);
    menu.addAction(findPreviousAction);
    findNextAction->setEnabled(!gcodeFindPattern.isEmpty());
    findPreviousAction->setEnabled(!gcodeFindPattern.isEmpty());
    if (!operationStartLines.isEmpty()) {
        menu.addSeparator();
        menu.addAction(tr("Jump to start of operation:"))->setEnabled(false);
        menu.addSeparator();
        for (const auto& entry : std::as_const(operationStartLines)) {
            const QString key = entry.first;
            connect(
                menu.addAction(key), &QAction::triggered, this, [this, key] { JumpToOperationLine(key); });
        }
    }
    const QPoint global = list->viewport()->mapToGlobal(position);
    if (execContextMenu)
        execContextMenu(&menu, global);
    else
        menu.exec(global);
}
