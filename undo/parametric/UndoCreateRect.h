#pragma once

#include "undo/parametric/UndoCreateShape.h"

// A rectangle drawn by its tool, optionally with rounded corners.
class UndoCreateRect : public UndoCreateShape
{
public:
    UndoCreateRect(const Point2& position, const Point2& size, Layer* layer, float cornerRadius);

    QString DisplayName() const override;
};
