#pragma once

#include "editor/shapetools/ReliefCornerTool.h"

// Tool mode 15: cuts a T-bone relief into a corner between two lines. The
// user points at one of the lines near the corner; a circle of the
// tool-option radius that touches the other line at the corner is cut
// across the pointed line, so the relief reaches sideways along that line
// instead of along the bisector. An acute corner gets a return line parallel
// to the other line back to the pointed one. Pointing at an existing T-bone
// restores the sharp corner.
class TboneTool : public ReliefCornerTool
{
public:
    explicit TboneTool(ToolView* view);

    void ModifiersChanged() override;
    const char* ToolName() const override;

    // The relief across line primitive a near the end that t (0 to 1 along
    // it) is nearer to.
    int EvaluateCorner(Shape* shape, int primitive, float t, float radius);
    bool FindExistingTbone(Shape* shape, int primitive);

    bool HasReturnLine() const { return returnLine; }

private:
    bool NewReliefChosen() const override { return chosenLine >= 0; }
    UndoNode* Apply(Shape* shape) override;
    void PaintGuides(QPainter* painter, const QTransform& sceneToWidget) override;
    void ResetHover();
    bool MatchTboneLines(const PathShape& path, const Matrix2& world, int before, int after);

    int chosenLine = -1;
    int atEnd = 0;
    bool returnLine = false;
    bool orientation = false;
    Point2 lineStart {};
    Point2 lineEnd {};
    Point2 crossing {};
};
