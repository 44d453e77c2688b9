/*
 * Duplicates a page as an undo step that takes effect on construction. The first Redo makes the
 * copy; Undo takes it out of the project and holds it, and later Redos put that same object back
 * rather than copying the source again. Shape counts are lowered when the step takes the copy and
 * raised when it goes back.
 */
#include "project/undo/UndoDuplicatePage.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"
#include "shapes/Shape.h"
#include "shapes/ShapeRefCounts.h"

#include <QCoreApplication>

namespace {
// The copies count in the layers and operations only while on a page.
void countShapes(const ProjectPage& page, int delta)
{
    for (MinNode* n = page.shapes.head; n; n = n->next)
        ChangeShapeRefCounts(static_cast<Shape*>(n), delta);
}
} // namespace

UndoDuplicatePage::UndoDuplicatePage(int index)
    : sourceIndex(index)
{
    PageStepRules::FinishViewEdit();
    if (const Project* project = PageStepRules::CurrentProject()) previousPage = project->currentPage;
    selection = PageStepRules::Selection();
    Redo();
}

UndoDuplicatePage::~UndoDuplicatePage() = default;

QString UndoDuplicatePage::DisplayName() const
{
    return QCoreApplication::translate("UndoDuplicatePage", "Duplicate Page");
}

void UndoDuplicatePage::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project) return;
    PageStepRules::SetSelection({});
    if (page) {
        // Counted before release() empties the pointer; this offsets the -1 of the Undo before it.
        countShapes(*page, 1);
        project->InsertPage(pageIndex, page.release());
    } else {
        pageIndex = project->DuplicatePage(sourceIndex);
    }
    // A negative index means no copy was made: the current page stays, and Undo does nothing.
    if (pageIndex >= 0) project->SetCurrentPage(pageIndex);
    PageStepRules::SendPagesChanged();
}

void UndoDuplicatePage::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project || pageIndex < 0 || page) return;
    page.reset(project->TakePage(pageIndex));
    if (page) countShapes(*page, -1);
    project->SetCurrentPage(previousPage);
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoDuplicatePage::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
