#pragma once

class QJsonObject;

// Up to four axes, each a value with a has-value flag: an axis without a value
// is absent, which is different from zero.
struct AxisPosition
{
    struct Axis
    {
        float value = 0.0f;
        bool hasValue = false;
    };

    AxisPosition() = default;
    AxisPosition(float x, float y);
    AxisPosition(float x, float y, float z);
    AxisPosition(float x, float y, float z, float u);

    // Copies every axis that other has and this lacks or holds a different
    // value (NaN on either side counts as different). True when any changed.
    bool Merge(const AxisPosition& other);
    void ClearValues();

    // Reading gives all four axes a value (0 for a missing member); writing
    // writes only the axes that have one.
    static AxisPosition FromJson(const QJsonObject& object);
    QJsonObject ToJson() const;

    // Per axis; the result has a value only where both sides have one.
    AxisPosition operator+(const AxisPosition& other) const;
    AxisPosition operator-(const AxisPosition& other) const;

    Axis x, y, z, u;
};

// The target of absolute moves and go-to requests: the axes to move, each
// with its value.
using ToolPosition = AxisPosition;

// Coordinate frames of a position; machine = work + work offset.
enum OriginType : int
{
    OT_RELATIVE = 0,
    OT_MACHINE = 1,
    OT_WORKPIECE = 2,
};
