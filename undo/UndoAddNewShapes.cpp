/*
 * Puts new shapes on the page or into a group, and takes them off again on undo. The constructor
 * already performs the step through Redo. Ownership moves with the shapes: ownsShapes tells the
 * destructor whether they are held by the step or by their page or group.
 */
#include "undo/UndoAddNewShapes.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "undo/UndoShapeRules.h"

#include "undo/UndoShapeHost.h"
#include <QSet>

#include <QCoreApplication>

UndoAddNewShapes::UndoAddNewShapes(
    const QList<Shape*>& shapes, ArrayShape* array, bool notifyLayers, GroupShape* parent)
    : notifyLayers(notifyLayers)
    , shapes(shapes)
    , array(array)
    , parent(parent)
{
    Redo();
}

// Delegates with no parent group, so Redo runs once, in the other constructor.
UndoAddNewShapes::UndoAddNewShapes(Shape* shape, ArrayShape* array, bool notifyLayers)
    : UndoAddNewShapes(QList<Shape*> { shape }, array, notifyLayers)
{
}

UndoAddNewShapes::~UndoAddNewShapes()
{
    // After an undo nothing else holds the shapes, so dropping the step deletes them.
    if (ownsShapes) qDeleteAll(shapes);
}

QString UndoAddNewShapes::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoAddNewShapes", "Add new shapes", "undo name for 'Add new shapes'");
}

void UndoAddNewShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    QList<ArrayShape*> owners;
    QSet<ArrayShape*> seen;
    for (Shape* shape : shapes) {
        // A shape that kept its array link on undo goes back among its sources.
        if (!array && shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
            auto* own = static_cast<ArrayShape*>(shape->OwnerArray);
            // Several shapes may belong to one array. The set keeps it from being listed twice, so
            // its copies are marked dirty once, after all shapes are back.
            if (!seen.contains(own)) {
                seen.insert(own);
                owners.append(own);
            }
            own->AddSourceShape(shape, true, false);
        }
        if (parent)
            parent->AddChild(shape, false);
        else if (project)
            project->AddShape(shape, true);
    }
    if (parent) parent->InvalidateAll();
    if (array) {
        // The sources are added in one call, after the loop has placed every shape on the page or
        // in the group.
        array->AddSourceShapes(shapes);
        UndoShapeRules::MarkCopiesDirty(array);
    } else {
        for (ArrayShape* own : owners)
            UndoShapeRules::MarkCopiesDirty(own);
    }
    ownsShapes = !parent && !project; // nowhere to put them: they stay with the step
    sendLaserEvent(LE_PROJECT_MODIFIED);
    if (notifyLayers) sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoAddNewShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    for (Shape* shape : shapes) {
        if (array) {
            array->RemoveSourceShape(shape, true);
            // The link can be cleared here because the step remembers the array itself, and Redo
            // adds the shapes to it again.
            shape->OwnerArray = nullptr;
        } else if (shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
            // The link stays so that redo finds the array again.
            static_cast<ArrayShape*>(shape->OwnerArray)->RemoveSourceShape(shape, true);
        }
        if (parent)
            parent->RemoveChild(shape, false);
        else if (project)
            project->RemoveShape(shape, true);
    }
    if (parent) parent->InvalidateAll();
    // Without a group or project nothing was taken out, so the flag keeps the value Redo gave it.
    // Claiming shapes that are still on a page would delete them twice.
    if (parent || project) ownsShapes = true;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    if (notifyLayers) sendLaserEvent(LE_LAYERS_CHANGED);
}
