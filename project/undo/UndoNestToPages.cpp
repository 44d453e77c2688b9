/*
 * Spreads a nesting result over new pages as an undo step, applied on construction. For each entry
 * Redo appends a page, puts the sheet outline on it first and then moves the nested shapes there;
 * Undo unwinds the entries in reverse. AddShape works on the current page, so both switch pages as
 * they go and settle on a stored page at the end. The applied flag keeps either from running twice
 * in a row.
 */
#include "project/undo/UndoNestToPages.h"

#include "project/Project.h"
#include "project/undo/PageStepRules.h"
#include "shapes/Shape.h"

#include <QCoreApplication>

NestPageEntry::NestPageEntry() = default;
NestPageEntry::~NestPageEntry() = default;
NestPageEntry::NestPageEntry(NestPageEntry&&) noexcept = default;
NestPageEntry& NestPageEntry::operator=(NestPageEntry&&) noexcept = default;

UndoNestToPages::UndoNestToPages(std::vector<NestPageEntry> given)
    : entries(std::move(given))
{
    PageStepRules::FinishViewEdit();
    if (const Project* project = PageStepRules::CurrentProject())
        currentPage = returnPage = project->currentPage;
    selection = PageStepRules::Selection();
    Redo();
}

UndoNestToPages::~UndoNestToPages() = default;

QString UndoNestToPages::DisplayName() const
{
    return QCoreApplication::translate("UndoNestToPages", "NestToPages");
}

qint32 UndoNestToPages::TypeId() const
{
    return UndoTypeId::NestToPages;
}

void UndoNestToPages::Redo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project || entries.empty() || applied) return;
    PageStepRules::SetSelection({});
    for (NestPageEntry& entry : entries) {
        entry.pageIndex = project->AppendPage();
        if (!entry.name.isEmpty()) project->SetPageName(entry.pageIndex, project->UniquePageName(entry.name));
        project->SetCurrentPage(entry.pageIndex);
        // Noted before release() empties the pointer; Undo needs it to know whether to look for a
        // sheet.
        entry.hadSheet = entry.sheet != nullptr;
        if (entry.sheet) project->AddShape(entry.sheet.release(), true);
        for (Shape* shape : std::as_const(entry.shapes)) {
            // Off the old page first: a shape is itself a list node and can be linked into just
            // one page.
            project->RemoveShape(shape, false);
            project->AddShape(shape, false);
        }
    }
    applied = true;
    project->SetCurrentPage(currentPage);
    PageStepRules::SendPagesChanged();
}

void UndoNestToPages::Undo()
{
    Project* project = PageStepRules::CurrentProject();
    if (!project || entries.empty() || !applied) return;
    // Last page first, so the earlier entries' indices stay valid: with pages at 2 and 3, 3 is
    // removed before 2.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        NestPageEntry& entry = *it;
        const int page = entry.pageIndex;
        project->SetCurrentPage(page);
        for (Shape* shape : std::as_const(entry.shapes))
            project->RemoveShape(shape, false);
        // With the nested shapes gone, the sheet added before them is the first shape left.
        if (entry.hadSheet) {
            Shape* sheet = project->FirstShapeOfCurrentPage();
            if (sheet) project->RemoveShape(sheet, true);
            entry.sheet.reset(sheet);
        }
        entry.pageIndex = -1;
        project->RemovePage(page);
        project->SetCurrentPage(currentPage);
        for (Shape* shape : std::as_const(entry.shapes))
            project->AddShape(shape, false);
    }
    applied = false;
    project->SetCurrentPage(returnPage);
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoNestToPages::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
