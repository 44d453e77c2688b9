/*
 * Adds an empty page as an undo step that takes effect on construction. Ownership of the page
 * alternates: the project has it while the step is applied, the step while it is undone. Redo puts
 * the same object back, with the shapes it got.
 */
#include "project/undo/UndoAddPage.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>

UndoAddPage::UndoAddPage(int index)
    : requestedIndex(index)
{
    PageStepRules::FinishViewEdit();
    // Page and selection are read before Redo, which changes both.
    if (const Project* project = PageStepRules::CurrentProject()) previousPage = project->currentPage;
    selection = PageStepRules::Selection();
    Redo();
}

UndoAddPage::~UndoAddPage() = default;

QString UndoAddPage::DisplayName() const
{
    return QCoreApplication::translate("UndoAddPage", "Add Page");
}

void UndoAddPage::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    PageStepRules::SetSelection({});
    if (page) {
        project->InsertPage(pageIndex, page.release());
    } else {
        // With three pages, -1 appends and gives index 3.
        pageIndex = requestedIndex < 0 ? project->AppendPage() : project->InsertNewPage(requestedIndex);
    }
    project->SetCurrentPage(pageIndex);
    PageStepRules::SendPagesChanged();
}

void UndoAddPage::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    // A held page means the step is already undone.
    if (!project || pageIndex < 0 || page) return;
    page.reset(project->TakePage(pageIndex));
    project->SetCurrentPage(previousPage);
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoAddPage::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
