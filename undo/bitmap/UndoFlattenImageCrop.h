#pragma once

#include "core/Matrix2.h"
#include "undo/UndoNode.h"

#include <QImage>

class BitmapShape;
class Shape;
class UndoDeleteShapes;

// A bitmap's crop made permanent: the pixels outside the boundary become
// white, the image is trimmed to the boundary's extent (the bitmap moves to
// the trimmed part's centre) and the boundary shape is deleted.
class UndoFlattenImageCrop : public UndoNode
{
public:
    explicit UndoFlattenImageCrop(BitmapShape* bitmap);
    ~UndoFlattenImageCrop() override;
    UndoFlattenImageCrop(const UndoFlattenImageCrop&) = delete;
    UndoFlattenImageCrop& operator=(const UndoFlattenImageCrop&) = delete;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    BitmapShape* bitmap = nullptr;
    Shape* crop = nullptr;
    Matrix2 transform;
    QImage keptImage;
    // Deletes the boundary while the flattening is in effect; null otherwise.
    UndoDeleteShapes* deleteCrop = nullptr;
};
