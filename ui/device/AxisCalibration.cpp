/*
 * Corrects an axis's step value from one test move and prepares the result for display and for
 * writing to the controller. The functions share no state: the caller keeps one map of current and
 * one of updated values, and both the change list and the writes come from comparing the two.
 */
#include "ui/device/AxisCalibration.h"

double CalibratedStepValue(double current, double requested, double measured, bool distancePerStep)
{
    // measured must not be zero. Asked 100, measured 95: 80 steps per unit become 84.2105, while
    // 0.0125 units per step become 0.011875.
    const double ratio = requested / measured;
    return distancePerStep ? current / ratio : ratio * current;
}

double DefaultCalibrationDistance(const QString& axis, int units)
{
    const bool z = axis == QLatin1String("Z");
    if (units == 0 || units == 1) return z ? 25.0 : 200.0;
    return z ? 1.0 : 8.0;
}

QString FormatStepValue(double value)
{
    return QString::number(value, 'g', 6);
}

double SettingAsDouble(const QMap<int, QVariant>& values, int setting)
{
    return values.value(setting).toDouble();
}

QStringList QueuedCalibrationChanges(
    const QMap<QString, double>& current, const QMap<QString, double>& updated)
{
    QStringList lines;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const double now = updated.value(it.key(), it.value());
        if (now != it.value())
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(it.key(), FormatStepValue(it.value()), FormatStepValue(now));
    }
    return lines;
}

QMap<int, QVariant> CalibrationWrites(const QMap<QString, quint16>& axes,
    const QMap<QString, double>& current, const QMap<QString, double>& updated)
{
    QMap<int, QVariant> writes;
    for (auto it = axes.cbegin(); it != axes.cend(); ++it) {
        // An axis missing from updated falls back to was and so produces no write.
        const double was = current.value(it.key());
        const double now = updated.value(it.key(), was);
        if (now != was) writes.insert(int(it.value()), QVariant(now));
    }
    return writes;
}
