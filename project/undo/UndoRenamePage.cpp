/*
 * Changes a page's stored name as an undo step, applied on construction; the constructor, Undo and
 * Redo all go through Apply.
 */
#include "project/undo/UndoRenamePage.h"

#include "project/Project.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

UndoRenamePage::UndoRenamePage(int index, const QString& name)
    : pageIndex(index)
    , newName(name)
{
    // Read before Apply overwrites it.
    if (const Project* project = PageStepRules::CurrentProject()) oldName = project->PageStoredName(index);
    Apply(newName);
}

QString UndoRenamePage::DisplayName() const
{
    return QCoreApplication::translate("UndoRenamePage", "Rename Page");
}

void UndoRenamePage::Apply(const QString& name)
{
    Project* project = PageStepRules::CurrentProject();
    // The index is checked on each call, so a step whose page is out of range leaves the names
    // alone.
    if (!project || pageIndex < 0 || pageIndex >= project->PageCount()) return;
    project->SetPageName(pageIndex, name);
    PageStepRules::SendPagesChanged();
}

void UndoRenamePage::Undo()
{
    Apply(oldName);
}

void UndoRenamePage::Redo()
{
    Apply(newName);
}
