#pragma once

#include "undo/UndoNode.h"

#include <QList>

class Shape;

// One numeric property set on a shape and, for a group, on every shape
// below it. Kinds 0 and 1 go through the integer accessors, 2 through the
// float ones; the value travels as 32 bits either way.
class UndoChangeShapeProperties : public UndoNode
{
public:
    struct Value
    {
        qint32 kind = 0;
        quint32 bits = 0;
    };

    UndoChangeShapeProperties(Shape* shape, qint32 propertyId, Value value, bool notify);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    static Value IntValue(qint32 v);
    static Value FloatValue(float v);

    qint32 propertyId = 0;
    Value value;
    bool notify = true;
    QList<Shape*> shapes;
    QList<Value> oldValues;

private:
    void Set(Shape* shape, const Value& v) const;
    void SendChanged() const;
};
