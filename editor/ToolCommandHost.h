#pragma once

class BarCodeShape;
class BrailleShape;
class CutSetting;
class RefitShapesPanel;

// The command half of what the interactive tools need: the editors a
// double-click or a placement opens, the selection commands of the
// selection tool's letter keys, and the dialogs and operation the tools ask
// for. The design commands implement it.
class ToolCommandHost
{
public:
    virtual ~ToolCommandHost() = default;

    // The editor of a bar code or Braille shape a tool has just placed,
    // opened as the modeless tool dialog; the shape is in the project
    // already. Without the editors the shape stays as placed.
    virtual void OpenBarCodeEditor(BarCodeShape* shape) { (void)shape; }
    virtual void OpenBrailleEditor(BrailleShape* shape) { (void)shape; }

    // The operation selected in the operations list, asked without
    // requiring the list's focus; null without the list or a selection.
    virtual CutSetting* SelectedOperation() const { return nullptr; }

    // The refit dialog of the refit tool, made with the main window as its
    // parent; null without one (the tool then previews with the default
    // options and leaves on Escape).
    virtual RefitShapesPanel* CreateRefitShapesPanel() { return nullptr; }

    // The editors a double-click opens.
    virtual void ShowEditTextDialog() = 0;
    virtual void on_actionEditText_triggered() = 0;
    virtual void on_actionEdit_BarCode_triggered() = 0;
    virtual void EditBraille() = 0;
    virtual void on_actionEdit_Model_3D_triggered() = 0;

    // The selection commands of the selection tool's letter keys.
    virtual void on_actionAlign_Bottom_triggered() = 0;
    virtual void on_actionAlign_Vertical_Centers_triggered() = 0;
    virtual void on_actionAlign_Horizontal_Centers_triggered() = 0;
    virtual void on_actionFlip_Horizontal_triggered() = 0;
    virtual void on_actionAlign_Left_triggered() = 0;
    virtual void on_actionMove_to_Page_Center_triggered() = 0;
    virtual void on_actionAlign_Right_triggered() = 0;
    virtual void on_actionAlign_Top_triggered() = 0;
    virtual void on_actionFlip_Vertical_triggered() = 0;
    // Rotates the selection (or the selected nodes while nodes are edited)
    // about the centre of its bounds.
    virtual void RotateSelection(float radians) = 0;
};
