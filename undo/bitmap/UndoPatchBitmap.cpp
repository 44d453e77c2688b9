/*
 * Writes a PixelPatch into a bitmap's source image, with the edited pixels going forward and the
 * earlier ones going back. Both directions run through Apply, which leaves the bitmap alone and
 * sends no event when the image size no longer matches or the patch yields a null image.
 */
#include "undo/bitmap/UndoPatchBitmap.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QRect>

UndoPatchBitmap::UndoPatchBitmap(
    BitmapShape* bitmap, const QImage& before, const QImage& after, const QRect& changed, const QString& name)
    : name(name)
    , bitmap(bitmap)
    , scaleX(bitmap->Transform.m11)
    , scaleY(bitmap->Transform.m22)
    , patch(before, after, changed)
{
    if (!patch.IsEmpty()) Apply(true);
}

QString UndoPatchBitmap::DisplayName() const
{
    return name;
}

void UndoPatchBitmap::Apply(bool after)
{
    const QImage& current = bitmap->SourceImage;
    if (current.width() != patch.width || current.height() != patch.height) return;
    const QImage image = after ? patch.ApplyAfter(current) : patch.ApplyBefore(current);
    if (image.isNull()) return;
    // Both directions pass the scale recorded at construction.
    bitmap->ReplaceImage(image, Point2(scaleX, scaleY), false, false, false, false);
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoPatchBitmap::Undo()
{
    Apply(false);
}

void UndoPatchBitmap::Redo()
{
    Apply(true);
}
