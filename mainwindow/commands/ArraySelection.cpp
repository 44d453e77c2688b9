/*
 * Splits the selected shapes by their OwnerArray into members and outsiders, then derives from the
 * two lists whether shapes can join the one array or leave it.
 */
#include "mainwindow/commands/ArraySelection.h"

#include "shapes/ArrayShape.h"

ArraySelectionClass ClassifyArraySelection(const QList<Shape*>& selected)
{
    ArraySelectionClass result;
    ArrayShape* array = nullptr;
    QList<Shape*> inside;
    QList<Shape*> outside;
    for (Shape* shape : selected) {
        if (!shape) continue;
        auto* owner = static_cast<ArrayShape*>(shape->OwnerArray);
        if (!owner) {
            outside.append(shape);
            continue;
        }
        // A second array discards whatever was collected so far and returns the empty default
        // result.
        if (array && array != owner) return {};
        array = owner;
        inside.append(shape);
    }
    if (!array) return result;
    result.array = array;
    result.oneArray = true;
    result.canAdd = !outside.isEmpty();
    result.canRemove = outside.isEmpty();
    result.shapes = result.canAdd ? outside : inside;
    return result;
}
