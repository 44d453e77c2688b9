/*
 * Makes another page current as an undo step, applied on construction. The selection is emptied
 * before the switch, and Undo brings it back after returning to the earlier page. Both directions
 * mark the project modified and send LE_PROJECT_REPLACED.
 */
#include "project/undo/UndoChangePage.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

UndoChangePage::UndoChangePage(int target)
    : targetPage(target)
{
    PageStepRules::FinishViewEdit();
    // Must come before Redo, which overwrites the current page and clears the selection.
    if (const Project* project = PageStepRules::CurrentProject()) previousPage = project->currentPage;
    selection = PageStepRules::Selection();
    Redo();
}

QString UndoChangePage::DisplayName() const
{
    return QCoreApplication::translate("UndoChangePage", "Change Page");
}

void UndoChangePage::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    PageStepRules::SetSelection({});
    project->SetCurrentPage(targetPage);
    project->modified = true;
    sendLaserEvent(LE_PROJECT_REPLACED);
}

void UndoChangePage::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    project->SetCurrentPage(previousPage);
    PageStepRules::SetSelection(selection);
    project->modified = true;
    sendLaserEvent(LE_PROJECT_REPLACED);
}

void UndoChangePage::ForgetShapes(const QSet<const Shape*>& shapes)
{
    // Keeps the given shapes out of the selection Undo restores.
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
