/*
 * The mirror of applying a crop: Redo, run once by the constructor, detaches the crop shape with
 * the transform recorded beforehand, and Undo attaches it again.
 */
#include "undo/bitmap/UndoRemoveCropFromImage.h"

#include "shapes/bitmap/BitmapShape.h"
#include "undo/bitmap/CropLink.h"

#include <QCoreApplication>

UndoRemoveCropFromImage::UndoRemoveCropFromImage(BitmapShape* bitmap, Shape* crop)
    : bitmap(bitmap)
    , transform(bitmap->Transform)
    , crop(crop)
{
    Redo();
}

QString UndoRemoveCropFromImage::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoRemoveCropFromImage", "Remove Crop from Image", "undo name for 'Remove Crop from Image'");
}

void UndoRemoveCropFromImage::Undo()
{
    CropLink::Attach(bitmap, crop);
}

void UndoRemoveCropFromImage::Redo()
{
    CropLink::Detach(bitmap, crop, transform);
}
