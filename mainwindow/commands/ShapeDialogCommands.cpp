/*
 * Turns the values and shapes a dialog hands over into steps of the global undo history. Each
 * recording function first returns if there is nothing to record, then prepares its shapes
 * completely, and only then pushes steps, so no empty group is left behind. The import step comes
 * before the steps that select or group the new shapes, because those refer to shapes the import
 * brings in. OffsetSettings only carries values between the preferences and the dialog.
 */
#include "mainwindow/commands/ShapeDialogCommands.h"

#include "app/Preferences.h"
#include "geometry/ShapeOffsetter.h"
#include "mainwindow/commands/ArraySelection.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/ShapesOutsideHistory.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Sets the layer on the shape and, through nested groups, on every descendant; the shape must not
// be null.
void SetLayerDeep(Shape* shape, Layer* layer)
{
    shape->SetLayer(layer);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* node = static_cast<GroupShape*>(shape)->Children.head; node; node = node->next)
        SetLayerDeep(static_cast<Shape*>(node), layer);
}

// True when every shape is a source of the same virtual array.
bool AllOfOneArray(const QList<Shape*>& shapes)
{
    const ArraySelectionClass found = ClassifyArraySelection(shapes);
    return found.oneArray && found.canRemove;
}

} // namespace

OffsetSettings OffsetSettings::FromPreferences(const Preferences& prefs)
{
    // Mirrors StoreTo field by field; a new setting has to be added to both, or it is lost between
    // two uses of the dialog.
    OffsetSettings s;
    s.direction = prefs.OffsetDirection;
    s.corners = prefs.OffsetCorners;
    s.distance = prefs.OffsetDistance;
    s.outerOnly = prefs.OffsetOuterOnly;
    s.selectOutput = prefs.OffsetSelectOutput;
    s.deleteOriginals = prefs.OffsetDeleteOriginals;
    s.optimizeOutput = prefs.OffsetOptimizeOutput;
    return s;
}

void OffsetSettings::StoreTo(Preferences& prefs) const
{
    prefs.OffsetDirection = direction;
    prefs.OffsetCorners = corners;
    prefs.OffsetDistance = distance;
    prefs.OffsetOuterOnly = outerOnly;
    prefs.OffsetSelectOutput = selectOutput;
    prefs.OffsetDeleteOriginals = deleteOriginals;
    prefs.OffsetOptimizeOutput = optimizeOutput;
}

bool OffsetShapes(const QList<Shape*>& shapes, const OffsetSettings& settings, Layer* layer)
{
    QList<Shape*> inputs;
    // Null entries are dropped once here; the offset passes, the array test and the deletion all
    // use this filtered list.
    for (Shape* shape : shapes)
        if (shape) inputs.append(shape);
    if (inputs.isEmpty()) return false;

    // Inward and both shrink first; both grows in a second pass.
    const bool inward = settings.direction == 1 || settings.direction == 2;
    // The second slot stays empty unless the direction is 2. With distance 3, direction 1 gives
    // one pass of -3, direction 2 gives -3 and then +3, and other values give one pass of +3.
    std::unique_ptr<ShapeOffsetter> passes[2];
    passes[0] = std::make_unique<ShapeOffsetter>();
    passes[0]->delta = inward ? -settings.distance : settings.distance;
    if (settings.direction == 2) {
        passes[1] = std::make_unique<ShapeOffsetter>();
        passes[1]->delta = settings.distance;
    }
    QList<Shape*> results;
    for (auto& pass : passes) {
        if (!pass) continue;
        pass->joinMode = settings.corners;
        pass->inputs = inputs;
        pass->outerOnly = settings.outerOnly;
        pass->Offset(false, settings.optimizeOutput);
        if (Shape* result = pass->result) {
            // Takes the shape away from the offsetter, which is destroyed when this function
            // returns while the shape lives on in the history.
            pass->result = nullptr;
            SetLayerDeep(result, layer);
            results.append(result);
        }
    }
    // Leaves before the group is opened, so the originals stay even when deleteOriginals is set.
    if (results.isEmpty()) return false;

    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(
        QCoreApplication::translate("MainWindow", "Offset shapes", "undo name for 'Offset Shapes'"));
    history.Push(new UndoImportShape(results,
        QCoreApplication::translate("MainWindow", "Offset", "undo name for 'Offset' single shape"),
        AllOfOneArray(inputs)));
    if (settings.deleteOriginals) history.Push(new UndoDeleteShapes(inputs, false));
    if (settings.selectOutput) history.Push(new UndoChangeSelection(results));
    history.EndGroup();
    return true;
}

