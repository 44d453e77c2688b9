#include "undo/UndoDeleteListOfShapes.h"

#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/ShapeRefCounts.h"
#include "undo/UndoShapeHost.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QSet>

UndoDeleteListOfShapes::UndoDeleteListOfShapes(const QList<Shape*>& shapes, bool useCurrentPage)
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (useCurrentPage && project) page = project->CurrentPageIndex();
    const CutRegistry* registry = ShapeContext::Registry();
    for (Shape* shape : shapes) {
        Record r;
        r.parent = shape->Parent;
        r.Capture(shape, registry);
        if (r.parent && !parents.contains(r.parent)) parents.append(r.parent);
        records.append(r);
    }
    Redo();
}

UndoDeleteListOfShapes::~UndoDeleteListOfShapes()
{
    if (!ownsShapes) return;
    DeleteRecordedShapes(records);
    for (const RemovedGroup& g : removedGroups)
        delete g.group;
}

QString UndoDeleteListOfShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoDeleteListOfShapes", "Delete shapes");
}

void UndoDeleteListOfShapes::TakeFromPage(Shape* shape) const
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return;
    if (page != -1)
        project->RemoveShapeFromPage(shape, true, page);
    else
        project->RemoveShape(shape, true);
}

void UndoDeleteListOfShapes::PutOnPage(Shape* shape, Shape* anchor) const
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return;
    if (page != -1)
        project->InsertShapeOnPage(shape, true, page, true, anchor);
    else
        project->InsertShapeAfter(shape, true, anchor);
}

void UndoDeleteListOfShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    QSet<Shape*> deleted;
    for (const Record& r : records)
        deleted.insert(r.shape);
    QList<GroupShape*> emptied;
    for (Record& r : records) {
        Shape* shape = r.shape;
        r.Unlink();
        r.arrayRemoved = false;
        if (r.array) {
            shape->OwnerArray = nullptr;
            const bool left = r.array->RemoveSourceShape(shape, true);
            if (!left && project && project->HasShape(r.array) && !deleted.contains(r.array)) {
                r.arrayRemoved = true;
                r.arrayAnchor = static_cast<Shape*>(r.array->prev);
                TakeFromPage(r.array);
            }
        } else if (!r.sources.isEmpty()) {
            auto* array = static_cast<ArrayShape*>(shape);
            array->ReleaseSources();
            const QList<Shape*> current = array->Sources;
            for (Shape* source : current) {
                array->RemoveSourceShape(source, true);
                if (registry) registry->RemoveShape(source);
            }
        }
        r.anchor = static_cast<Shape*>(shape->prev);
        if (r.parent) {
            r.parent->RemoveChild(shape, false);
            // The page still holds the group; the member's counts go here.
            ChangeShapeRefCounts(shape, -1);
            if (!r.parent->Children.head) emptied.append(r.parent);
        } else {
            if (r.selected && selection) selection->Selection().Remove(shape);
            TakeFromPage(shape);
        }
        if (registry) registry->RemoveShape(shape);
    }
    for (GroupShape* group : emptied) {
        while (group->Parent && group->Parent->Children.count == 1)
            group = group->Parent;
        RemovedGroup g { group->Parent, static_cast<Shape*>(group->prev), group, group->IsSelected() };
        if (g.parent)
            g.parent->RemoveChild(group, false);
        else
            TakeFromPage(group);
        if (g.selected && selection) selection->Selection().Remove(group);
        removedGroups.append(g);
    }
    for (GroupShape* parent : parents)
        parent->InvalidateAll();
    ownsShapes = true;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}

void UndoDeleteListOfShapes::Undo()
{
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    for (qsizetype i = removedGroups.size() - 1; i >= 0; --i) {
        const RemovedGroup& g = removedGroups.at(i);
        if (g.parent)
            g.parent->InsertChild(g.group, g.anchor, false);
        else
            PutOnPage(g.group, g.anchor);
        if (g.selected && selection) selection->Selection().Add(g.group);
    }
    removedGroups.clear();
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        Record& r = records[i];
        // Assigned first, so the use counts raised below include the operations.
        r.AssignOperations(registry);
        if (r.parent) {
            r.parent->InsertChild(r.shape, r.anchor, false);
            ChangeShapeRefCounts(r.shape, 1);
        } else {
            PutOnPage(r.shape, r.anchor);
            if (r.selected && selection) selection->Selection().Add(r.shape);
        }
        if (r.arrayRemoved) PutOnPage(r.array, r.arrayAnchor);
        r.arrayRemoved = false;
        r.Relink();
        r.RestoreArrayMembership(r.shape, registry);
    }
    for (GroupShape* parent : parents)
        parent->InvalidateAll();
    ownsShapes = false;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
}
