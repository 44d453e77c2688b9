/*
 * Attaches a crop shape to a bitmap through CropLink as soon as the step is built, and detaches it
 * on undo with the transform that was copied before the first attach.
 */
#include "undo/bitmap/UndoApplyCropToImage.h"

#include "shapes/bitmap/BitmapShape.h"
#include "undo/bitmap/CropLink.h"

#include <QCoreApplication>

UndoApplyCropToImage::UndoApplyCropToImage(BitmapShape* bitmap, Shape* crop)
    : bitmap(bitmap)
    , transform(bitmap->Transform)
    , crop(crop)
{
    Redo();
}

QString UndoApplyCropToImage::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoApplyCropToImage", "Apply Crop to Image", "undo name for 'Apply Crop to Image'");
}

void UndoApplyCropToImage::Undo()
{
    CropLink::Detach(bitmap, crop, transform);
}

void UndoApplyCropToImage::Redo()
{
    CropLink::Attach(bitmap, crop);
}
