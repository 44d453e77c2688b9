#pragma once

// The arithmetic of the axis calibration: a move of a requested length that
// measured another corrects an axis's step value by their ratio.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The corrected step value: steps per unit scale by requested / measured,
// distances per step by its inverse.
double CalibratedStepValue(double current, double requested, double measured, bool distancePerStep);

// The requested distance an axis starts with when none is remembered: in
// millimetres (units 0 and 1) 25 for "Z" and 200 for the others, else (inches)
// 1 and 8.
double DefaultCalibrationDistance(const QString& axis, int units);

// A step value as the dialog shows it: general format, 6 significant digits.
QString FormatStepValue(double value);

// A controller value as a number; 0 when the controller gave none.
double SettingAsDouble(const QMap<int, QVariant>& values, int setting);

// "X: 80 -> 84.2105" for every axis, in map order, whose new value differs
// from its current one.
QStringList QueuedCalibrationChanges(
    const QMap<QString, double>& current, const QMap<QString, double>& updated);

// The setting number and new value of every changed axis.
QMap<int, QVariant> CalibrationWrites(const QMap<QString, quint16>& axes,
    const QMap<QString, double>& current, const QMap<QString, double>& updated);
