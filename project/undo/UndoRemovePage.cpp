/*
 * Removes a page as an undo step, applied on construction. The step owns the page while it is out,
 * and Undo hands the same object back to its old index. Both directions invalidate the toolpaths
 * and reload the page setup.
 */
#include "project/undo/UndoRemovePage.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

#include <algorithm>

UndoRemovePage::UndoRemovePage(int index)
    : pageIndex(index)
{
    PageStepRules::FinishViewEdit();
    if (const Project* project = PageStepRules::CurrentProject()) previousPage = project->currentPage;
    selection = PageStepRules::Selection();
    Redo();
}

UndoRemovePage::~UndoRemovePage() = default;

QString UndoRemovePage::DisplayName() const
{
    return QCoreApplication::translate("UndoRemovePage", "Remove Page");
}

void UndoRemovePage::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    // A held page means the removal is already in effect.
    if (!project || pageIndex < 0 || project->PageCount() < 2 || page) return;
    PageStepRules::SetSelection({});
    page.reset(project->TakePage(pageIndex));
    if (!page) return;
    PageStepRules::InvalidateToolpaths();
    // Removing the last of three pages leaves indices 0 and 1, so a current index of 2 becomes 1.
    // The two-page minimum above keeps the upper bound from falling below 0.
    project->SetCurrentPage(std::clamp(project->currentPage, 0, project->PageCount() - 1));
    project->LoadPageSetup();
    PageStepRules::SendPagesChanged();
}

void UndoRemovePage::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project || !page) return;
    project->InsertPage(pageIndex, page.release());
    PageStepRules::InvalidateToolpaths();
    project->SetCurrentPage(previousPage);
    project->LoadPageSetup();
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoRemovePage::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
