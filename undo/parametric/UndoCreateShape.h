#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

class Layer;
class SizedShape;

// Common part of the steps that draw a new parametric shape: the shape is
// placed, sized and added to the current page; the step owns it while it is
// out of the project.
class UndoCreateShape : public UndoNode
{
public:
    ~UndoCreateShape() override;

    void Undo() override;
    void Redo() override;

    SizedShape* shape = nullptr;
    bool ownsShape = true;

protected:
    // Takes the new shape; flipByDevice gives it the design space's axis
    // orientation (polygons and stars, whose outlines are not symmetric).
    UndoCreateShape(
        SizedShape* shape, const Point2& position, const Point2& size, Layer* layer, bool flipByDevice);
};
