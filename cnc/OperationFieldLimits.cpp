#include "cnc/OperationFieldLimits.h"

#include <QHash>

std::optional<OperationFieldLimits> OperationFieldLimitsOf(const QString& field)
{
    // The form's metric ranges. Its depth per pass starts at 0 only to warn
    // about it there: a pass of nothing never reaches the depth.
    static const QHash<QString, OperationFieldLimits> limits {
        { QStringLiteral("startDepth"), { 0.0, 300.0 } },
        { QStringLiteral("finalDepth"), { 0.0, 300.0 } },
        { QStringLiteral("passDepth"), { 0.01, 100.0 } },
        { QStringLiteral("startDepth_pcnt"), { -1.0, 100.0 } },
        { QStringLiteral("finalDepth_pcnt"), { -1.0, 100.0 } },
        { QStringLiteral("feedRate"), { 0.1, 1000.0 } },
        { QStringLiteral("plungeRate"), { 0.1, 1000.0 } },
        { QStringLiteral("rampRate"), { 0.1, 1000.0 } },
        { QStringLiteral("retractRate"), { 0.1, 1000.0 } },
        { QStringLiteral("spindleSpeed"), { 0.0, 36000.0 } },
        { QStringLiteral("rampAngle"), { 1.0, 89.0 } },
        { QStringLiteral("stockToLeave"), { -100.0, 100.0 } },
        { QStringLiteral("rasterAngle"), { -180.0, 180.0 } },
        { QStringLiteral("initialFeedScale"), { 1.0, 100.0 } },
        // The form's upper ends follow the tool (four times its diameter
        // when clearing an area); here the largest of them.
        { QStringLiteral("trochoidDiameter"), { 0.2, 400.0 } },
        { QStringLiteral("trochoidStepSize"), { 0.1, 400.0 } },
    };
    const auto found = limits.constFind(field);
    if (found == limits.cend()) return std::nullopt;
    return *found;
}
