/*
 * Changes a double spin box with its signals blocked, then puts back whatever blocked state it had
 * before.
 */
#include "core/widgets/SpinBoxValues.h"

#include <QDoubleSpinBox>

void SetSpinBoxValues(
    QDoubleSpinBox* spin, float value, float minimum, float maximum, float step, int decimals)
{
    const bool wasBlocked = spin->blockSignals(true);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = minimum;
    // Set last, because setValue rounds to the decimals and bounds to the range then in force.
    spin->setValue(value);
    spin->blockSignals(wasBlocked);
}

void SetSpinBoxValuesKeep(QDoubleSpinBox* spin, float minimum, float maximum, float step, int decimals)
{
    SetSpinBoxValues(spin, static_cast<float>(spin->value()), minimum, maximum, step, decimals);
}
