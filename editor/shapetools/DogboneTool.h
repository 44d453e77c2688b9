#pragma once

#include "editor/shapetools/ReliefCornerTool.h"

#include <array>

// Tool mode 14: cuts a round relief into a corner between two lines, so that
// a square part fits a pocket milled by a round cutter. The circle of the
// tool-option radius (plus a hair, so the part never binds) passes through
// the corner on its bisector; a corner under 90 degrees gets a slot of the
// circle's width along the bisector instead. Clicking an existing relief
// restores the sharp corner.
class DogboneTool : public ReliefCornerTool
{
public:
    explicit DogboneTool(ToolView* view);

    void ModifiersChanged() override;
    const char* ToolName() const override;

    int EvaluateCorner(Shape* shape, int vertex, float radius);
    bool FindExistingDogbone(Shape* shape, int primitive);

    Point2 ArcCentre() const { return arcCentre; }
    bool IsSlot() const { return slot; }

private:
    bool NewReliefChosen() const override { return vertexIndex >= 0; }
    UndoNode* Apply(Shape* shape) override;
    void PaintGuides(QPainter* painter, const QTransform& sceneToWidget) override;
    void ResetHover();

    int vertexIndex = -1;
    int incoming = -1;
    int outgoing = -1;
    bool fourPointsValid = false;
    bool slot = false;
    bool clockwise = false;
    std::array<Point2, 4> points {};
};

// Walks the path's primitives from start by step (+1 or -1) for the first
// one the infinite line through a and b crosses: 0 found (crossing and
// primitive set), 1 none, 3 a curve came first.
int FindRayCrossing(const PathShape& path, const Matrix2& world, int start, int step, const Point2& a,
    const Point2& b, Point2& crossing, int& primitive);
