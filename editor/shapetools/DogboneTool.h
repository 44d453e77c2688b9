#pragma once

#include "editor/shapetools/CornerTool.h"

#include <array>

// Tool mode 14: cuts a round relief into a corner between two lines, so that
// a square part fits a pocket milled by a round cutter. The circle of the
// tool-option radius (plus a hair, so the part never binds) passes through
// the corner on its bisector; a corner under 90 degrees gets a slot of the
// circle's width along the bisector instead. Clicking an existing relief
// restores the sharp corner.
class DogboneTool : public CornerTool
{
public:
    explicit DogboneTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    int EvaluateCorner(Shape* shape, int vertex, float radius);
    bool FindExistingDogbone(Shape* shape, int primitive);

    Point2 ArcCentre() const { return arcCentre; }
    bool IsSlot() const { return slot; }
    int ReliefCount() const { return reliefCount; }

private:
    UndoNode* Apply(Shape* shape);
    void ResetHover();

    int vertexIndex = -1;
    int incoming = -1;
    int outgoing = -1;
    int reliefFirst = -1;
    int reliefCount = 0;
    bool arcPreview = false;
    bool fourPointsValid = false;
    bool slot = false;
    bool clockwise = false;
    Point2 arcCentre {};
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    std::array<Point2, 4> points {};
};

// Walks the path's primitives from start by step (+1 or -1) for the first
// one the infinite line through a and b crosses: 0 found (crossing and
// primitive set), 1 none, 3 a curve came first.
int FindRayCrossing(const PathShape& path, const Matrix2& world, int start, int step, const Point2& a,
    const Point2& b, Point2& crossing, int& primitive);
