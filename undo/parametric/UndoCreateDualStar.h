#pragma once

#include "undo/parametric/UndoCreateShape.h"

// A dual star drawn by its tool: points ("N"), the two ratios ("Ra", "Ra2") and bulge ("Bu").
class UndoCreateDualStar : public UndoCreateShape
{
public:
    UndoCreateDualStar(const Point2& position, const Point2& size, Layer* layer, int points, float ratio,
        float ratio2, float bulge);

    QString DisplayName() const override;
};
