#pragma once

#include <QStringView>
#include <QXmlStreamAttributes>

#include <cstdint>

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
