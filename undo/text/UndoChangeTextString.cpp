#include "undo/text/UndoChangeTextString.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

UndoChangeTextString::UndoChangeTextString(TextShape* text, const QString& newText)
    : text(text)
    , oldText(text->Text)
    , newText(newText)
{
    Apply(newText);
}

QString UndoChangeTextString::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeTextString", "Edit Text");
}

qint32 UndoChangeTextString::TypeId() const
{
    return UndoTypeId::ChangeTextString;
}

void UndoChangeTextString::Apply(const QString& value)
{
    text->SetText(value);
    text->InvalidateAll();
    text->GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoChangeTextString::Undo()
{
    Apply(oldText);
}

void UndoChangeTextString::Redo()
{
    Apply(newText);
}
