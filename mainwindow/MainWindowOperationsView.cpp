// The operations list dock (set up by design/DesignDocks.cpp, with the
// design commands as its host): what the window forwards to it (the
// operation events, resets, tool-mode and device refreshes).

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "editor/widgets/EditWindow.h"
#include "ui/operations/widgets/OperationsView.h"

#include <QShortcut>

namespace {

constexpr int ToolpathViewerMode = 37;
constexpr int TroubleshootMode = 28;

} // namespace

OperationsView* MainWindow::operationsView() const
{
    return ui->dwTop;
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
    ui->dwTop->SetViewPathsChecked(currentToolMode == ToolpathViewerMode);
    ui->dwTop->SetTroubleshootChecked(currentToolMode == TroubleshootMode);
    if (leavePreviewShortcut) leavePreviewShortcut->setEnabled(currentToolMode == ToolpathViewerMode);
}

CutSetting* MainWindow::FocusedOperation() const
{
    return ui->dwTop->SelectedOperation(true);
}
