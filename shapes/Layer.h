#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// One of the project's 32 layers. The index comes first: operations that
// apply to a whole layer compare against it.
class Layer
{
public:
    int32_t index = 0;
    QColor colour;
    int32_t type = 0;
    // The record belongs to one shape alone; copies of that shape get their own.
    uint8_t privateCopy = 0;
    uint8_t hide = 0;
    uint8_t fade = 0;
    QString name;
    // Shapes counted in by the project's shape registry.
    int32_t useCount = 0;

    // Takes what a project file stores of a layer; the use count starts over.
    void AssignFrom(const Layer& other)
    {
        index = other.index;
        colour = other.colour;
        type = other.type;
        hide = other.hide;
        fade = other.fade;
        name = other.name;
        useCount = 0;
    }
};
