#include "undo/UndoChangeSelection.h"

#include "core/ShapeSelection.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

UndoChangeSelection::UndoChangeSelection(const QList<Shape*>& selection)
    : newSelection(selection)
{
    // The selection never takes a shape without a step of its own (a
    // preview, a new text being typed), and the step must not keep one
    // either: it may be deleted without a step.
    newSelection.removeIf([](const Shape* s) { return s && s->IsOutsideHistory(); });
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) oldSelection = host->Selection().shapes;
    Select(newSelection);
}

UndoChangeSelection::UndoChangeSelection(Shape* shape)
    : UndoChangeSelection(QList<Shape*> { shape })
{
}

QString UndoChangeSelection::DisplayName() const
{
    if (newSelection.isEmpty()) return QCoreApplication::translate("UndoChangeSelection", "Clear selection");
    return newSelection.size() == 1 ? QCoreApplication::translate("UndoChangeSelection", "Select object")
                                    : QCoreApplication::translate("UndoChangeSelection", "Select objects");
}

void UndoChangeSelection::Select(const QList<Shape*>& shapes)
{
    if (UndoSelectionHost* host = UndoSelectionHost::Current()) host->SetSelection(shapes);
}

void UndoChangeSelection::Undo()
{
    Select(oldSelection);
}

void UndoChangeSelection::Redo()
{
    Select(newSelection);
}

void UndoChangeSelection::ForgetShapes(const QSet<const Shape*>& shapes)
{
    oldSelection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
    newSelection.removeIf([&shapes](const Shape* s) { return shapes.contains(s); });
}
