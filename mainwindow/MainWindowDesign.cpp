// The window's wiring of the design commands: the wizards and services it
// installs into them. What the service asks of the window is answered in
// design/WindowDesignHost.cpp; the slots forward in
// MainWindowDesignForwards.cpp.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/ToolMode.h"
#include "mainwindow/FullNestTestAdapter.h"
#include "mainwindow/document/ImportWindows.h"
#include "shapes/Shape.h"
#include "ui/device/widgets/FerryloftSendWizard.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <algorithm>

void MainWindow::SetupDesignCommands()
{
    design->runModelEditWizard = ImportWindows::ModelEditWizard(this);
    design->runDepthMapWizard = ImportWindows::DepthMapWizard(this);
    design->makeModelOutlines = ImportWindows::ModelOutlines(this);
    design->makeFullNestSession = MakeFullNestTestSession;
    design->InstallAssistants(modes.makeToolWindow);
    design->WatchMenuForPaste(*ui->menuEdit);
    connect(fullNestAction, &QAction::triggered, this, &MainWindow::onFullNestTriggered);
    // The job-control dock's save button opens the export when the device
    // does not save single files.
    machine->openOperationsExport = [this](QWidget* parent) {
        OperationsExportDialog dialog([this](JobSink& sink) { return design->runJobToSink(sink); }, parent);
        if (dialog.exec() == QDialog::Accepted) design->showStatusMessage(dialog.panel()->exportSummary());
    };
    machine->openCompanionSendWizard = [this](QWidget* parent) {
        FerryloftSendWizard wizard([this](JobSink& sink) { return design->runJobToSink(sink); }, parent);
        wizard.exec();
    };
    // The text tool drives the panel while it is current.
    design->refreshTextOptions = [this] {
        if (modes.ToolMode() == ToolMode_Text || !textOptions) return;
        const bool allText = !selection.shapes.isEmpty()
            && std::all_of(selection.shapes.cbegin(), selection.shapes.cend(),
                [](const Shape* s) { return s->GetType() == ShapeType::Text; });
        if (allText)
            textOptions->setTextShapes(selection.shapes);
        else
            textOptions->setTextShape(nullptr, false);
    };
}

OperationsView* MainWindow::operationsView() const
{
    return ui->dwTop;
}
