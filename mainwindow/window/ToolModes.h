#pragma once

#include <functional>

class MultiActionButton;
class QAction;
class QDialog;
class QWidget;

// What the tool modes and the layout switch ask of the window.
class ToolModesHost
{
public:
    virtual ~ToolModesHost() = default;

    // The design view, the operations list and the idle return to the
    // selection tool follow the new tool mode.
    virtual void ApplyToolMode(int mode) = 0;
    // The current mode's action checked and every other tool action not; the
    // corner tools' radius and the text options follow the mode.
    virtual void CheckToolActions(int mode) = 0;
    // The document's commands again, as the new tool allows them.
    virtual void EnableDocumentActions() = 0;
    // The measure and troubleshooter windows belong to their modes.
    virtual void CloseModelessTool() = 0;
    virtual void ShowToolWindow(QDialog* window) = 0;
    virtual QWidget* ToolWindowParent() = 0;

    // Without a device the switch is refused with a message; while the
    // device is busy it is refused silently unless toggleWhileBusy.
    virtual bool RefuseModeSwitch(bool toggleWhileBusy) = 0;
    // The control layout (the selection emptied first) or the edit layout.
    virtual void ShowLayout(bool control) = 0;
    // The commands and fields of the layout now shown.
    virtual void EnableForLayout(bool control) = 0;
    // The job view of the control layout follows a toggle.
    virtual void LayoutToggled(bool control) = 0;
};

// The design view's tool modes (ToolMode numbers) and the edit and control
// layouts. SetToolMode is the only way the window changes the design view's
// tool; the control layout needs a device.
class ToolModes
{
public:
    explicit ToolModes(ToolModesHost& host)
        : host(host)
    {
    }

    void SetToolMode(int mode);
    // Checks the action of the current mode and unchecks every other tool action.
    void SyncToolActions();
    // A tool slot: the action becomes the current one of its button first.
    void SelectTool(int mode, MultiActionButton* button, QAction* action);
    int ToolMode() const { return currentToolMode; }

    void SetControlMode(bool control);
    void ToggleControlOrEditMode();
    bool ControlMode() const { return controlMode; }
    // Set, a switch goes ahead while the device is busy.
    void SetToggleWhileBusy(bool on) { toggleWhileBusy = on; }
    bool ToggleWhileBusy() const { return toggleWhileBusy; }

    // Makes the measure (30) and troubleshooter (28) windows; null leaves
    // the mode without its window.
    std::function<QDialog*(int mode, QWidget* parent)> makeToolWindow;

private:
    ToolModesHost& host;
    bool toggleWhileBusy = false;
    bool controlMode = false;
    int currentToolMode = 1;
};
