/*
 * Brings imported pages into the project as one step, applied on construction. The pages pass from
 * the step's vector to the project in Redo and back in Undo, with holdsPages telling which side
 * has them. An empty current page makes way for them and is kept by the step until Undo.
 */
#include "project/undo/UndoImportPages.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"

#include <QCoreApplication>
#include <QSet>

UndoImportPages::UndoImportPages(const QList<ProjectPage*>& imported)
    : pageCount(qint32(imported.size()))
{
    for (ProjectPage* page : imported)
        pages.emplace_back(page);
    PageStepRules::FinishViewEdit();
    selection = PageStepRules::Selection();
    if (const Project* project = PageStepRules::CurrentProject()) {
        previousPage = project->currentPage;
        QSet<Shape*> shapes;
        project->CollectCurrentPageShapes(shapes);
        // Decided once, so each Redo repeats the same choice whatever the page holds later.
        replaceCurrent = shapes.isEmpty();
        replacedIndex = project->currentPage;
    }
    Redo();
}

UndoImportPages::~UndoImportPages() = default;

QString UndoImportPages::DisplayName() const
{
    return QCoreApplication::translate("UndoImportPages", "Import Pages");
}

qint32 UndoImportPages::TypeId() const
{
    return UndoTypeId::ImportPages;
}

void UndoImportPages::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    // An import without pages stops here, before an empty current page could be taken with nothing
    // to fill its place.
    if (!project || !holdsPages || pageCount == 0) return;
    PageStepRules::SetSelection({});
    if (replaceCurrent) {
        replacedPage.reset(project->TakePage(replacedIndex));
        firstIndex = replacedIndex;
    } else {
        firstIndex = project->PageCount();
    }
    for (qint32 i = 0; i < pageCount; ++i)
        project->InsertPage(firstIndex + i, pages[size_t(i)].release());
    pages.clear();
    holdsPages = false;
    project->SetCurrentPage(firstIndex);
    PageStepRules::SendPagesChanged();
}

void UndoImportPages::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project || holdsPages || pageCount == 0) return;
    pages.resize(size_t(pageCount));
    // From the back, so the indices still to be taken do not shift. Two pages appended to three
    // sit at 3 and 4; 4 goes first, then 3.
    for (qint32 n = pageCount - 1; n >= 0; --n)
        pages[size_t(n)].reset(project->TakePage(firstIndex + n));
    if (replaceCurrent && replacedPage) project->InsertPage(replacedIndex, replacedPage.release());
    holdsPages = true;
    project->SetCurrentPage(previousPage);
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoImportPages::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
