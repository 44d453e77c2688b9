#pragma once

#include <QStringView>
#include <QXmlStreamAttributes>

#include <cmath>
#include <cstdint>

// Numbers of the shape element's attributes: base 10 in 32 bits and decimal
// floats; text that is not such a number reads as 0. "nan" and "inf" are no
// decimal numbers: a shape of such sizes could not be drawn.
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
    return ok && std::isfinite(v) ? v : 0.0f;
}

// Adds the load warning for a value no drawing has; the caller keeps its default.
void WarnShapeValueOutOfRange(qint64 line, const char* name, QStringView value);

// The attributes of one shape element, read by name; the setters with an
// output change it only when the attribute is present.
class ShapeAttributes
{
public:
    explicit ShapeAttributes(const QXmlStreamAttributes& a)
        : a(a)
    {
    }
    bool has(const char* name) const { return a.hasAttribute(QLatin1String(name)); }
    QStringView text(const char* name) const { return a.value(QLatin1String(name)); }
    int integer(const char* name) const { return ReadShapeInt(text(name)); }
    float real(const char* name) const { return ReadShapeFloat(text(name)); }
    bool on(const char* name) const { return integer(name) != 0; }
    void integer(const char* name, int32_t& out) const
    {
        if (has(name)) out = integer(name);
    }
    void real(const char* name, float& out) const
    {
        if (has(name)) out = real(name);
    }
    void on(const char* name, bool& out) const
    {
        if (has(name)) out = on(name);
    }

private:
    const QXmlStreamAttributes& a;
};
