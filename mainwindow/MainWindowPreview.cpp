// The job views of the window: preview mode opens the preview dialog over
// the built job; control mode shows the job beside the G-code list, built
// through the G-code view mode.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DebugLog.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "machine/JobDispatcher.h"
#include "machine/JobRequest.h"
#include "mainwindow/machine/JobRoad.h"
#include "ui/preview/widgets/GCodeLineItemDelegate.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/StaticSimulationWidget.h"

#include <QAction>
#include <QDebug>
#include <QElapsedTimer>
#include <QListView>
#include <QSplitter>

namespace {

float StockTop(const CutBuilder& builder)
{
    const CNCProjectSetup* setup = builder.projectSetup;
    if (!setup) return 0.0f;
    return setup->Z_Zero == 1 ? setup->MaxDepth : 0.0f;
}

} // namespace

void MainWindow::SetupJobPreview()
{
    jobRoad->Dispatcher().runPreview = [this](CutBuilder& builder, const Point2& origin, bool) {
        PreviewDialog dialog(this);
        dialog.setWindowFlag(Qt::Window);
        dialog.SetJob(&builder, origin);
        if (runPreviewDialog)
            runPreviewDialog(dialog);
        else
            dialog.exec();
        // Nothing more follows from the preview.
        JobDispatcher::PreviewAnswer answer;
        answer.accepted = dialog.result() == QDialog::Accepted;
        return answer;
    };

    // The Preview command of the menu and the main tool bar.
    connect(ui->actionPreview, &QAction::triggered, this, [this] { RequestJob(JOB_PREVIEW, nullptr); });

    // The form's placeholder beside the G-code list becomes the job view.
    auto* view = new StaticSimulationWidget;
    view->setObjectName(QStringLiteral("simulationPreview"));
    QWidget* placeholder = ui->simulationPreview;
    ui->splitterGandP->replaceWidget(ui->splitterGandP->indexOf(placeholder), view);
    delete placeholder;
    ui->simulationPreview = view;
    view->hide();
    staticSimulation = view;

    jobRoad->Dispatcher().loadSimulation = [view](CutBuilder& builder, const Point2& origin) {
        view->SetJob(builder, Point3(origin.x, origin.y, StockTop(builder)), true);
    };
    auto* delegate = new GCodeLineItemDelegate(this);
    jobRoad->Dispatcher().gcodeViewReady = [this, view, delegate] {
        ShowGCodeView();
        view->gcodeLines = jobRoad->Dispatcher().gcodeLines;
        ui->listOperations->setItemDelegate(delegate);
    };
    gcodeList->simulationLineCount = [view] { return int(view->coordinates.size()); };
    gcodeList->moveSimulationMarker = [view](int line) { view->SetCursorLine(line); };
}

void MainWindow::ControlModeJobView(bool entering)
{
    StaticSimulationWidget* view = staticSimulation;
    if (!view) return;
    if (!entering) {
        view->Stop();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    view->Start(ui->listOperations);
    // An empty project has nothing to list (and nothing to tell the user).
    if (!theApp.cutRegistry || theApp.cutRegistry->Cuts().isEmpty()) return;
    if (!jobRoad->Dispatcher().RequestJob(JOB_GCODE_VIEW, nullptr)) return;
    view->BuildCoordinateBuffer();
    qInfo().noquote() << QStringLiteral("Control Mode ready in %1 msecs").arg(timer.elapsed());
}
