#include "undo/UndoDeleteShapes.h"

#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"
#include "undo/text/UndoChangeTextString.h"

#include <QCoreApplication>
#include <QSet>

UndoDeleteShapes::UndoDeleteShapes(const QList<Shape*>& shapes, bool cut)
    : cut(cut)
{
    const CutRegistry* registry = ShapeContext::Registry();
    for (Shape* shape : shapes) {
        if (shape->IsLocked()) continue;
        Record r;
        r.Capture(shape, registry);
        records.append(r);
    }
    Redo();
}

UndoDeleteShapes::UndoDeleteShapes(Shape* shape)
    : cut(false)
{
    const CutRegistry* registry = ShapeContext::Registry();
    if (!shape->IsLocked()) {
        Record r;
        r.Capture(shape, registry);
        records.append(r);
    }
    ownOperation = shape->GetFirstOperation();
    if (ownOperation) ownOperationIndex = CutSettingServices::BuildIndex(ownOperation);
    Redo();
}

bool UndoDeleteShapes::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::ChangeTextString) return false;
    auto* edit = static_cast<UndoChangeTextString*>(previous);
    if (!edit->newText.trimmed().isEmpty()) return false;
    bool deleted = false;
    for (const Record& r : std::as_const(records))
        deleted |= r.shape == edit->text;
    if (!deleted) return false;
    edit->Undo();
    return true;
}

UndoDeleteShapes::~UndoDeleteShapes()
{
    if (ownsShapes) DeleteRecordedShapes(records);
}

QString UndoDeleteShapes::DisplayName() const
{
    return cut ? QCoreApplication::translate("UndoDeleteShapes", "Cut selection")
               : QCoreApplication::translate("UndoDeleteShapes", "Delete selection");
}

qint32 UndoDeleteShapes::TypeId() const
{
    return UndoTypeId::DeleteShapes;
}

void UndoDeleteShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    QList<Shape*> kept = selection ? selection->Selection().shapes : QList<Shape*>();
    QSet<Shape*> gone;
    QSet<Shape*> deleted;
    for (const Record& r : records)
        deleted.insert(r.shape);
    for (Record& r : records) {
        Shape* shape = r.shape;
        r.Unlink();
        r.arrayRemoved = false;
        if (r.array) {
            shape->OwnerArray = nullptr;
            const bool left = r.array->RemoveSourceShape(shape, true);
            // An array that is itself deleted goes through its own record.
            if (!left && project && project->HasShape(r.array) && !deleted.contains(r.array)) {
                r.arrayRemoved = true;
                r.arrayAnchor = static_cast<Shape*>(r.array->prev);
                project->RemoveShape(r.array, true);
            }
        } else if (!r.sources.isEmpty()) {
            auto* array = static_cast<ArrayShape*>(shape);
            array->ReleaseSources();
            const QList<Shape*> current = array->Sources;
            for (Shape* source : current)
                array->RemoveSourceShape(source, true);
        }
        r.anchor = static_cast<Shape*>(shape->prev);
        if (project) project->RemoveShape(shape, true);
        if (registry) registry->RemoveShape(shape);
        if (r.selected && shape->GetType() != ShapeType::VirtualArray) gone.insert(shape);
    }
    ownsShapes = true;
    kept.removeIf([&gone](Shape* s) { return gone.contains(s); });
    if (selection) selection->SetSelection(kept);
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoDeleteShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    QList<Shape*> restored = selection ? selection->Selection().shapes : QList<Shape*>();
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        Record& r = records[i];
        r.AssignOperations(registry);
        if (project) project->InsertShapeAfter(r.shape, true, r.anchor);
        r.anchor = nullptr;
        if (r.arrayRemoved && project) project->InsertShapeAfter(r.array, true, r.arrayAnchor);
        r.arrayRemoved = false;
        r.Relink();
        r.RestoreArrayMembership(r.shape, registry);
        if (r.selected && r.shape->GetType() != ShapeType::VirtualArray) restored.append(r.shape);
    }
    if (ownOperation) CutSettingServices::SetBuildIndex(ownOperation, ownOperationIndex);
    ownsShapes = false;
    if (selection) selection->SetSelection(restored);
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}
