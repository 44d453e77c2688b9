/*
 * Swaps two parallel lists of shapes pair by pair, using one routine that runs forwards for redo
 * and backwards for undo. The constructor makes the first exchange itself, and the applied flag
 * tells the destructor which list is out of the project.
 */
#include "undo/UndoReplaceShapes.h"

#include "core/CutRegistry.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoShapeHost.h"

UndoReplaceShapes::UndoReplaceShapes(
    const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name)
    : oldShapes(oldShapes)
    , newShapes(newShapes)
    , name(name)
{
    Redo();
}

// With three old shapes and two new ones, only the first two old shapes were taken out, so the
// third must not be deleted.
UndoReplaceShapes::~UndoReplaceShapes()
{
    // Only the list that is out of the project belongs to the step.
    if (applied)
        qDeleteAll(oldShapes.mid(0, qMin(oldShapes.size(), newShapes.size())));
    else
        qDeleteAll(newShapes);
}

QString UndoReplaceShapes::DisplayName() const
{
    return name;
}

void UndoReplaceShapes::Exchange(const QList<Shape*>& from, const QList<Shape*>& to)
{
    UndoShapeHost* project = UndoShapeHost::Current();
    UndoSelectionHost* selection = UndoSelectionHost::Current();
    CutRegistry* registry = ShapeContext::Registry();
    // A shorter replacement list would leave old shapes without a partner.
    const qsizetype n = qMin(from.size(), to.size());
    for (qsizetype i = 0; i < n; ++i) {
        Shape* a = from.at(i);
        Shape* b = to.at(i);
        // Read before the removal, because b has to go in behind the shape that a followed.
        auto* anchor = static_cast<Shape*>(a->prev);
        if (project) {
            project->RemoveShape(a, false);
            project->InsertShapeAfter(b, false, anchor);
        }
        if (registry) registry->ReplaceShape(a, b);
        if (a->IsSelected() && selection) selection->Selection().ReplaceShape(a, b);
        if (a->OwnerArray && a->OwnerArray->GetType() == ShapeType::VirtualArray) {
            auto* array = static_cast<ArrayShape*>(a->OwnerArray);
            // The array link is handed over only when the array really lists a as a source; its
            // slot index stays the same.
            const qsizetype at = array->Sources.indexOf(a);
            if (at >= 0) {
                array->Sources[at] = b;
                a->OwnerArray = nullptr;
                b->OwnerArray = array;
                b->InvalidateAll();
                array->InvalidateAll();
                array->Dirty = 1;
            }
        }
    }
}

void UndoReplaceShapes::Redo()
{
    Exchange(oldShapes, newShapes);
    applied = true;
}

void UndoReplaceShapes::Undo()
{
    Exchange(newShapes, oldShapes);
    applied = false;
}
