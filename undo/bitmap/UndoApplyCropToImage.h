#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

class BitmapShape;
class Shape;

// A crop boundary attached to a bitmap.
class UndoApplyCropToImage : public UndoNode
{
public:
    UndoApplyCropToImage(BitmapShape* bitmap, Shape* crop);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    BitmapShape* bitmap = nullptr;
    // The bitmap's transform when the step was made, taken back on detaching.
    Matrix2 transform;
    Shape* crop = nullptr;
};
