#pragma once

#include <QList>
#include <QSet>
#include <QString>

class CutSetting;
class Shape;

// The rules behind the operations list's commands, apart from its widgets.
// Every change of the project goes through undo steps of the application's
// history.
namespace OperationEditing {

// Whether first may run before second: false only when both are in one
// chain and second does not follow first in it; false when either is null.
bool CanOrderBefore(const CutSetting* first, const CutSetting* second);

// Whether the row at from may be dragged to to (rows are the list's
// operations in order): every operation passed on the way must allow it.
bool CanMoveRow(const QList<CutSetting*>& rows, int from, int to);

// The operation itself, then, when its chain shares shapes, the other members.
QList<CutSetting*> ShapeTargets(CutSetting* op);

// The new shape lists of Assign, Add and Remove. Assign keeps the current
// shapes that are not on the current page and takes the selection as it is;
// Add appends the selection's leaves not yet present; Remove drops the first
// occurrence of each selected leaf.
QList<Shape*> AssignedShapes(
    const QList<Shape*>& current, const QSet<Shape*>& currentPage, const QList<Shape*>& selection);
QList<Shape*> AddedShapes(const QList<Shape*>& current, const QList<Shape*>& selection);
QList<Shape*> RemovedShapes(const QList<Shape*>& current, const QList<Shape*>& selection);

// One undo group replacing the shapes of every shape target of op; pushed
// also when nothing changes.
void ChangeShapesOf(CutSetting* op, const QList<Shape*>& shapes);

// What selecting an operation's shapes selects: whole top-level shapes and
// groups where the operation holds all their leaves, and the left-over
// leaves of groups it uses only in part, which are ungrouped first.
struct ShapeSelectionPlan
{
    QList<Shape*> tops;
    QList<Shape*> leftOver;
};
ShapeSelectionPlan PlanShapeSelection(const QList<Shape*>& shapes, const QSet<Shape*>& currentPage);
// Pushes the plan as the named group; nothing for an empty plan.
void SelectPlannedShapes(const ShapeSelectionPlan& plan, const QString& groupName);

// The name of a duplicate: suffix appended after a blank unless the name
// already ends with it.
QString DuplicateName(const QString& name, const QString& suffix);

// The operations a delete of the selected ones removes, each once, in
// order: a chain primary brings its other members, front side first, before
// itself.
QList<CutSetting*> DeleteList(const QList<CutSetting*>& selected);
// One group of delete steps in list order; nothing for an empty list.
void DeleteOperations(const QList<CutSetting*>& operations);

} // namespace OperationEditing
