#include "undo/UndoDuplicateArray.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "undo/UndoDuplicateShapes.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>

namespace {
void sendChanged()
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}
} // namespace

UndoDuplicateArray::UndoDuplicateArray(ArrayShape* array)
    : sourceArray(array)
{
    inner = new UndoDuplicateShapes(QList<Shape*>(array->Sources), nullptr);
    newArray = array->CloneEmpty();
    newArray->AddSourceShapes(inner->copier.Copies);
    UndoShapeHost* project = UndoShapeHost::Current();
    if (project) project->AddShape(newArray, true);
    ownsNewArray = !project;
    sendChanged();
}

UndoDuplicateArray::~UndoDuplicateArray()
{
    if (ownsNewArray) {
        newArray->ReleaseSources();
        delete newArray;
    }
    delete inner;
}

QString UndoDuplicateArray::DisplayName() const
{
    return QCoreApplication::translate("UndoDuplicateArray", "Duplicate Array");
}

void UndoDuplicateArray::Redo()
{
    inner->Redo();
    UndoShapeRules::MarkCopiesDirty(newArray);
    UndoShapeHost* project = UndoShapeHost::Current();
    if (project) project->AddShape(newArray, true);
    ownsNewArray = !project;
    sendChanged();
}

void UndoDuplicateArray::Undo()
{
    newArray->ReleaseSources();
    inner->Undo();
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        project->RemoveShape(newArray, true);
        ownsNewArray = true;
    }
    sendChanged();
}
