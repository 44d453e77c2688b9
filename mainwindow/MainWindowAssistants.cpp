// The assistant dialogs, which reach the selection, the boolean and align
// commands and the documentation through the design commands; and the
// windows of the refit and measure tools, made through the tools' hooks.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/MeasureTool.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "ui/assistants/AssistantDialogs.h"
#include "ui/assistants/MeasureToolDialog.h"
#include "ui/assistants/RefitShapesDialog.h"
#include "ui/nesting/NestingDialogs.h"

RefitShapesPanel* MainWindow::CreateRefitShapesPanel()
{
    return new RefitShapesDialog(this);
}

void MainWindow::InstallAssistants()
{
    RegisterAssistantDialogs(*design);
    RegisterNestingDialogs(*design);
    design->ShapeDialogs().makeArrayEditor = [this](ArrayShape* array, QWidget* parent) -> QWidget* {
        return MakeGridArrayEditor(*design, array, parent);
    };
    // The measure tool's readout comes once the view has made the tool; the
    // other modes keep whatever window maker was there.
    modes.makeToolWindow
        = [this, other = std::move(modes.makeToolWindow)](int mode, QWidget* parent) -> QDialog* {
        if (mode != ToolMode_Measure) return other ? other(mode, parent) : nullptr;
        auto* tool = dynamic_cast<MeasureTool*>(ui->ewEdit->Tool());
        if (!tool) return nullptr;
        auto* dialog = new MeasureToolDialog(*design, parent);
        tool->SetDialog(dialog);
        return dialog;
    };
}
