// The assistant dialogs, which reach the selection, the boolean and align
// commands and the documentation through the design commands; and the
// windows of the refit and measure tools, made through the tools' hooks.

#include "mainwindow/design/DesignCommands.h"

#include "editor/ToolMode.h"
#include "editor/shapetools/MeasureTool.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "ui/assistants/AssistantDialogs.h"
#include "ui/assistants/MeasureToolDialog.h"
#include "ui/nesting/NestingDialogs.h"

#include <QDialog>

void DesignCommands::InstallAssistants(std::function<QDialog*(int mode, QWidget* parent)>& makeToolWindow)
{
    RegisterAssistantDialogs(*this);
    RegisterNestingDialogs(*this);
    shapeDialogs->makeArrayEditor = [this](ArrayShape* array, QWidget* parent) -> QWidget* {
        return MakeGridArrayEditor(*this, array, parent);
    };
    // The measure tool's readout comes once the view has made the tool; the
    // other modes keep whatever window maker was there.
    makeToolWindow = [this, other = std::move(makeToolWindow)](int mode, QWidget* parent) -> QDialog* {
        if (mode != ToolMode_Measure) return other ? other(mode, parent) : nullptr;
        auto* tool = dynamic_cast<MeasureTool*>(host.designViewTool());
        if (!tool) return nullptr;
        auto* dialog = new MeasureToolDialog(*this, parent);
        tool->SetDialog(dialog);
        return dialog;
    };
}
