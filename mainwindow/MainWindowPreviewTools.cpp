// The design view's job checks: the toolpath preview, the troubleshooter
// with its dialog, and the tab wizard.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "cnc/widgets/CutBuildDialogs.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/JobCheckTools.h"
#include "editor/previewtools/TroubleShooterTool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "ui/assistants/TabWizardDialog.h"
#include "ui/assistants/TroubleshooterDialog.h"

// The reporter's header hands out its progress dialog.
#include <QProgressDialog>
#include <QShortcut>

void MainWindow::InstallDesignViewTools()
{
    RegisterJobCheckTools();
    // The operations list starts both tools and the wizard. The preview
    // shows the operation selected there whether or not the list has the
    // focus: View Paths hands the focus to the design view.
    selectedOperation = [this] { return ui->dwTop->FirstSelectedOperation(); };
    design->viewToolAvailable
        = [](int mode) { return mode == ToolMode_ToolpathViewer || mode == ToolMode_TroubleShooter; };
    design->showTabWizard = [this] { StartTabWizard(); };
    // Escape leaves the toolpath preview wherever the window's focus is,
    // not only in the design view: choosing another operation puts it in
    // the operations list.
    leavePreviewShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leavePreviewShortcut->setObjectName(QStringLiteral("leavePreviewShortcut"));
    leavePreviewShortcut->setEnabled(false);
    connect(leavePreviewShortcut, &QShortcut::activated, this, [this] {
        if (ToolMode() != ToolMode_ToolpathViewer) return;
        SetToolMode(ToolMode_Select);
        UpdateSelectionInfo();
    });
    design->makeTabWizard = [](const QList<Shape*>& shapes, QWidget* parent) -> QWidget* {
        auto* wizard = new TabWizardDialog(parent);
        wizard->SetShapes(shapes);
        return wizard;
    };
    // The troubleshooter's dialog comes after the view has made the tool;
    // the other modes keep whatever window maker was there.
    modes.makeToolWindow
        = [this, other = std::move(modes.makeToolWindow)](int mode, QWidget* parent) -> QDialog* {
        if (mode != ToolMode_TroubleShooter) return other ? other(mode, parent) : nullptr;
        auto* tool = dynamic_cast<TroubleShooterTool*>(ui->ewEdit->Tool());
        if (!tool) return nullptr;
        auto* dialog = new TroubleshooterDialog(parent);
        tool->SetDialog(dialog);
        return dialog;
    };
}

void MainWindow::StartToolpathPreview()
{
    SetToolMode(ToolMode_ToolpathViewer);
}

void MainWindow::StartTroubleshooter()
{
    on_actionTroubleshooter_triggered();
}

void MainWindow::StartTabWizard()
{
    design->ShapeDialogs().ShowTabWizard();
}

CutSetting* MainWindow::SelectedOperation() const
{
    return selectedOperation ? selectedOperation() : nullptr;
}

CutBuildReporter* MainWindow::BuildReporter()
{
    if (!m_toolBuildReporter) m_toolBuildReporter = std::make_shared<CutBuildDialogs>(this);
    return m_toolBuildReporter.get();
}
