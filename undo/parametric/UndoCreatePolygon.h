#pragma once

#include "undo/parametric/UndoCreateShape.h"

// A regular polygon drawn by its tool.
class UndoCreatePolygon : public UndoCreateShape
{
public:
    UndoCreatePolygon(const Point2& position, const Point2& size, Layer* layer, int sides);

    QString DisplayName() const override;
};
