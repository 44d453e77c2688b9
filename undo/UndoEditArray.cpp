#include "undo/UndoEditArray.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

UndoEditArray::UndoEditArray(ArrayShape* array)
    : create(true)
    , toAdd(array->Sources)
    , array(array)
    , name(QT_TRANSLATE_NOOP("UndoEditArray", "Create Array"))
{
    Redo();
}

UndoEditArray::UndoEditArray(ArrayShape* array, const QList<Shape*>& shapes, bool remove)
    : array(array)
    , name(remove ? QT_TRANSLATE_NOOP("UndoEditArray", "Remove Array Shapes")
                  : QT_TRANSLATE_NOOP("UndoEditArray", "Add Array Shapes"))
{
    // Only shapes that can change membership are kept, so that undo never
    // touches a shape the edit left alone.
    for (Shape* shape : shapes) {
        if (remove ? shape->OwnerArray == array : shape->OwnerArray == nullptr)
            (remove ? toRemove : toAdd).append(shape);
    }
    if (!remove && toAdd.isEmpty()) toRemove.clear();
    Redo();
}

UndoEditArray::UndoEditArray(ArrayShape* array, const ArrayParams& parameters)
    : params(true)
    , array(array)
    , newParams(parameters)
    , oldParams(array->Params)
    , name(QT_TRANSLATE_NOOP("UndoEditArray", "Edit Grid Array"))
{
    Redo();
}

UndoEditArray::~UndoEditArray()
{
    if (!ownsArray) return;
    // The sources live on their pages; they must not point at a dead array.
    for (Shape* source : array->Sources) {
        if (source->OwnerArray == array) source->OwnerArray = nullptr;
    }
    delete array;
}

QString UndoEditArray::DisplayName() const
{
    return QCoreApplication::translate("UndoEditArray", name);
}

void UndoEditArray::SendChanged()
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoEditArray::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (create) {
        if (project) project->AddShape(array, true);
        UndoShapeRules::MarkCopiesDirty(array);
        ownsArray = !project;
    } else if (params) {
        array->Params = newParams;
        array->Rebuild(true);
    } else if (!toAdd.isEmpty()) {
        for (Shape* shape : toAdd) {
            if (shape->OwnerArray) continue; // already another array's source
            shape->OwnerArray = array;
            array->AddSourceShape(shape, true, false);
        }
    } else if (!toRemove.isEmpty()) {
        for (Shape* shape : toRemove) {
            if (shape->OwnerArray != array) continue;
            shape->OwnerArray = nullptr;
            array->RemoveSourceShape(shape, true);
        }
        if (array->Sources.isEmpty() && project) {
            project->RemoveShape(array, true);
            ownsArray = true;
        }
    }
    SendChanged();
}

void UndoEditArray::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (create) {
        array->ReleaseSources();
        if (project) project->RemoveShape(array, true);
        ownsArray = true;
    } else if (params) {
        array->Params = oldParams;
        array->Rebuild(true);
    } else if (!toAdd.isEmpty()) {
        for (Shape* shape : toAdd) {
            if (shape->OwnerArray != array) continue;
            shape->OwnerArray = nullptr;
            array->RemoveSourceShape(shape, true);
        }
    } else if (!toRemove.isEmpty()) {
        if (array->Sources.isEmpty() && ownsArray && project) {
            project->AddShape(array, true);
            ownsArray = false;
        }
        for (Shape* shape : toRemove) {
            if (shape->OwnerArray) continue;
            shape->OwnerArray = array;
            array->AddSourceShape(shape, true, false);
        }
    }
    SendChanged();
}
