#include "undo/text/UndoEditTextShape.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

UndoEditTextShape::UndoEditTextShape(TextShape* target, TextShape* edited)
    : target(target)
    , before(std::make_unique<TextShape>())
    , after(edited)
    , afterCopy(std::make_unique<TextShape>())
{
    *before = *target;
    *afterCopy = *after;
    Apply(*afterCopy);
}

UndoEditTextShape::~UndoEditTextShape() = default;

QString UndoEditTextShape::DisplayName() const
{
    return QCoreApplication::translate("UndoEditTextShape", "Edit Text Shape");
}

void UndoEditTextShape::Apply(const TextShape& state)
{
    // The copy carries no list links, parent, user or path: those stay the
    // target's own.
    *target = state;
    target->InvalidateAll();
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_REDRAW);
}

void UndoEditTextShape::Undo()
{
    Apply(*before);
}

void UndoEditTextShape::Redo()
{
    Apply(*after);
}
