/*
 * Moves a page to another index as an undo step, applied on construction; Undo is the same move
 * with the indices swapped, and AbsorbPrevious joins consecutive moves.
 */
#include "project/undo/UndoMovePage.h"

#include "project/Project.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

UndoMovePage::UndoMovePage(int from, int to)
    : from(from)
    , to(to)
{
    PageStepRules::FinishViewEdit();
    Move(from, to);
}

QString UndoMovePage::DisplayName() const
{
    return QCoreApplication::translate("UndoMovePage", "Move Page");
}

qint32 UndoMovePage::TypeId() const
{
    return UndoTypeId::MovePage;
}

void UndoMovePage::Move(int a, int b)
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    project->MovePage(a, b);
    PageStepRules::SendPagesChanged();
}

void UndoMovePage::Undo()
{
    Move(to, from);
}

void UndoMovePage::Redo()
{
    Move(from, to);
}

bool UndoMovePage::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::MovePage) return false;
    auto* earlier = static_cast<UndoMovePage*>(previous);
    // The moves must chain: 1 to 2, then 2 to 3 becomes 1 to 3. Only this step's start changes, as
    // both moves are already done.
    if (earlier->to != from) return false;
    from = earlier->from;
    return true;
}
