// What the assistant dialogs reach of the window: the selection, the
// boolean and align commands they try out, and the documentation; and the
// windows of the refit and measure tools, made through the tools' hooks.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/MeasureTool.h"
#include "editor/widgets/EditWindow.h"
#include "ui/assistants/AssistantDialogs.h"
#include "ui/assistants/MeasureToolDialog.h"
#include "ui/assistants/RefitShapesDialog.h"
#include "ui/nesting/NestingDialogs.h"

QList<Shape*> MainWindow::SelectedShapes() const
{
    return selection.shapes;
}

bool MainWindow::BooleanOfSelection(int kind)
{
    return BooleanSelection(kind);
}

void MainWindow::Align(AlignCommand command)
{
    switch (command) {
    case AlignCommand::Left:
        on_actionAlign_Left_triggered();
        break;
    case AlignCommand::Right:
        on_actionAlign_Right_triggered();
        break;
    case AlignCommand::Top:
        on_actionAlign_Top_triggered();
        break;
    case AlignCommand::Bottom:
        on_actionAlign_Bottom_triggered();
        break;
    case AlignCommand::Centers:
        on_actionAlign_Centers_triggered();
        break;
    case AlignCommand::VerticalCenters:
        on_actionAlign_Vertical_Centers_triggered();
        break;
    case AlignCommand::HorizontalCenters:
        on_actionAlign_Horizontal_Centers_triggered();
        break;
    }
}

void MainWindow::OpenDocumentation(const QString& topic)
{
    OpenDocTopic(topic);
}

RefitShapesPanel* MainWindow::CreateRefitShapesPanel()
{
    return new RefitShapesDialog(this);
}

void MainWindow::InstallAssistants()
{
    RegisterAssistantDialogs(*this);
    RegisterNestingDialogs(*this);
    makeArrayEditor = [this](ArrayShape* array, QWidget* parent) -> QWidget* {
        return MakeGridArrayEditor(*this, array, parent);
    };
    // The measure tool's readout comes once the view has made the tool; the
    // other modes keep whatever window maker was there.
    makeToolWindow = [this, other = std::move(makeToolWindow)](int mode, QWidget* parent) -> QDialog* {
        if (mode != ToolMode_Measure) return other ? other(mode, parent) : nullptr;
        auto* tool = dynamic_cast<MeasureTool*>(ui->ewEdit->Tool());
        if (!tool) return nullptr;
        auto* dialog = new MeasureToolDialog(*this, parent);
        tool->SetDialog(dialog);
        return dialog;
    };
}
