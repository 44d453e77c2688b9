#pragma once

#include <QList>
#include <QMap>
#include <QMutex>

class Shape;

// Held for each Braille translation, so that one runs at a time.
extern QMutex BrailleTranslatorLock;

// Numbers of the shapes that other shapes use, while a project file is read
// or written: cleared before each, numbered from 1 upward.
struct SharedShapeNumbering
{
    QMap<const Shape*, int> numbers;
    QList<Shape*> references; // entry n - 1 is the shape numbered n

    void Clear()
    {
        numbers.clear();
        references.clear();
    }
};

extern SharedShapeNumbering SharedShapes;
