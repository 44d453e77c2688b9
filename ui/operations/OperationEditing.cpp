/*
 * Works out what the operations list's commands do and pushes the result as undo steps. Most
 * functions only compute: they take lists of operations or shapes and return a new list, a plan or
 * a verdict, leaving the project alone. ChangeShapesOf, SelectPlannedShapes and DeleteOperations
 * then carry such results out, each inside one undo group. Linked operations shape the rules
 * throughout: they limit row moves, share shape changes and are deleted along with their primary.
 */
#include "ui/operations/OperationEditing.h"

#include "cnc/CutSetting.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/undo/UndoChangeCutOperationShapes.h"
#include "cnc/undo/UndoDeleteCutOperation.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/ShapeServices.h"
#include "shapes/Shape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoUngroupSingleShapes.h"

#include <QMap>

#include <memory>

namespace OperationEditing {

namespace {

bool IsGroupShape(Shape* shape)
{
    return shape && shape->GetType() == ShapeType::Group;
}

} // namespace

bool CanOrderBefore(const CutSetting* first, const CutSetting* second)
{
    return CutSetting::LinkOrderAllows(first, second);
}

// Walks from the row next to the moved one up to and including the target. Moving row 3 to row 1
// asks whether it may run before rows 2 and 1; moving row 0 to row 2 asks whether rows 1 and 2 may
// run before it. The range check up front guarantees that the endless loop meets the target.
bool CanMoveRow(const QList<CutSetting*>& rows, int from, int to)
{
    if (to < 0 || to == from || from < 0 || from >= rows.size() || to >= rows.size()) return false;
    const CutSetting* moved = rows[from];
    const int step = to < from ? -1 : 1;
    for (int row = from + step;; row += step) {
        const CutSetting* passed = rows[row];
        if (step < 0 ? !CanOrderBefore(moved, passed) : !CanOrderBefore(passed, moved)) return false;
        if (row == to) return true;
    }
}

QList<CutSetting*> ShapeTargets(CutSetting* op)
{
    QList<CutSetting*> targets;
    if (!op) return targets;
    targets.append(op);
    if (op->LinksShareShapes()) targets.append(op->LinkedOperations());
    return targets;
}

// With current shapes a and b, only b on the current page, and c selected, the result is a, c.
QList<Shape*> AssignedShapes(
    const QList<Shape*>& current, const QSet<Shape*>& currentPage, const QList<Shape*>& selection)
{
    QList<Shape*> shapes;
    for (Shape* shape : current)
        if (!currentPage.contains(shape)) shapes.append(shape);
    shapes.append(selection);
    return shapes;
}

QList<Shape*> AddedShapes(const QList<Shape*>& current, const QList<Shape*>& selection)
{
    QList<Shape*> shapes = current;
    // The set is updated as leaves are appended, so a leaf reached twice through the selection is
    // still added once. The current shapes keep their order and come first.
    QSet<Shape*> present(current.cbegin(), current.cend());
    for (Shape* leaf : CollectLeafShapesFromList(selection))
        if (!present.contains(leaf)) {
            present.insert(leaf);
            shapes.append(leaf);
        }
    return shapes;
}

QList<Shape*> RemovedShapes(const QList<Shape*>& current, const QList<Shape*>& selection)
{
    QList<Shape*> shapes = current;
    // A leaf that isn't in the list is ignored. Removing a from a, b, a leaves b, a.
    for (Shape* leaf : CollectLeafShapesFromList(selection))
        shapes.removeOne(leaf);
    return shapes;
}

void ChangeShapesOf(CutSetting* op, const QList<Shape*>& shapes)
{
    if (!op) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    // Each target gets the same list, which keeps operations that share shapes in step, and the
    // group lets one undo restore them all.
    for (CutSetting* target : ShapeTargets(op))
        history.Push(new UndoChangeCutOperationShapes(target, shapes));
    history.EndGroup();
}

// Filters the shapes to the page without repeats, gathers them under their top-level shapes, then
// sorts each top into wholly or partly used. For a group of a, b and c, an operation holding all
// three selects the group; one holding only a and b leaves those two over.
ShapeSelectionPlan PlanShapeSelection(const QList<Shape*>& shapes, const QSet<Shape*>& currentPage)
{
    QList<Shape*> onPage;
    for (Shape* shape : shapes)
        if (currentPage.contains(shape) && !onPage.contains(shape)) onPage.append(shape);

    // Keeps the tops in the order they were first met, because the map is sorted by pointer value.
    QList<Shape*> tops;
    QMap<Shape*, QList<Shape*>> byTop;
    for (Shape* shape : std::as_const(onPage)) {
        Shape* top = shape->TopLevelShape();
        if (!top) top = shape;
        if (!byTop.contains(top)) tops.append(top);
        byTop[top].append(shape);
    }

    ShapeSelectionPlan plan;
    for (Shape* top : std::as_const(tops)) {
        const QList<Shape*>& used = byTop[top];
        QList<Shape*> leaves = CollectLeafShapes(top);
        // Operations are compared by drawable leaves; a group shape left in this list could make a
        // fully used top look partly used.
        leaves.removeIf(IsGroupShape);
        bool whole = true;
        for (Shape* leaf : std::as_const(leaves))
            if (!used.contains(leaf)) {
                whole = false;
                break;
            }
        if (whole)
            plan.tops.append(top);
        else
            plan.leftOver.append(used);
    }
    return plan;
}

void SelectPlannedShapes(const ShapeSelectionPlan& plan, const QString& groupName)
{
    if (plan.tops.isEmpty() && plan.leftOver.isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(groupName);
    // Ungrouping has to come before the selection step, which selects the left-over leaves as
    // shapes of their own.
    if (!plan.leftOver.isEmpty()) history.Push(new UndoUngroupSingleShapes(plan.leftOver));
    history.Push(new UndoChangeSelection(plan.tops + plan.leftOver));
    history.EndGroup();
}

// With suffix "copy", "Part" becomes "Part copy", and duplicating that again keeps "Part copy".
// The comparison is case-sensitive.
QString DuplicateName(const QString& name, const QString& suffix)
{
    if (name.endsWith(suffix, Qt::CaseSensitive)) return name;
    return name + QLatin1Char(' ') + suffix;
}

// Selecting primary P and its member M1, with M2 also linked, gives M1, M2, P. A member selected
// without its primary brings in nothing else, and one listed earlier keeps its earlier place.
QList<CutSetting*> DeleteList(const QList<CutSetting*>& selected)
{
    QList<CutSetting*> list;
    for (CutSetting* op : selected) {
        if (!op) continue;
        if (op->isLinkPrimary)
            for (CutSetting* member : op->LinkedOperations())
                if (!list.contains(member)) list.append(member);
        if (!list.contains(op)) list.append(op);
    }
    return list;
}

// Null entries are not filtered here; DeleteList has already dropped them and put members ahead of
// their primary.
void DeleteOperations(const QList<CutSetting*>& operations)
{
    if (operations.isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    for (CutSetting* op : operations)
        history.Push(new UndoDeleteCutOperation(op));
    history.EndGroup();
}

} // namespace OperationEditing
