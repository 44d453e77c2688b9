#pragma once

#include "editor/shapetools/CornerTool.h"

#include <QPainterPath>

#include <array>

class QKeyEvent;

// Tool mode 13: rounds the corner at a picked vertex of a selected shape by
// an arc of the tool-option radius tangent to both lines (a negative radius
// gives a concave arc about the corner), or takes out a fillet whose arc is
// clicked and restores the sharp corner.
class FilletTool : public CornerTool
{
public:
    explicit FilletTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool KeyPress(QKeyEvent* event) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    // The straight-line fillet at the vertex; fills the preview on success.
    int EvaluateVertexFillet(Shape* shape, int vertex, float radius);
    // An arc run bounded by two lines that meet beyond both: the restored
    // corner is recorded.
    bool FindExistingFillet(Shape* shape, int primitive);

    // The general fillet where a curve meets the corner or the radius does
    // not fit the two lines: the circle of the radius touching both offset
    // chains of primitives that leave the corner.
    int EvaluateRoundCorner(Shape* shape, int vertex, float radius);

    bool VertexPreview() const { return vertexPreview; }
    bool SimpleFillet() const { return simpleFillet; }
    Point2 PreviewCentre() const { return previewCentre; }
    bool ExistingFillet() const { return existingFillet; }
    // The outline the general fillet would give, scene millimetres; empty
    // unless the hover found one.
    const QPainterPath& RoundCornerPreview() const { return roundPreview; }
    const std::array<Point2, 4>& RestoredCorner() const { return restoredCorner; }

private:
    // The corner step for the hovered path, applied, or null.
    UndoNode* ApplyVertexFillet(Shape* shape);
    UndoNode* ApplyRoundCorner(Shape* shape);
    // The hovered path with the general fillet in place (a new shape the
    // caller owns), or null.
    PathShape* BuildRoundCorner(Shape* shape) const;
    bool RemoveFillet();
    void PressPick(const Point2& point);

    int vertexIndex = -1;
    int filletPrimitive = -1;
    int filletFirst = -1;
    int filletLast = -1;
    bool vertexPreview = false;
    Point2 previewCentre {};
    float previewStart = 0.0f;
    float previewEnd = 0.0f;
    bool existingFillet = false;
    bool simpleFillet = true;
    int roundForward = -1;
    int roundBackward = -1;
    float roundForwardT = 0.0f;
    float roundBackwardT = 0.0f;
    bool rightTurn = false;
    std::array<Point2, 4> restoredCorner {};
    // Drawn over the view rather than added to the page, so that nothing
    // of a preview can be saved, picked or snapped to.
    QPainterPath roundPreview;
};
