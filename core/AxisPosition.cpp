/*
 * Implements arithmetic, merging and JSON conversion for positions whose axes may be absent. Each
 * operation works axis by axis through the small helpers at the top, so the four axes follow the
 * same rule and do not affect each other. The has-value flag, not the number, decides whether an
 * axis counts.
 */
#include "core/AxisPosition.h"

#include <QJsonObject>

namespace {

AxisPosition::Axis valued(float v)
{
    return { v, true };
}

bool mergeAxis(AxisPosition::Axis& into, const AxisPosition::Axis& from)
{
    // An absent axis in the source never erases one that is present in the target.
    if (!from.hasValue) return false;
    // NaN is never equal to anything, so a NaN on either side counts as a change.
    if (into.hasValue && into.value == from.value) return false;
    into = from;
    return true;
}

template<typename Op>
AxisPosition::Axis combine(const AxisPosition::Axis& a, const AxisPosition::Axis& b, Op op)
{
    // The number is computed even when one side is absent, but the flag marks it unusable: 10 plus
    // an absent 2.5 gives 12.5 without a value.
    if (!a.hasValue || !b.hasValue) return { op(a.value, b.value), false };
    return { op(a.value, b.value), true };
}

template<typename Op> AxisPosition combineAll(const AxisPosition& a, const AxisPosition& b, Op op)
{
    AxisPosition r;
    r.x = combine(a.x, b.x, op);
    r.y = combine(a.y, b.y, op);
    r.z = combine(a.z, b.z, op);
    r.u = combine(a.u, b.u, op);
    return r;
}

float readNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    // A number written as a string is not converted; it reads as 0, like a missing member.
    return v.isDouble() ? static_cast<float>(v.toDouble()) : 0.0f;
}

} // namespace

AxisPosition::AxisPosition(float x, float y)
    : x(valued(x))
    , y(valued(y))
{
}

AxisPosition::AxisPosition(float x, float y, float z)
    : x(valued(x))
    , y(valued(y))
    , z(valued(z))
{
}

AxisPosition::AxisPosition(float x, float y, float z, float u)
    : x(valued(x))
    , y(valued(y))
    , z(valued(z))
    , u(valued(u))
{
}

bool AxisPosition::Merge(const AxisPosition& other)
{
    bool changed = mergeAxis(x, other.x);
    // The non-short-circuit |= matters: with || the axes after the first change would not be
    // merged.
    changed |= mergeAxis(y, other.y);
    changed |= mergeAxis(z, other.z);
    changed |= mergeAxis(u, other.u);
    return changed;
}

void AxisPosition::ClearValues()
{
    // Only the flags are reset; the old numbers stay in value.
    x.hasValue = y.hasValue = z.hasValue = u.hasValue = false;
}

AxisPosition AxisPosition::FromJson(const QJsonObject& object)
{
    return AxisPosition(
        readNumber(object, "x"), readNumber(object, "y"), readNumber(object, "z"), readNumber(object, "u"));
}

QJsonObject AxisPosition::ToJson() const
{
    QJsonObject object;
    const std::pair<const char*, const Axis*> axes[] = { { "x", &x }, { "y", &y }, { "z", &z }, { "u", &u } };
    for (const auto& [key, axis] : axes) {
        // An absent axis is left out here, so writing and reading back turns it into a present 0.
        if (axis->hasValue) object.insert(QLatin1String(key), static_cast<double>(axis->value));
    }
    return object;
}

AxisPosition AxisPosition::operator+(const AxisPosition& other) const
{
    return combineAll(*this, other, [](float a, float b) { return a + b; });
}

AxisPosition AxisPosition::operator-(const AxisPosition& other) const
{
    return combineAll(*this, other, [](float a, float b) { return a - b; });
}
