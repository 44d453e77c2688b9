#pragma once

#include "undo/parametric/UndoCreateShape.h"

// A star drawn by its tool: points ("N"), inner ratio ("Ra") and bulge ("Bu").
class UndoCreateStar : public UndoCreateShape
{
public:
    UndoCreateStar(
        const Point2& position, const Point2& size, Layer* layer, int points, float ratio, float bulge);

    QString DisplayName() const override;
};
