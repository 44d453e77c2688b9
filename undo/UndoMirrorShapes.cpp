#include "undo/UndoMirrorShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoMirrorShapes::UndoMirrorShapes(const QList<Shape*>& shapes, const Matrix2& mirror)
{
    for (Shape* shape : shapes) {
        Shape* copy = shape->Clone(nullptr);
        copy->SetTransform(Matrix2::Multiply(copy->Transform, mirror));
        copies.append(copy);
    }
    Redo();
}

UndoMirrorShapes::~UndoMirrorShapes()
{
    if (ownsCopies) qDeleteAll(copies);
}

QString UndoMirrorShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoMirrorShapes", "Mirror Selection");
}

void UndoMirrorShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return; // without a project the copies stay with the step
    for (Shape* copy : copies)
        project->AddShape(copy, true);
    ownsCopies = false;
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoMirrorShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return;
    for (Shape* copy : copies)
        project->RemoveShape(copy, true);
    ownsCopies = true;
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
