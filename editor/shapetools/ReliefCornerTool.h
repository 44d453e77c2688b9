#pragma once

#include "editor/shapetools/CornerTool.h"

// What the dog-bone and T-bone tools share: both cut an arc of the
// tool-option radius into a corner between two lines, or take out a relief
// already there, and preview the arc with guide lines of their own.
class ReliefCornerTool : public CornerTool
{
public:
    using CornerTool::CornerTool;

    void MousePress(const Point2& point) override;
    void MouseMove(const Point2& point) override;
    // Inserts the relief evaluated at the corner, or takes out the one found
    // there; picks shapes when nothing was under the pointer.
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;

    int ReliefCount() const { return reliefCount; }

protected:
    // Whether the hover evaluated a new relief rather than found an existing one.
    virtual bool NewReliefChosen() const = 0;
    // The relief's step, already applied, or null when it failed.
    virtual UndoNode* Apply(Shape* shape) = 0;
    // The tool's guide lines beside the arc preview.
    virtual void PaintGuides(QPainter* painter, const QTransform& sceneToWidget) = 0;

    // The step when it is valid; otherwise deleted, and null.
    template<typename Step> static UndoNode* ValidOrNull(Step* step)
    {
        if (step->IsValid()) return step;
        delete step;
        return nullptr;
    }

    int reliefFirst = -1;
    int reliefCount = 0;
    bool arcPreview = false;
    Point2 arcCentre {};
    float startAngle = 0.0f;
    float endAngle = 0.0f;
};
