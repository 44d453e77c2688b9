#pragma once

#include <QString>

class CutSetting;
class QToolBar;

// What the design view asks of the main window beyond what its tools ask
// (ToolMainWindow). The main window implements it; without one the view
// switches its tools itself and shows no read-out.
class EditWindowHost
{
public:
    virtual ~EditWindowHost() = default;

    // The main window's mode switch: it records the mode, checks the mode's
    // action and calls EditWindow::setToolMode.
    virtual void SetToolMode(int mode) = 0;
    // Refreshes the selection facts and the actions that depend on them.
    virtual void UpdateSelectionInfo() = 0;
    // The Delete command on the selection (the Cut command with cut set).
    virtual void DeleteSelection(bool cut) = 0;
    // Zooms to the selection (the action "actionFrame_Selection").
    virtual void FrameSelection() = 0;
    // Text for the status bar's "cursorReadout" label.
    virtual void ShowCursorReadout(const QString& text) = 0;
    // Gives the tool's own toolbar the icon size of the others.
    virtual void ApplyToolButtonSize(int size, QToolBar* toolBar) = 0;
    // While set the view's 100 ms tick does nothing.
    virtual bool TickSuspended() const = 0;
    // "actionSave_Background_Capture" is enabled while a capture exists.
    virtual void SetBackgroundCaptureSaveEnabled(bool enabled) = 0;
    // The operation selected in the operations list while the list or its
    // editors have the focus; null otherwise. Its shapes are drawn wider.
    virtual CutSetting* FocusedOperation() const = 0;
};
