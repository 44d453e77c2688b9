#pragma once

class QDoubleSpinBox;

// Set up a spin box without emitting its signals; the value is clamped into
// the new range.
void SetSpinBoxValues(
    QDoubleSpinBox* spin, float value, float minimum, float maximum, float step, int decimals);
// The same, keeping the spin box's current value as it is (no unit scaling).
void SetSpinBoxValuesKeep(QDoubleSpinBox* spin, float minimum, float maximum, float step, int decimals);
