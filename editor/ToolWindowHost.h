#pragma once

#include "core/Point2.h"
#include "core/ShapeSelection.h"
#include "undo/UndoShapeHost.h"

#include <QString>

#include <functional>

class CutBuildReporter;
class QToolBar;
class QWidget;
class TextShape;
struct KXFont;

// The window half of what the interactive tools need: the design-view
// selection (through UndoSelectionHost, which the selection steps use as
// well), the hints, the modeless tool dialog, the tool-option field, the
// text options panel and the window's questions. Texts handed in may hold
// "{ctrl}", "{shift}" and "{alt}", which the window turns into the
// platform's key names before showing them.
class ToolWindowHost : public UndoSelectionHost
{
public:
    ~ToolWindowHost() override = default;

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

    // The text options panel: a new text shape (owned by the caller) with
    // the panel's font, size, spacing and style, or null without the panel
    // (the text tool then takes the default font and height of the
    // preferences); the text the panel edits (null: none), its edits
    // undoable or not; and the shared font list, which counts a font a
    // finished text uses among the recent ones.
    virtual TextShape* CreateTextShape() { return nullptr; }
    virtual void SetTextOptionsShape(TextShape* text, bool undoable) { }
    virtual void MarkFontRecent(const KXFont& font) { }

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

    // The selection facts and the actions that depend on them after a tool
    // changed the selection or the node selection.
    virtual void RefreshSelectionUi() { Selection().UpdateInfo(); }
};
