/*
 * Decides whether the selected shapes can go to another page and, if so, pushes an undo step for
 * the move. Shapes count by their top-level shape throughout, so picking one part of a group
 * stands for the whole.
 */
#include "project/undo/ShapesToPage.h"

#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"
#include "project/undo/UndoMoveShapesToPage.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "undo/UndoManager.h"

namespace {

template<typename F> void forEachPageShape(const Project& project, F&& visit)
{
    const ProjectPage* page = project.CurrentPage();
    if (!page || !page->shapes.head) return;
    ShapeIterator it(static_cast<Shape*>(page->shapes.head));
    // The first visit comes before any Next, so a page without shapes has to be turned away above.
    for (bool more = true; more; more = it.Next(true))
        visit(it.Current());
}

} // namespace

QList<Shape*> CollectUniqueShapes(const QList<Shape*>& shapes)
{
    QList<Shape*> out;
    QSet<Shape*> seen;
    for (Shape* shape : shapes) {
        Shape* top = shape->TopLevelShape();
        // The set only answers whether a shape was met; the list keeps the order of first
        // appearance.
        if (seen.contains(top)) continue;
        seen.insert(top);
        out.append(top);
    }
    return out;
}

QSet<Shape*> CollectMovableShapes(const QList<Shape*>& selection)
{
    QSet<Shape*> set;
    for (Shape* shape : selection) {
        Shape* top = shape->TopLevelShape();
        if (!shape->IsLocked() && !top->IsLocked()) set.insert(top);
    }
    const Project* project = PageStepRules::CurrentProject();
    if (!project) return set;
    // Gathered first and added after the walk, so an array added here does not pull in further
    // arrays.
    QList<Shape*> arrays;
    forEachPageShape(*project, [&](Shape* s) {
        if (s->OwnerArray && set.contains(s->TopLevelShape())) arrays.append(s->OwnerArray->TopLevelShape());
    });
    for (Shape* array : std::as_const(arrays))
        if (!array->IsLocked()) set.insert(array);
    return set;
}

bool CanMoveShapesToPage(const QList<Shape*>& selection)
{
    const Project* project = PageStepRules::CurrentProject();
    if (!project) return false;
    const QSet<Shape*> set = CollectMovableShapes(selection);
    if (set.isEmpty()) return false;
    // A link is parted when just one end moves: a shape in the set whose OwnerArray is locked
    // gives true against false, and the move is refused.
    auto moved = [&set](Shape* s) { return set.contains(s->TopLevelShape()); };
    bool parted = false;
    forEachPageShape(*project, [&](Shape* s) {
        if (parted) return;
        if (s->HasFlag(Shape::IsUsedBy) && s->UsedBy && moved(s) != moved(s->UsedBy)) parted = true;
        if (s->OwnerArray && moved(s) != moved(s->OwnerArray)) parted = true;
    });
    return !parted;
}

bool MoveSelectionToPage(int page)
{
    PageStepRules::FinishViewEdit();
    const QList<Shape*> selection = PageStepRules::Selection();
    if (!CanMoveShapesToPage(selection)) return false;
    auto* step = new UndoMoveShapesToPage(selection, page);
    if (UndoManager* history = theApp.undoManager)
        history->Push(step);
    else
        delete step;
    return true;
}
