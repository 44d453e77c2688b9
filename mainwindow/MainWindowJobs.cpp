// The job road of the window: requests go to the job dispatcher, whose hooks
// reach the design view, the auto-save timer and the control layout's
// G-code list through the window's host.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/widgets/EditWindow.h"
#include "machine/JobDispatcher.h"
#include "mainwindow/machine/JobRoad.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/docks/VariableTextWidget.h"

#include <QApplication>
#include <QMenu>

namespace {

// Carries job requests from the window to the job dispatcher and gives the job road its way back
// to the window. SetupJobDispatch builds the G-code list panel, then this host, then the road that
// uses it, and points the start hooks of the window and the design view at RequestJob. While a job
// is prepared, the road can use the host to commit open edits, hold the auto-save timer and show
// the G-code. The forwarding methods dereference the road unchecked, so set-up has to come first.
class WindowJobRoadHost : public JobRoadHost
{
public:
    explicit WindowJobRoadHost(MainWindow& window, Ui::MainWindow& ui)
        : window(window)
        , ui(ui)
    {
    }

    void commitEdits() override
    {
        EditWindow* view = ui.ewEdit;
        if (!view) return;
        view->CancelTool();
        // A number field being edited commits its value when it loses the focus.
        QWidget* focused = QApplication::focusWidget();
        // The focus holder is read before this call because setFocus replaces it. Afterwards the
        // focus goes back, so the user can go on typing in the same field. When the view already
        // had the focus, or nothing did, there is nothing to give back.
        view->setFocus();
        if (focused && focused != view) focused->setFocus();
    }
    void setLongOperation(bool on) override { window.SetLongOperation(on); }
    void refreshVariableText() override
    {
        if (VariableTextWidget* dock = window.variableTextDock()) dock->refresh();
    }
    bool autoSaveRunning() const override { return window.AutoSaveTimerRunning(); }
    void stopAutoSave() override { window.StopAutoSaveTimer(); }
    void startAutoSave() override { window.StartAutoSaveTimer(); }
    // The same test as IsControlMode: a visible operations view means the control layout is
    // showing.
    bool gcodeViewVisible() const override { return ui.operationsView->isVisible(); }
    void showGCodeView() override { window.ShowGCodeView(); }
    void refreshOperationWarnings() override
    {
        if (OperationsView* view = window.operationsView()) view->RefreshIcons();
    }

private:
    MainWindow& window;
    Ui::MainWindow& ui;
};

} // namespace

void MainWindow::SetupJobDispatch()
{
    gcodeList = std::make_unique<GCodeListPanel>(*ui->listOperations, *ui->operationsView, this);
    gcodeList->connectSelection = [this] { ConnectGCodeListSelection(); };
    // An installed execContextMenu replaces the normal display of the menu. Without one, exec
    // opens it at the given point and blocks until it closes.
    gcodeList->execMenu = [this](QMenu* menu, const QPoint& globalPoint) {
        if (execContextMenu)
            execContextMenu(menu, globalPoint);
        else
            menu->exec(globalPoint);
    };
    // The road takes the host by reference, so the host has to be created first.
    jobRoadHost = std::make_unique<WindowJobRoadHost>(*this, *ui);
    jobRoad = std::make_unique<JobRoad>(*jobRoadHost, this);
    // Both hooks pass no CutBuilder and ignore the returned result, so whoever calls them does not
    // learn whether the job was accepted.
    startCurrentJob = [this] { RequestJob(JOB_START, nullptr); };
    design->requestJob = [this](int mode) { RequestJob(mode, nullptr); };
    SetupJobPreview();
}

bool MainWindow::RequestJob(int mode, CutBuilder* builder)
{
    return jobRoad->Dispatcher().RequestJob(mode, builder);
}

bool MainWindow::RunJob(JobRequest* request, CutBuilder* builder)
{
    return jobRoad->Dispatcher().RunJob(request, builder);
}

bool MainWindow::GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request,
    int originKind, CutBuilder* builder)
{
    return jobRoad->Dispatcher().GenerateJob(shapes, bounds, request, originKind, builder);
}

JobDispatcher* MainWindow::Jobs() const
{
    // The address of the road's own dispatcher, so callers must not delete it.
    return &jobRoad->Dispatcher();
}

void MainWindow::RunGCodeFile(QWidget* parent)
{
    // Dialogs need some parent, so null is replaced by the main window.
    jobRoad->Dispatcher().RunGCodeFile(parent ? parent : this);
}

void MainWindow::AppendJobLog(const QString& sentFile)
{
    jobRoad->Dispatcher().AppendJobLog(sentFile);
}

void MainWindow::ShowGCodeView()
{
    // Lines and operation starts are read from the same dispatcher in one call, so that the starts
    // belong to the lines on show.
    gcodeList->ShowLines(jobRoad->Dispatcher().gcodeLines, jobRoad->Dispatcher().operationStarts);
}
