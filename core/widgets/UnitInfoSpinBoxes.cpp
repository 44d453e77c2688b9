/*
 * Turns a spin box holding stored units into one showing display units, multiplying value, limits
 * and step by one scale; a second call would scale again.
 */
#include "core/UnitInfo.h"
#include "core/widgets/SpinBoxValues.h"

#include <QDoubleSpinBox>

namespace {

void ScaleSpinBox(QDoubleSpinBox* spin, float scale, float minimum, float maximum, float step, int precision)
{
    // Read before the limits change: with the maximum already at 3.937, a stored 25.4 would be cut
    // first.
    const float value = static_cast<float>(spin->value()) * scale;
    SetSpinBoxValues(
        spin, value, minimum * scale, maximum * scale, step * scale, UnitInfo::DecimalsFor(precision, scale));
}

} // namespace

// UnitInfo's spin-box members live here so that core itself needs no widgets.
void UnitInfo::SetDistanceSpinBox(
    QDoubleSpinBox* spin, float minimum, float maximum, float step, int precision) const
{
    ScaleSpinBox(spin, distanceScale, minimum, maximum, step, precision);
}

void UnitInfo::SetSpeedSpinBox(
    QDoubleSpinBox* spin, float minimum, float maximum, float step, int precision) const
{
    ScaleSpinBox(spin, speedScale, minimum, maximum, step, precision);
}
