#include "shapes/ShapeListQueries.h"

#include "shapes/GroupShape.h"

Rect2& ShapeListBounds(const QList<Shape*>& shapes, Rect2& bounds)
{
    bool first = true;
    for (Shape* s : shapes) {
        if (!s) continue;
        const Rect2 b = s->GetBounds();
        if (first)
            bounds = b;
        else
            bounds.Unite(b);
        first = false;
    }
    return bounds;
}

namespace {

bool HoldsValue(Shape* s, int index, const ShapePropertyValue& v)
{
    if (index == 0) return s->CutOrder == v.value.i;
    if (index == 1) return s->IsLocked() == (v.value.i != 0);
    if (index >= s->GetPropertyCount()) return false;
    PropertyInfo info;
    if (!s->GetPropertyInfo(index, info) || info.kind != v.kind) return false;
    switch (v.kind) {
    case PropertyInfo::OnOff:
    case PropertyInfo::Integer: {
        int x = 0;
        return s->GetIntProperty(index, x) && x == v.value.i;
    }
    case PropertyInfo::Number:
    case PropertyInfo::Length: {
        float f = 0.0f;
        return s->GetFloatProperty(index, f) && f == v.value.f;
    }
    default:
        return false;
    }
}

} // namespace

bool ShapesShareProperty(int index, const ShapePropertyValue& value, const QList<Shape*>& shapes)
{
    // A work list rather than recursion: groups may nest arbitrarily deep.
    QList<Shape*> pending;
    for (qsizetype i = shapes.size() - 1; i >= 0; --i)
        if (shapes[i]) pending.append(shapes[i]);
    while (!pending.isEmpty()) {
        Shape* s = pending.takeLast();
        if (!HoldsValue(s, index, value)) return false;
        if (s->GetType() != ShapeType::Group) continue;
        const MinNode* child = static_cast<GroupShape*>(s)->Children.head;
        if (!child) continue;
        if (index >= 2) return false;
        for (; child; child = child->next)
            pending.append(static_cast<Shape*>(const_cast<MinNode*>(child)));
    }
    return true;
}
