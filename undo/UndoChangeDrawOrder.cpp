/*
 * Moves shapes one place or all the way through the drawing order by removing each and inserting
 * it after an anchor. Single moves are reversed from the current neighbours, while moves to an end
 * need the predecessors stored by Redo. Undo walks the shapes backwards, so each one finds the
 * order its own move left behind.
 */
#include "undo/UndoChangeDrawOrder.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

namespace {
Shape* nextOf(const Shape* s)
{
    return static_cast<Shape*>(s->next);
}
Shape* prevOf(const Shape* s)
{
    return static_cast<Shape*>(s->prev);
}
} // namespace

UndoChangeDrawOrder::UndoChangeDrawOrder(const QList<Shape*>& given, bool forward, bool toEnd)
    : forward(forward)
    , toEnd(toEnd)
{
    // A shape already at the requested end has nowhere to go.
    for (Shape* shape : given) {
        // Judged for all shapes before any of them moves.
        if (forward ? shape->next != nullptr : shape->prev != nullptr) shapes.append(shape);
    }
    predecessors = QList<Shape*>(shapes.size(), nullptr);
    Redo();
}

QString UndoChangeDrawOrder::DisplayName() const
{
    return forward ? QCoreApplication::translate("UndoChangeDrawOrder", "Move selection forward")
                   : QCoreApplication::translate("UndoChangeDrawOrder", "Move selection back");
}

void UndoChangeDrawOrder::Redo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return;
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        Shape* shape = shapes.at(i);
        Shape* anchor = nullptr;
        if (forward && !toEnd) {
            // The neighbour is read before removal, while the shape is still linked. In A B C D,
            // moving B forward anchors it to C and gives A C B D.
            anchor = nextOf(shape);
            project->RemoveShape(shape, false);
        } else if (toEnd) {
            predecessors[i] = prevOf(shape);
            project->RemoveShape(shape, false);
            // Asked after the removal, so the shape cannot be its own anchor. A null anchor means
            // the front of the list.
            anchor = forward ? project->LastShapeOfCurrentPage() : nullptr;
        } else {
            Shape* before = prevOf(shape);
            // Moving C back in A B C anchors it to A, two places before it, giving A C B. If only
            // one shape stands before it, the anchor is null and it becomes the first.
            anchor = before ? prevOf(before) : nullptr;
            project->RemoveShape(shape, false);
        }
        project->InsertShapeAfter(shape, false, anchor);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoChangeDrawOrder::Undo()
{
    UndoShapeHost* project = UndoShapeHost::Current();
    if (!project) return;
    // Sending C and then D to the front of A B C D gives D C A B, with B stored as predecessor for
    // both. Undone in reverse, D returns after B, then C after B, which restores A B C D.
    for (qsizetype i = shapes.size() - 1; i >= 0; --i) {
        Shape* shape = shapes.at(i);
        Shape* anchor = nullptr;
        if (toEnd) {
            anchor = predecessors.at(i);
        } else if (forward) {
            // Mirrors the single move back in Redo: in A C B D, B is anchored to A and the order
            // is A B C D again.
            Shape* before = prevOf(shape);
            anchor = before ? prevOf(before) : nullptr;
        } else {
            anchor = nextOf(shape);
        }
        project->RemoveShape(shape, false);
        project->InsertShapeAfter(shape, false, anchor);
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
