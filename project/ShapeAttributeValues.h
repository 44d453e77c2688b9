#pragma once

#include <QStringView>

// Numbers of the shape element's attributes: base 10 in 32 bits and decimal
// floats; text that is not such a number reads as 0.
inline int ReadShapeInt(QStringView text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

inline float ReadShapeFloat(QStringView text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok ? v : 0.0f;
}
