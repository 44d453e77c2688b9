// The operations list dock (set up by design/DesignDocks.cpp, with the
// design commands as its host, which also forwards the window's events to
// it): its resets and its tool-mode checks.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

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

CutSetting* MainWindow::FocusedOperation() const
{
    return ui->dwTop->SelectedOperation(true);
}
