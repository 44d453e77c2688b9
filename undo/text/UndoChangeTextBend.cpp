/*
 * Bends or straightens a text, keeping the old and new state as a flag and a point. The old state
 * is read in the initializer list, before the constructor applies the new one.
 */
#include "undo/text/UndoChangeTextBend.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

UndoChangeTextBend::UndoChangeTextBend(TextShape* text, bool bend, const Point2& point)
    : text(text)
    , oldBend(text->BendSet)
    , newBend(bend)
    , oldPoint(text->BendChord, text->BendSagitta)
    , newPoint(point)
{
    Apply(newBend, newPoint);
}

QString UndoChangeTextBend::DisplayName() const
{
    // Follows the new state, so a merged drag that ends straight is named as a clearing.
    return newBend ? QCoreApplication::translate("UndoChangeTextBend", "Set text bend")
                   : QCoreApplication::translate("UndoChangeTextBend", "Clear text bend");
}

qint32 UndoChangeTextBend::TypeId() const
{
    return UndoTypeId::ChangeTextBend;
}

void UndoChangeTextBend::Apply(bool bend, const Point2& point)
{
    // All four fields are set before the refresh calls and events, so no receiver sees a
    // half-changed bend.
    text->BendSet = bend;
    text->ArcActive = bend;
    text->BendChord = point.x;
    text->BendSagitta = point.y;
    text->InvalidateAll();
    text->GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoChangeTextBend::Undo()
{
    Apply(oldBend, oldPoint);
}

void UndoChangeTextBend::Redo()
{
    Apply(newBend, newPoint);
}

bool UndoChangeTextBend::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::ChangeTextBend) return false;
    auto* earlier = static_cast<UndoChangeTextBend*>(previous);
    // Only a drag of the same text's handle is one change.
    if (earlier->text != text) return false;
    // Only the old state is taken over, as the new one is already applied. Heights 0 to 2 and then
    // 2 to 5 become 0 to 5.
    oldBend = earlier->oldBend;
    oldPoint = earlier->oldPoint;
    return true;
}
