/*
 * Switches one page between its own stock setup and the project's. The constructor only stores the
 * two states, since the change is already in effect when the step is made. Undo and Redo each pass
 * one state to Apply.
 */
#include "project/undo/UndoChangeCncPageOverride.h"

#include "project/Project.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

UndoChangeCncPageOverride::UndoChangeCncPageOverride(int pageIndex, bool oldHasOwnSetup,
    const PageSetup& oldPageSetup, bool newHasOwnSetup, const PageSetup& newPageSetup)
    : pageIndex(pageIndex)
    , oldHasOwnSetup(oldHasOwnSetup)
    , newHasOwnSetup(newHasOwnSetup)
    , oldPageSetup(oldPageSetup)
    , newPageSetup(newPageSetup)
{
}

QString UndoChangeCncPageOverride::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeCncPageOverride", "Page Setup");
}

qint32 UndoChangeCncPageOverride::TypeId() const
{
    return UndoTypeId::ChangeCncPageOverride;
}

void UndoChangeCncPageOverride::Apply(bool own, const PageSetup& setup)
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    // Without an own setup the stored PageSetup goes unused: a page that went from following the
    // project to its own setup is undone by ResetPageSetup alone.
    if (own)
        project->SetPageSetupAt(pageIndex, setup);
    else
        project->ResetPageSetup(pageIndex);
    PageStepRules::SendPagesChanged();
}

void UndoChangeCncPageOverride::Undo()
{
    Apply(oldHasOwnSetup, oldPageSetup);
}

void UndoChangeCncPageOverride::Redo()
{
    Apply(newHasOwnSetup, newPageSetup);
}
