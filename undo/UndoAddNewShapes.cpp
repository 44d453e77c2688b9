#include "undo/UndoAddNewShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoAddNewShapes::UndoAddNewShapes(const QList<Shape*>& shapes, bool notifyLayers)
    : notifyLayers(notifyLayers)
    , shapes(shapes)
{
    Redo();
}

UndoAddNewShapes::UndoAddNewShapes(Shape* shape, bool notifyLayers)
    : UndoAddNewShapes(QList<Shape*> { shape }, notifyLayers)
{
}

UndoAddNewShapes::~UndoAddNewShapes()
{
    if (ownsShapes) qDeleteAll(shapes);
}

QString UndoAddNewShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoAddNewShapes", "Add new shapes", "undo name for 'Add new shapes'");
}

void UndoAddNewShapes::Redo()
{
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        for (Shape* shape : shapes)
            project->AddShape(shape, true);
        ownsShapes = false;
    } else {
        ownsShapes = true; // nowhere to put them: they stay with the step
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
    if (notifyLayers) sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoAddNewShapes::Undo()
{
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        for (Shape* shape : shapes)
            project->RemoveShape(shape, true);
        ownsShapes = true;
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
    if (notifyLayers) sendLaserEvent(LE_LAYERS_CHANGED);
}
