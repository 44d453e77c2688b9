#include "undo/UndoDeleteShapes.h"

#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoShapeHost.h"

#include <QSet>

UndoDeleteShapes::UndoDeleteShapes(const QList<Shape*>& shapes, bool cut)
    : cut(cut)
{
    const CutRegistry* registry = ShapeContext::Registry();
    for (Shape* shape : shapes) {
        if (shape->IsLocked()) continue;
        Record r;
        r.shape = shape;
        if (registry) r.operations = registry->CutsOf(shape, false);
        r.selected = shape->IsSelected();
        records.append(r);
    }
    Redo();
}

UndoDeleteShapes::UndoDeleteShapes(Shape* shape)
    : UndoDeleteShapes(QList<Shape*> { shape }, false)
{
}

UndoDeleteShapes::~UndoDeleteShapes()
{
    if (!ownsShapes) return;
    for (const Record& r : records)
        delete r.shape;
}

QString UndoDeleteShapes::DisplayName() const
{
    return cut ? QStringLiteral("Cut selection") : QStringLiteral("Delete selection");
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
    for (Record& r : records) {
        Shape* shape = r.shape;
        r.anchor = static_cast<Shape*>(shape->prev);
        if (project) project->RemoveShape(shape, true);
        if (registry) registry->RemoveShape(shape);
        if (r.selected) gone.insert(shape);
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
        if (project) project->InsertShapeAfter(r.shape, true, r.anchor);
        if (registry) {
            for (CutSetting* op : r.operations)
                registry->AssignShape(r.shape, op);
        }
        r.anchor = nullptr;
        if (r.selected) restored.append(r.shape);
    }
    ownsShapes = false;
    if (selection) selection->SetSelection(restored);
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}
