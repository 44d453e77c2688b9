#pragma once

#include <QList>

class ArrayShape;
class Shape;

// Where selected shapes stand towards the virtual arrays they are sources
// of. oneArray: some shapes belong to an array and all of those to the same
// one; canAdd: one array and at least one shape outside every array;
// canRemove: array members only. The list holds the shapes outside any array
// when canAdd holds, else the members when canRemove holds, else nothing.
// Shapes of two different arrays give an empty list and every flag false.
struct ArraySelectionClass
{
    QList<Shape*> shapes;
    bool oneArray = false;
    bool canAdd = false;
    bool canRemove = false;
    ArrayShape* array = nullptr;
};

ArraySelectionClass ClassifyArraySelection(const QList<Shape*>& selected);
