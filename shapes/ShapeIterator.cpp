#include "shapes/ShapeIterator.h"

#include "shapes/GroupShape.h"

ShapeIterator::ShapeIterator(Shape* first)
    : current(first)
{
}

bool ShapeIterator::Next(bool descend)
{
    if (!current) return false;
    auto* sibling = static_cast<Shape*>(current->next);
    if (descend && current->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(current);
        if (group->Children.head) {
            if (sibling) pending.append(sibling);
            current = static_cast<Shape*>(group->Children.head);
            return true;
        }
    }
    current = sibling;
    if (!current && !pending.isEmpty()) current = pending.takeLast();
    return current != nullptr;
}
