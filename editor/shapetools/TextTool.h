#pragma once

#include "editor/UIToolWithGuides.h"

class TextShape;

// Types text straight into the design view (tool mode 11). A click on a
// text puts the caret there; a click elsewhere starts a new text at the
// point with the text options panel's settings. Keys and input-method text
// then edit it. The edit ends with the next press, Escape or the tool's
// end: a new text enters the history as one "Create Text" step only then
// (it is in the page while typed, so that it is drawn, but nothing selects
// it), each edit of an existing text is its own "Edit Text" step, and a
// text left empty is removed (a new one without a trace, an existing one by
// an undoable delete).
class TextTool : public UIToolWithGuides
{
public:
    explicit TextTool(ToolView* view);
    ~TextTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool KeyPress(QKeyEvent* event) override;
    bool TextInput(const QString& text) override;
    const char* ToolName() const override;

    // Ends the edit as described above.
    void Commit();

    TextShape* EditedText() const { return edited; }
    int Caret() const { return caret; }
    bool EditingExisting() const { return editingExisting; }

private:
    // A new string for the edited text: a step for an existing text, set
    // in place for a new one.
    void ApplyString(const QString& text);
    void Changed();
    TextShape* MakeText() const;
    TextShape* TextAt(const Point2& point) const;

    Point2 clickPoint {};
    int caret = 0;
    TextShape* edited = nullptr;
    bool editingExisting = false;
    bool pressed = false;
    bool pushing = false;
};
