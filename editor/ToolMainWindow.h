#pragma once

#include "core/Point2.h"
#include "core/ShapeSelection.h"
#include "undo/UndoShapeHost.h"

#include <QString>

#include <functional>

class BarCodeShape;
class BrailleShape;
class CutBuildReporter;
class CutSetting;
class QToolBar;
class RefitShapesPanel;
class QWidget;
class TextShape;
struct KXFont;

// What the interactive tools need of the main window: its design-view
// selection (through UndoSelectionHost, which the selection steps use as
// well), its hints, its tool dialogs and fields, and the commands the tools
// start. The main window implements it. Texts handed in may hold "{ctrl}",
// "{shift}" and "{alt}", which the main window turns into the platform's
// key names before showing them.
class ToolMainWindow : public UndoSelectionHost
{
public:
    ~ToolMainWindow() override = default;

    // The workpiece origin on the stock; coordinates shown to the user and
    // the grid are relative to it. (0, 0) without a project.
    virtual Point2 ProjectOriginOffset() const = 0;
    virtual qreal DevicePixelRatio() const = 0;

    // Style 0 information, 1 warning; shown until cleared.
    virtual void ShowHighlitMessage(const QString& text, int style) = 0;
    virtual void ClearHighlitMessage_Slot() = 0;

    // While set, the view's Backspace and Delete belong to the text tool.
    virtual void SetTextEditing(bool on) = 0;

    // At most one modeless tool dialog at a time; closed is called when the
    // user closes it.
    virtual bool ModelessToolOpen() const = 0;
    virtual void ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed) = 0;

    // The tool-option number field ("Radius:"), millimetres.
    virtual void ShowToolOption(bool show) = 0;
    virtual float ToolOptionValue() const = 0;
    // A tool's own toolbar, put in the left toolbar area after a toolbar
    // break; the tool disposes of it when it goes.
    virtual void AddToolToolBar(QToolBar* toolBar) = 0;

    // The editor of a bar code or Braille shape a tool has just placed,
    // opened as the modeless tool dialog; the shape is in the project
    // already. Without the editors the shape stays as placed.
    virtual void OpenBarCodeEditor(BarCodeShape* shape) { }
    virtual void OpenBrailleEditor(BrailleShape* shape) { }

    // The text options panel: a new text shape (owned by the caller) with
    // the panel's font, size, spacing and style, or null without the panel
    // (the text tool then takes the default font and height of the
    // preferences); the text the panel edits (null: none), its edits
    // undoable or not; and the shared font list, which counts a font a
    // finished text uses among the recent ones.
    virtual TextShape* CreateTextShape() { return nullptr; }
    virtual void SetTextOptionsShape(TextShape* text, bool undoable) { }
    virtual void MarkFontRecent(const KXFont& font) { }

    // The operation selected in the operations list, asked without
    // requiring the list's focus; null without the list or a selection.
    virtual CutSetting* SelectedOperation() const { return nullptr; }
    // Where a job build a tool starts shows its progress and asks its
    // questions; null builds silently.
    virtual CutBuildReporter* BuildReporter() { return nullptr; }

    // A Yes/No warning box; false (No) without one.
    virtual bool AskWarningQuestion(const QString& title, const QString& text)
    {
        (void)title;
        (void)text;
        return false;
    }

    // The refit dialog of the refit tool, made with the main window as its
    // parent; null without one (the tool then previews with the default
    // options and leaves on Escape).
    virtual RefitShapesPanel* CreateRefitShapesPanel() { return nullptr; }

    // The selection facts and the actions that depend on them after a tool
    // changed the selection or the node selection.
    virtual void RefreshSelectionUi() { Selection().UpdateInfo(); }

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
