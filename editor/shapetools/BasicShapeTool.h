#pragma once

#include "editor/SelectionTool.h"
#include "editor/shapetools/PlacementBox.h"

class Layer;
class UndoNode;

// Base of the tools that draw a parametric shape by dragging its box
// (rectangle, ellipse, polygon, star, dual star). A press on a selection
// handle still transforms the selection and a click without a drag still
// selects; only a drag that starts away from the handles lays out a box,
// previewed while it is dragged and created on release as one undo entry
// that also selects the new shape. Shift makes the box square, Ctrl grows it
// around the press point, Alt lines the pointer up with other shapes.
class BasicShapeTool : public SelectionTool
{
public:
    explicit BasicShapeTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool StatusText(QString& text, bool& replace) override;
    const char* ToolName() const override;

    // The outline of the shape for the current box, in the painter's pen.
    virtual void PaintPreview(QPainter* painter, const QTransform& sceneToWidget) = 0;
    // The step that creates the shape for the current box, applied; the
    // caller pushes it.
    virtual UndoNode* CreateUndoStep() = 0;

    const PlacementBox& Box() const { return box; }

protected:
    // The current layer of the layer palette, which new shapes go on.
    static Layer* CurrentLayer();

    PlacementBox box;
    bool square = false;

private:
    bool Creating() const { return pressed && dragMode == DragNone; }
};
