/*
 * Marks, forgets, removes or deletes shapes that have no undo step. The functions build on each
 * other: discarding first takes the shapes off the project, taking ends by forgetting them, and
 * forgetting cleans the live selection before the history.
 */
#include "undo/ShapesOutsideHistory.h"

#include "core/ShapeSelection.h"
#include "shapes/GroupShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QSet>

namespace {

// Visits the shape first, then the members of groups at any depth. The next pointer is read after
// a member's visit, so the visitor must not unlink or delete shapes.
template<typename Visit> void ForTree(Shape* shape, const Visit& visit)
{
    visit(shape);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        ForTree(static_cast<Shape*>(n), visit);
}

} // namespace

void MarkPreviewShapes(const QList<Shape*>& shapes, bool preview)
{
    for (Shape* shape : shapes)
        if (shape) ForTree(shape, [preview](Shape* s) { s->SetPreview(preview); });
}

void ForgetShapesOutsideHistory(const QList<Shape*>& shapes)
{
    QSet<const Shape*> gone;
    // Members are collected too, since a selection may name a shape inside a group. The shapes
    // must still be alive for this walk.
    for (Shape* shape : shapes)
        if (shape) ForTree(shape, [&gone](const Shape* s) { gone.insert(s); });
    if (gone.isEmpty()) return;
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) {
        QList<Shape*> kept = host->Selection().shapes;
        const qsizetype before = kept.size();
        kept.removeIf([&gone](const Shape* s) { return gone.contains(s); });
        // Only a real change is announced: previews come and go with every
        // change of a dialog's settings.
        if (kept.size() != before) host->SetSelection(kept);
    }
    // Runs even without a selection host, because the history holds selections of its own.
    UndoManager::Instance().ForgetShapes(gone);
}

void TakeShapesOutsideHistory(const QList<Shape*>& shapes)
{
    if (UndoShapeHost* project = UndoShapeHost::Current()) {
        for (Shape* shape : shapes)
            if (shape) project->RemoveShapeWithoutStep(shape);
    }
    ForgetShapesOutsideHistory(shapes);
}

void DiscardShapesOutsideHistory(const QList<Shape*>& shapes)
{
    TakeShapesOutsideHistory(shapes);
    // The caller's list still holds the pointers afterwards, and they must not be used again. Null
    // entries are harmless, but a shape may be listed only once.
    qDeleteAll(shapes);
}
