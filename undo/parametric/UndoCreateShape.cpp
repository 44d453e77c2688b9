/*
 * Places and sizes a shape on construction, then moves it in and out of the current project.
 * Derived constructors call Redo once this shared setup is done. Ownership changes with each add
 * or removal, so the destructor deletes only a shape the project does not hold.
 */
#include "undo/parametric/UndoCreateShape.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ShapeContext.h"
#include "shapes/parametric/SizedShape.h"
#include "undo/UndoShapeHost.h"

UndoCreateShape::UndoCreateShape(
    SizedShape* created, const Point2& position, const Point2& size, Layer* layer, bool flipByDevice)
    : shape(created)
{
    shape->SetLayer(layer);
    Matrix2 t;
    if (flipByDevice) {
        const float sx = ShapeContext::MirrorX() ? -1.0f : 1.0f;
        // The test runs the other way round from MirrorX: y is negated when MirrorY is false.
        const float sy = ShapeContext::MirrorY() ? 1.0f : -1.0f;
        t.Scale(sx, sy);
    }
    t.SetTranslation(position);
    shape->SetTransform(t);
    // Halved: a size of 100 by 40 is passed on as 50 by 20.
    shape->SetSize(Point2(size.x * 0.5f, size.y * 0.5f));
}

UndoCreateShape::~UndoCreateShape()
{
    if (ownsShape) delete shape;
}

void UndoCreateShape::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    // Without a project the step keeps ownership and sends no events.
    if (!project) return;
    project->AddShape(shape, true);
    ownsShape = false;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoCreateShape::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project || ownsShape) return;
    project->RemoveShape(shape, true);
    ownsShape = true;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}
