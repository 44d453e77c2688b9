#pragma once

#include <QString>

#include <optional>

// The range an operation field's value may take, in the units the operation
// stores it in (millimetres, millimetres per second, rpm, degrees, percent):
// what the operation form's fields allow. Changes that do not come through
// the form (the REST cut update) are held to the same ranges.
struct OperationFieldLimits
{
    double minimum = 0.0;
    double maximum = 0.0;
};

// The range of a schema field by name; nothing for a field without one.
std::optional<OperationFieldLimits> OperationFieldLimitsOf(const QString& field);