void RecordCircularArray(QList<Shape*>& copies, const QList<Shape*>& selection, bool useLastAsCenter,
    bool selectResults, bool groupResults)
{
    if (copies.isEmpty()) return;
    // The dialog's copies were on the page without a step; the import below
    // makes them.
    TakeShapesOutsideHistory(copies);
    // One name serves both the group and the import step inside it.
    const QString name = QCoreApplication::translate(
        "MainWindow", "Create Circular Array", "undo name for 'Create circular array'");
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(name);
    history.Push(new UndoImportShape(copies, name, false));
    // Grouping implies selecting: groupResults alone also pushes the selection step, and the group
    // takes exactly the selected shapes.
    if (selectResults || groupResults) {
        QList<Shape*> kept = selection;
        // The centre is the last selected shape and stays out of the result: selection a, centre
        // with copies c1, c2 gives a, c1, c2.
        if (useLastAsCenter && !kept.isEmpty()) kept.removeLast();
        kept += copies;
        history.Push(new UndoChangeSelection(kept));
        if (groupResults) history.Push(new UndoGroupShapes(kept));
    }
    history.EndGroup();
    copies.clear();
}

void RecordCopyAlongPath(const QList<Shape*>& copies, Shape* copied, bool selectResults)
{
    if (copies.isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    history.Push(new UndoImportShape(copies,
        QCoreApplication::translate("MainWindow", "Copy along path", "undo name for 'Copy along path'"),
        false));
    if (selectResults) {
        QList<Shape*> selected;
        if (copied) selected.append(copied);
        selected += copies;
        // Joins the import pushed just above, so one undo takes back both; the import must
        // therefore be pushed first.
        history.AppendToLast(new UndoChangeSelection(selected));
    }
}

Matrix2 TracePixelTransform(
    const Matrix2& bitmap, float halfWidth, float halfHeight, int pixelWidth, int pixelHeight)
{
    // A pixel (px, py) stands at (-x0 + px * sx, -y0 + py * sy) in the
    // bitmap's own coordinates: the pixel size scales the inputs' axes.
    const float sx = pixelWidth > 0 ? 2.0f * halfWidth / float(pixelWidth) : 1.0f;
    // A pixel count of zero or less falls back to scale 1 instead of dividing by it.
    const float sy = pixelHeight > 0 ? 2.0f * halfHeight / float(pixelHeight) : 1.0f;
    Matrix2 m = bitmap;
    // The image corner (-halfWidth, -halfHeight) sent through the bitmap's transform. For an
    // untransformed bitmap of half size 50 x 25 with 200 x 100 pixels the offset is (-50, -25) and
    // both scales are 0.5, so pixel (200, 100) lands on (50, 25).
    m.dx = bitmap.dx - bitmap.m11 * halfWidth - bitmap.m21 * halfHeight;
    m.dy = bitmap.dy - bitmap.m12 * halfWidth - bitmap.m22 * halfHeight;
    // Each axis is scaled as a whole, m11 with m12 and m21 with m22, so the bitmap's rotation and
    // skew carry over to the trace.
    m.m11 = bitmap.m11 * sx;
    m.m12 = bitmap.m12 * sx;
    m.m21 = bitmap.m21 * sy;
    m.m22 = bitmap.m22 * sy;
    return m;
}

Shape* RecordTrace(BitmapShape* bitmap, const QList<Shape*>& traced, int pixelWidth, int pixelHeight,
    bool deleteBitmap, Layer* layer)
{
    if (!bitmap || traced.isEmpty()) return nullptr;
    auto* group = new GroupShape;
    for (Shape* shape : traced) {
        SetLayerDeep(shape, layer);
        group->AddChild(shape, false);
    }
    group->SetLayer(layer);
    // Only the group gets the transform; the traced shapes inside keep their pixel coordinates.
    group->SetTransform(TracePixelTransform(
        bitmap->Transform, bitmap->HalfWidth, bitmap->HalfHeight, pixelWidth, pixelHeight));
    // Comes after the children and the transform are set, since the bounds depend on both.
    group->UpdateBounds(0);
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    // The bitmap's transform and half sizes have been read above, before its deletion is recorded.
    if (deleteBitmap) history.Push(new UndoDeleteShapes(bitmap));
    history.Push(new UndoImportShape(group,
        QCoreApplication::translate("MainWindow", "Trace Bitmap", "undo name for 'Trace Bitmap'"), true));
    history.EndGroup();
    return group;
}
