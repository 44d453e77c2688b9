#pragma once

#include <QString>

class QDoubleSpinBox;

// How stored millimetres and millimetres per second are shown. Labels are
// translated when the type is set, so setting it again after a language change
// refreshes them.
class UnitInfo
{
public:
    UnitInfo();

    // Types 0..5 set scales and labels; any other value changes only type.
    void SetType(int newType);
    // Speed unit, prefixed by the length unit for the mixed types 4 and 5.
    QString ModeLabel() const;

    // Convert a spin box that holds a stored value to these units. Defined in
    // core_widgets, which users of these two must link.
    void SetDistanceSpinBox(
        QDoubleSpinBox* spin, float minimum, float maximum, float step, int precision) const;
    void SetSpeedSpinBox(QDoubleSpinBox* spin, float minimum, float maximum, float step, int precision) const;

    // Decimals that show precision stored digits at the given scale; may be
    // negative, which a spin box treats as none.
    static int DecimalsFor(int precision, float scale);

    int type = 0;
    float distanceScale = 1.0f;
    float speedScale = 1.0f;
    QString abbreviation;
    QString name;
    QString speedUnit;
    QString shortSpeedUnit;
};
