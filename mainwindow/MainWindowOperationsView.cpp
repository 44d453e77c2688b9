// The operations list dock: its set-up with the design commands as its host
// (the window's services behind them are in MainWindowDesign.cpp), and what
// the window forwards to it (the operation events, resets, tool-mode and
// device refreshes).

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "editor/widgets/EditWindow.h"
#include "machine/JobRequest.h"
#include "ui/device/widgets/FerryloftSendWizard.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

namespace {

constexpr int ToolpathViewerMode = 37;
constexpr int TroubleshootMode = 28;

} // namespace

OperationsView* MainWindow::operationsView() const
{
    return ui->dwTop;
}

void MainWindow::SetupOperationsView()
{
    OperationsView* list = ui->dwTop;
    list->setHost(design.get());
    // The assistant also has an entry of its own in the Tools menu; the list
    // owns it, as it runs the assistant.
    auto* assistant = new QAction(
        QIcon(QStringLiteral(":/res/icons/vcarve-inlay-assistant.png")), tr("V-Carve Inlay Assistant"), list);
    assistant->setObjectName(QStringLiteral("actionVCarve_Inlay_Assistant"));
    connect(assistant, &QAction::triggered, list, &OperationsView::RunInlayAssistant);
    QList<QAction*> entries = ui->menuTools->actions();
    const qsizetype tabs = entries.indexOf(ui->actionAddTabs);
    ui->menuTools->insertAction(
        tabs >= 0 && tabs + 1 < entries.size() ? entries[tabs + 1] : nullptr, assistant);
    // The job-control dock's save button opens the export when the device
    // does not save single files.
    openOperationsExport = [this](QWidget* parent) {
        OperationsExportDialog dialog([this](JobSink& sink) { return runJobToSink(sink); }, parent);
        if (dialog.exec() == QDialog::Accepted) design->showStatusMessage(dialog.panel()->exportSummary());
    };
    openCompanionSendWizard = [this](QWidget* parent) {
        FerryloftSendWizard wizard([this](JobSink& sink) { return runJobToSink(sink); }, parent);
        wizard.exec();
    };
}

void MainWindow::ForwardToOperationsView(QEvent* event)
{
    OperationsView* list = ui->dwTop;
    const unsigned type = unsigned(event->type());
    switch (type) {
    case LE_PROJECT_REPLACED:
    case LE_OPERATIONS_RELOAD:
    case LE_SELECTION_CHANGED:
    case LE_OPERATION_CHANGED:
    case LE_OPERATION_ADDED:
    case LE_OPERATION_REMOVED: {
        const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(event);
        list->handleLaserEvent(type, withArg ? withArg->arg : nullptr);
        break;
    }
    case LE_DEVICES_CHANGED:
    case LE_RESET_DEVICE:
        list->UpdateColumns();
        break;
    case LE_CONTROL_UNITS_CHANGED:
        list->UpdateDepthUnits();
        break;
    default:
        break;
    }
}

void MainWindow::ResetOperationsView()
{
    // The rows point at the operations: they go before the operations do.
    ui->dwTop->ResetList();
}

void MainWindow::SyncOperationsViewToolMode()
{
    ui->dwTop->SetViewPathsChecked(ToolMode() == ToolpathViewerMode);
    ui->dwTop->SetTroubleshootChecked(ToolMode() == TroubleshootMode);
    if (leavePreviewShortcut) leavePreviewShortcut->setEnabled(ToolMode() == ToolpathViewerMode);
}

CutSetting* MainWindow::firstSelectedOperation() const
{
    return ui->dwTop->FirstSelectedOperation();
}

CutSetting* MainWindow::FocusedOperation() const
{
    return ui->dwTop->SelectedOperation(true);
}

bool MainWindow::runJobToSink(JobSink& sink)
{
    JobRequest request;
    request.mode = JOB_SINK;
    request.sink = &sink;
    return RunJob(&request, nullptr);
}
