#pragma once

#include "shapes/Shape.h"

#include <QList>

// The union of the shapes' world bounds, starting from the first shape's; an
// empty list leaves bounds as the caller set it.
Rect2& ShapeListBounds(const QList<Shape*>& shapes, Rect2& bounds);

// A property value as the properties panel edits it: kind as in PropertyInfo,
// the integer for the on/off and integer kinds, the float otherwise.
struct ShapePropertyValue
{
    int32_t kind = PropertyInfo::OnOff;
    PropertyInfo::Value value { 0 };
};

// Whether every shape holds the value, so that one field can show it for all.
// Property 0 (cut order) and 1 (locked) are checked on groups and on every
// shape below them; a higher property needs the same kind and an equal value,
// and a group with members never shares it. An empty list shares everything.
bool ShapesShareProperty(int index, const ShapePropertyValue& value, const QList<Shape*>& shapes);
