#include "mainwindow/window/ToolModes.h"

#include "editor/ToolMode.h"
#include "ui/widgets/MultiActionButton.h"

void ToolModes::SetToolMode(int mode)
{
    // The measure and troubleshooter windows belong to their modes.
    if (currentToolMode == ToolMode_Measure || currentToolMode == ToolMode_TroubleShooter)
        host.CloseModelessTool();
    currentToolMode = mode;
    host.ApplyToolMode(mode);
    // Whether the new tool lets selection commands run.
    if (!controlMode) host.EnableDocumentActions();
    SyncToolActions();
    if ((mode == ToolMode_Measure || mode == ToolMode_TroubleShooter) && makeToolWindow) {
        if (QDialog* window = makeToolWindow(mode, host.ToolWindowParent())) host.ShowToolWindow(window);
    }
}

void ToolModes::SyncToolActions()
{
    host.CheckToolActions(currentToolMode);
}

void ToolModes::SelectTool(int mode, MultiActionButton* button, QAction* action)
{
    if (button && action) button->setCurrentAction(action);
    SetToolMode(mode);
}

void ToolModes::SetControlMode(bool control)
{
    if (host.RefuseModeSwitch(toggleWhileBusy)) return;
    if (control) SetToolMode(ToolMode_Select);
    host.ShowLayout(control);
    controlMode = control;
    host.EnableForLayout(control);
}

void ToolModes::ToggleControlOrEditMode()
{
    if (host.RefuseModeSwitch(toggleWhileBusy)) return;
    // The G-code listing of the control layout is filled by the job
    // dispatch once it generates the G-code view.
    SetControlMode(!controlMode);
    host.LayoutToggled(controlMode);
}
