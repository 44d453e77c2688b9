#pragma once

#include "undo/parametric/UndoCreateShape.h"

// An ellipse drawn by its tool.
class UndoCreateEllipse : public UndoCreateShape
{
public:
    UndoCreateEllipse(const Point2& position, const Point2& size, Layer* layer);

    QString DisplayName() const override;
};
