#pragma once

// What the shape dialogs' results turn into, headless: the offset of the
// selection with the stored settings, the copies of a circular array and of
// copy along path, and the group a bitmap trace lands in. Each records its
// edits as undo steps of the global history; nothing to do records nothing.
// GUI thread only.

#include "core/Matrix2.h"
#include "editor/ShapeToolDialogs.h"

#include <QList>

class BitmapShape;
class Layer;
class Preferences;
class Shape;

// The offset dialog's values as the preferences keep them.
struct OffsetSettings : OffsetDialogValues
{
    static OffsetSettings FromPreferences(const Preferences& prefs);
    void StoreTo(Preferences& prefs) const;
    bool operator==(const OffsetSettings&) const = default;
};

// Offsets the shapes (the selection, in selection order) and records the
// result groups on the layer in one undo group "Offset shapes": inward (or
// the only) result first, then the outward one. The result is imported with
// selection restoring only when every shape belongs to one and the same
// virtual array. False when no result came out.
bool OffsetShapes(const QList<Shape*>& shapes, const OffsetSettings& settings, Layer* layer);

// The copies a circular array dialog added to the project as its preview,
// recorded in one undo group "Create Circular Array": they leave the project
// and come back through the history. With select or group results the
// selection (less its last shape when that is the centre) plus the copies
// is selected, and grouped with group results. The copies list is emptied.
void RecordCircularArray(QList<Shape*>& copies, const QList<Shape*>& selection, bool useLastAsCenter,
    bool selectResults, bool groupResults);

// The copies of copy along path in one step "Copy along path"; with select
// results the copied shape and the copies are selected in that same step.
void RecordCopyAlongPath(const QList<Shape*>& copies, Shape* copied, bool selectResults);

// The transform that puts a trace's pixel coordinates onto the bitmap: pixel
// (0, 0) lands on the image's corner (-half width, -half height) and pixel
// (pixelWidth, pixelHeight) on the opposite one, through the bitmap's own
// transform.
Matrix2 TracePixelTransform(
    const Matrix2& bitmap, float halfWidth, float halfHeight, int pixelWidth, int pixelHeight);

// The traced shapes into a new group on the layer, placed over the bitmap,
// in one undo group "Trace Bitmap"; deleteBitmap deletes the bitmap in the
// same group. The group, or null (nothing recorded) without traced shapes.
Shape* RecordTrace(BitmapShape* bitmap, const QList<Shape*>& traced, int pixelWidth, int pixelHeight,
    bool deleteBitmap, Layer* layer);
