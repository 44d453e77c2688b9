#pragma once

#include "editor/UITool.h"

#include <QList>

class UndoNode;

// Tool mode 22: a click picks the centre, a press picks a reference point,
// and dragging it turns the shapes selected when the tool was chosen so that
// the reference point follows the pointer; Shift also scales them by the
// ratio of the distances from the centre. The turn and the scale are live
// steps, applied while dragging and pushed on release.
class TwoPointRotateTool : public UITool
{
public:
    explicit TwoPointRotateTool(ToolView* view);
    ~TwoPointRotateTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool IsBusy() override { return step == 1 && pressed; }
    bool AllowSelectionActions() override { return false; }
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    int Step() const { return step; }
    Point2 Centre() const { return centre; }

    // Reverts the live steps (the scale first) and forgets them.
    void DropPreviews();
    // Rebuilds the live steps from the centre, the reference and the pointer.
    void Refresh();

private:
    Point2 Picked(const Point2& point);
    void ShowHint(const char* text);

    bool pressed = false;
    int step = 0;
    Point2 centre {};
    Point2 reference {};
    Point2 current {};
    UndoNode* rotatePreview = nullptr;
    UndoNode* scalePreview = nullptr;
    QList<Shape*> shapes;
};
