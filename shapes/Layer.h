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
};
