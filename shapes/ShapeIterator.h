#pragma once

#include <QList>

class Shape;

// Depth-first walk over a list of shapes and, on request, into groups.
class ShapeIterator
{
public:
    explicit ShapeIterator(Shape* first);

    Shape* Current() const { return current; }
    // Steps in pre-order; with descend a group is entered. Returns whether
    // there is a current shape.
    bool Next(bool descend);

private:
    Shape* current;
    QList<Shape*> pending;
};

// The leaf collectors live with the core services (core/ShapeServices.h).
