#pragma once

#include <QList>

#include <array>

// Dash patterns of the design view, in pen widths. The working copies are the
// base patterns scaled to the backing image's device pixel ratio; they belong
// to the GUI thread.
enum DashPatternKind
{
    DashLongGap,
    DashLongDash,
    DashLongDashDotDot,
    DashShortDash,
    DashShortDashDotDot,
    DashPatternCount
};
extern const std::array<QList<qreal>, DashPatternCount> BaseDashPatterns;
extern std::array<QList<qreal>, DashPatternCount> WorkingDashPatterns;

// Rewrites the working copies in place; a ratio of 0 or less counts as 1.
void RebuildDashPatterns(qreal devicePixelRatio);
