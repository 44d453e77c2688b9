#include "undo/UndoChangeLayer.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Layer.h"

#include <QDebug>
#include <QObject>

UndoChangeLayer::UndoChangeLayer(Layer* layer, int kind, bool value)
    : layer(layer)
    , flagKind(kind)
{
    if (kind == Hide) {
        oldValue = layer->hide != 0;
        newValue = value;
    } else if (kind == Fade) {
        oldValue = layer->fade != 0;
        newValue = value;
    } else {
        qDebug() << "UndoCutSetting constructor invalid bool of type" << kind;
    }
    Redo();
}

QString UndoChangeLayer::DisplayName() const
{
    switch (flagKind) {
    case Hide:
        return QObject::tr("Set layer hide flag");
    case Fade:
        return QObject::tr("Set layer fade flag");
    default:
        return QObject::tr("Set cut ???");
    }
}

void UndoChangeLayer::Set(bool value)
{
    if (flagKind == Hide)
        layer->hide = value ? 1 : 0;
    else if (flagKind == Fade)
        layer->fade = value ? 1 : 0;
    else
        return;
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEventArg(LE_LAYER_CHANGED, layer);
}

void UndoChangeLayer::Undo()
{
    Set(oldValue);
}

void UndoChangeLayer::Redo()
{
    Set(newValue);
}
