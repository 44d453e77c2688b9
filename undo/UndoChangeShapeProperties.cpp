#include "undo/UndoChangeShapeProperties.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"

#include <QCoreApplication>

#include <cstring>

namespace {
void collect(Shape* shape, QList<Shape*>& out)
{
    out.append(shape);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        collect(static_cast<Shape*>(n), out);
}
} // namespace

UndoChangeShapeProperties::Value UndoChangeShapeProperties::IntValue(qint32 v)
{
    return { 0, quint32(v) };
}

UndoChangeShapeProperties::Value UndoChangeShapeProperties::FloatValue(float v)
{
    Value out { 2, 0 };
    std::memcpy(&out.bits, &v, sizeof v);
    return out;
}

UndoChangeShapeProperties::UndoChangeShapeProperties(
    Shape* shape, qint32 propertyId, Value given, bool notify)
    : propertyId(propertyId)
    , value(given)
    , notify(notify)
{
    if (value.kind != 0 && value.kind != 1) value.kind = 2;
    collect(shape, shapes);
    for (Shape* s : shapes) {
        Value old { value.kind, 0 };
        if (old.kind == 2) {
            float f = 0;
            s->GetFloatProperty(propertyId, f);
            std::memcpy(&old.bits, &f, sizeof f);
        } else {
            int i = 0;
            s->GetIntProperty(propertyId, i);
            old.bits = quint32(i);
        }
        oldValues.append(old);
    }
    Redo();
}

QString UndoChangeShapeProperties::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeShapeProperties", "Edit Value");
}

void UndoChangeShapeProperties::Set(Shape* shape, const Value& v) const
{
    if (v.kind == 2) {
        float f = 0;
        std::memcpy(&f, &v.bits, sizeof f);
        shape->SetFloatProperty(propertyId, f);
    } else {
        shape->SetIntProperty(propertyId, qint32(v.bits));
    }
}

void UndoChangeShapeProperties::SendChanged() const
{
    if (!notify) return;
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoChangeShapeProperties::Redo()
{
    for (Shape* s : shapes)
        Set(s, value);
    SendChanged();
}

void UndoChangeShapeProperties::Undo()
{
    for (qsizetype i = 0; i < shapes.size(); ++i)
        Set(shapes.at(i), oldValues.at(i));
    SendChanged();
}
