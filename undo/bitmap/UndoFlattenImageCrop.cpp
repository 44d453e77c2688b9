/*
 * Makes a bitmap's crop permanent and can take that back. Redo renders the cropped image, trims it
 * to the boundary's box, moves the bitmap to match and deletes the boundary; Undo brings back the
 * boundary, the kept image, the transform and the link. deleteCrop doubles as the state flag: it
 * is set only while the flattening is in effect, and each direction returns early when it is not
 * its turn.
 */
#include "undo/bitmap/UndoFlattenImageCrop.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// The pixels of the bitmap's image that the crop boundary's box covers, and
// their centre in the bitmap's own frame.
QRect CroppedArea(BitmapShape* bitmap, Shape* crop, const QSize& size, Point2& centre)
{
    if (bitmap->HalfWidth <= 0.0f || bitmap->HalfHeight <= 0.0f) return {};
    const float sx = float(size.width()) / (2.0f * bitmap->HalfWidth);
    const float sy = float(size.height()) / (2.0f * bitmap->HalfHeight);
    // Goes from world to the bitmap's own frame, then to pixels. With HalfWidth 50 and an image
    // 200 wide, sx is 2, so local x -50 maps to pixel 0 and 50 to 200.
    const Matrix2 toPixels = Matrix2::Multiply(bitmap->GetWorldTransform().Inverted(),
        Matrix2(sx, 0.0f, 0.0f, sy, bitmap->HalfWidth * sx, bitmap->HalfHeight * sy));
    const Rect2 box = crop->GetBounds();
    float left = 0, top = 0, right = 0, bottom = 0;
    const Point2 corners[4] = { Point2(box.x, box.y), Point2(box.x + box.width, box.y),
        Point2(box.x, box.y + box.height), Point2(box.x + box.width, box.y + box.height) };
    // All four corners are mapped because under rotation any of them can be the extreme one; the
    // first seeds the limits.
    for (int i = 0; i < 4; ++i) {
        const Point2 p = toPixels.Map(corners[i]);
        left = i ? std::min(left, p.x) : p.x;
        right = i ? std::max(right, p.x) : p.x;
        top = i ? std::min(top, p.y) : p.y;
        bottom = i ? std::max(bottom, p.y) : p.y;
    }
    // QRect takes inclusive corners, hence the -1: left 10.2 and right 20.5 cover columns 10 to
    // 20. A box off the image gives an empty rectangle.
    const QRect area = QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
        QPoint(int(std::ceil(right)) - 1, int(std::ceil(bottom)) - 1))
                           .intersected(QRect(QPoint(0, 0), size));
    // Reverses the scaling above: with sx 2 and HalfWidth 50, an area from 20 with width 60 has
    // its centre at 50 / 2 - 50 = -25.
    centre = Point2((float(area.x()) + float(area.width()) * 0.5f) / sx - bitmap->HalfWidth,
        (float(area.y()) + float(area.height()) * 0.5f) / sy - bitmap->HalfHeight);
    return area;
}

// Clears the data and its flag together; both directions call it after exchanging the image.
void DropEncodedImage(BitmapShape* bitmap)
{
    bitmap->EncodedImage.clear();
    bitmap->HasEncodedImage = false;
}

} // namespace

UndoFlattenImageCrop::UndoFlattenImageCrop(BitmapShape* bitmap)
    : bitmap(bitmap)
    , crop(bitmap->CropShape)
    , transform(bitmap->Transform)
{
    Redo();
}

UndoFlattenImageCrop::~UndoFlattenImageCrop()
{
    delete deleteCrop;
}

QString UndoFlattenImageCrop::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoFlattenImageCrop", "Flatten Image Mask", "undo name for 'Flatten Image Mask'");
}

void UndoFlattenImageCrop::Redo()
{
    if (!crop || deleteCrop) return;
    const QImage source = bitmap->SourceImage;
    bitmap->GetProcessedImage(); // the adjusted image the crop is rendered from
    QImage rendered = bitmap->RenderProcessedImage();
    Point2 centre;
    const QRect area
        = source.isNull() || rendered.isNull() ? QRect() : CroppedArea(bitmap, crop, rendered.size(), centre);
    // Nothing can be drawn (no image, no memory, a boundary off the image):
    // the crop stays as it is.
    if (area.isEmpty()) return;
    rendered = rendered.copy(area);
    // The boundary's outside is opaque white: an image without alpha keeps
    // its own grey format.
    if (!source.hasAlphaChannel()) rendered = rendered.convertToFormat(source.format());
    rendered.setDotsPerMeterX(source.dotsPerMeterX());
    rendered.setDotsPerMeterY(source.dotsPerMeterY());
    // Subtracting the mapped origin cancels the translation and leaves the shift alone. It is
    // taken before ReplaceImage, while the transform still matches the frame centre was measured
    // in.
    const Point2 offset = bitmap->Transform.Map(centre) - bitmap->Transform.Map(Point2(0.0f, 0.0f));

    keptImage = source;
    UndoShapeRules::Unlink(bitmap, crop);
    bitmap->ReplaceImage(rendered, Point2(1.0f, 1.0f), true, false, false, false);
    Matrix2 moved = bitmap->Transform;
    moved.Translate(offset);
    bitmap->SetTransform(moved);
    deleteCrop = new UndoDeleteShapes(crop);

    bitmap->GeometryChanged();
    bitmap->UpdatePixmaps();
    DropEncodedImage(bitmap);
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoFlattenImageCrop::Undo()
{
    if (!deleteCrop) return;
    // The boundary must be back before it can be linked to the bitmap again.
    deleteCrop->Undo();
    delete deleteCrop;
    deleteCrop = nullptr;
    bitmap->ReplaceImage(keptImage, Point2(1.0f, 1.0f), true, false, false, false);
    bitmap->SetTransform(transform);
    UndoShapeRules::Link(bitmap, crop);
    crop->InvalidateAll();
    DropEncodedImage(bitmap);
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
