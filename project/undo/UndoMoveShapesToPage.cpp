/*
 * Moves top-level shapes from the current page to another as an undo step, applied on
 * construction. The constructor records the movable shapes and, at the same positions in a second
 * list, the shape before each. Redo appends the shapes to the target; Undo uses the recorded
 * neighbours to restore their order. Both first ask Applies, so a step with nothing to move or a
 * page index out of range changes nothing.
 */
#include "project/undo/UndoMoveShapesToPage.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"
#include "project/undo/ShapesToPage.h"
#include "shapes/Shape.h"

#include <QCoreApplication>
#include <QSet>

UndoMoveShapesToPage::UndoMoveShapesToPage(const QList<Shape*>& selection, int targetPage)
    : targetPage(targetPage)
    , selection(selection)
{
    if (const Project* project = PageStepRules::CurrentProject()) {
        sourcePage = project->currentPage;
        const QSet<Shape*> movable = CollectMovableShapes(selection);
        if (const ProjectPage* page = project->Page(sourcePage)) {
            // Walking the page, not the selection, yields page order, which Redo keeps on the
            // target and Undo relies on.
            for (MinNode* n = page->shapes.head; n; n = n->next) {
                auto* shape = static_cast<Shape*>(n);
                if (!movable.contains(shape)) continue;
                shapes.append(shape);
                predecessors.append(static_cast<Shape*>(n->prev));
            }
        }
    }
    Redo();
}

QString UndoMoveShapesToPage::DisplayName() const
{
    return QCoreApplication::translate("UndoMoveShapesToPage", "Move to Page");
}

qint32 UndoMoveShapesToPage::TypeId() const
{
    return UndoTypeId::MoveShapesToPage;
}

bool UndoMoveShapesToPage::Applies() const
{
    const Project* project = PageStepRules::CurrentProject();
    if (!project || shapes.isEmpty() || sourcePage == targetPage) return false;
    const int count = project->PageCount();
    return sourcePage >= 0 && sourcePage < count && targetPage >= 0 && targetPage < count;
}

void UndoMoveShapesToPage::Redo()
{
    if (!Applies()) return;
    Project* project = PageStepRules::CurrentProject();
    PageStepRules::SetSelection({});
    for (Shape* shape : std::as_const(shapes)) {
        project->RemoveShapeFromPage(shape, false, sourcePage);
        project->InsertShapeOnPage(shape, false, targetPage, false, nullptr);
    }
    PageStepRules::InvalidateToolpaths();
    PageStepRules::SendPagesChanged();
}

void UndoMoveShapesToPage::Undo()
{
    if (!Applies()) return;
    Project* project = PageStepRules::CurrentProject();
    QSet<Shape*> onSource;
    for (MinNode* n = project->Page(sourcePage)->shapes.head; n; n = n->next)
        onSource.insert(static_cast<Shape*>(n));
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        Shape* shape = shapes[i];
        Shape* before = predecessors[i];
        project->RemoveShapeFromPage(shape, false, targetPage);
        // The neighbour may be null or no longer on the source page; the shape then goes in
        // without one.
        const bool follows = before && onSource.contains(before);
        project->InsertShapeOnPage(shape, false, sourcePage, true, follows ? before : nullptr);
        // Lets the next shape follow this one. On page A B C D with B and C moved, the
        // predecessors are A and B: B goes back after A, then C finds B here.
        onSource.insert(shape);
    }
    project->SetCurrentPage(sourcePage);
    PageStepRules::InvalidateToolpaths();
    PageStepRules::SetSelection(selection);
    PageStepRules::SendPagesChanged();
}

void UndoMoveShapesToPage::ForgetShapes(const QSet<const Shape*>& shapes)
{
    selection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
