#include "undo/bitmap/CropLink.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoShapeRules.h"

namespace CropLink {
namespace {

void Refresh(BitmapShape* bitmap, Shape* crop)
{
    crop->InvalidateAll();
    bitmap->GeometryChanged();
    bitmap->UpdatePixmaps();
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

} // namespace

void Attach(BitmapShape* bitmap, Shape* crop)
{
    UndoShapeRules::Link(bitmap, crop);
    Refresh(bitmap, crop);
}

void Detach(BitmapShape* bitmap, Shape* crop, const Matrix2& transform)
{
    UndoShapeRules::Unlink(bitmap, crop);
    bitmap->SetTransform(transform);
    Refresh(bitmap, crop);
}

} // namespace CropLink
