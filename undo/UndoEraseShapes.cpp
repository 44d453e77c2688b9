#include "undo/UndoEraseShapes.h"

#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/ShapeRefCounts.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>
#include <QSet>

UndoEraseShapes::UndoEraseShapes(const QList<Record>& given)
    : records(given)
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (project) page = project->CurrentPageIndex();
    const CutRegistry* registry = ShapeContext::Registry();
    for (Record& r : records) {
        r.parent = r.shape->Parent;
        if (registry) r.operations = registry->CutsOf(r.shape, false);
    }
    Redo();
}

UndoEraseShapes::~UndoEraseShapes()
{
    for (const Record& r : records) {
        if (ownsOriginals)
            delete r.shape;
        else
            qDeleteAll(r.pieces);
    }
}

QString UndoEraseShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoEraseShapes", "Erase");
}

void UndoEraseShapes::InvalidateParents() const
{
    QSet<GroupShape*> done;
    for (const Record& r : records) {
        if (r.parent && !done.contains(r.parent)) {
            done.insert(r.parent);
            r.parent->InvalidateAll();
        }
    }
}

void UndoEraseShapes::SendChanged()
{
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_LAYERS_CHANGED);
    sendLaserEvent(LE_SELECTION_CHANGED);
}

void UndoEraseShapes::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    for (Record& r : records) {
        r.selected = r.shape->IsSelected();
        // The pieces join the operations before they are counted on the page,
        // and the shape leaves the page before its operations, so that the
        // use counts follow the exchange.
        if (registry && !r.operations.isEmpty()) registry->Assign(r.pieces, r.operations);
        Shape* anchor = static_cast<Shape*>(r.shape->prev);
        for (Shape* piece : r.pieces) {
            if (r.parent) {
                r.parent->InsertChild(piece, anchor, false);
                ChangeShapeRefCounts(piece, 1);
            } else if (project) {
                project->InsertShapeOnPage(piece, true, page, true, anchor);
            }
            anchor = piece;
        }
        if (r.selected && selection) {
            selection->Selection().Remove(r.shape);
            for (Shape* piece : r.pieces)
                selection->Selection().Add(piece);
        }
        if (r.parent) {
            r.parent->RemoveChild(r.shape, false);
            ChangeShapeRefCounts(r.shape, -1);
        } else if (project) {
            project->RemoveShapeFromPage(r.shape, true, page);
        }
        if (registry) registry->RemoveShape(r.shape);
    }
    InvalidateParents();
    ownsOriginals = true;
    SendChanged();
}

void UndoEraseShapes::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        Record& r = records[i];
        if (registry && !r.operations.isEmpty()) registry->AssignShape(r.shape, r.operations);
        auto* anchor = static_cast<Shape*>(r.pieces.first()->prev);
        if (r.parent) {
            r.parent->InsertChild(r.shape, anchor, false);
            ChangeShapeRefCounts(r.shape, 1);
        } else if (project) {
            project->InsertShapeOnPage(r.shape, true, page, true, anchor);
        }
        for (Shape* piece : r.pieces) {
            if (r.selected && selection) selection->Selection().Remove(piece);
            if (r.parent) {
                r.parent->RemoveChild(piece, false);
                ChangeShapeRefCounts(piece, -1);
            } else if (project) {
                project->RemoveShapeFromPage(piece, true, page);
            }
            if (registry) registry->RemoveShape(piece);
        }
        if (r.selected && selection) selection->Selection().Add(r.shape);
    }
    InvalidateParents();
    ownsOriginals = false;
    SendChanged();
}
