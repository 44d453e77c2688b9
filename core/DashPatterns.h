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
    DashPatternCount,

    // What the design view draws with each.
    DashVirtualCopy = DashLongGap, // contrast pass over the copies of a virtual array
    DashSelected = DashLongDash, // selection outline at top level
    DashSelectedNested = DashLongDashDotDot, // selection outline inside a group or array copy
    DashLayer = DashShortDash, // shapes on a dashed layer (type 2)
    DashLayerNested = DashShortDashDotDot, // their selection outline inside a group
};
extern const std::array<QList<qreal>, DashPatternCount> BaseDashPatterns;
extern std::array<QList<qreal>, DashPatternCount> WorkingDashPatterns;

// Patterns the design view draws in widget pixels whatever the ratio: the
// full-span cursor and the centre cross.
extern const QList<qreal> FullSpanCursorDashes;
extern const QList<qreal> CentreCrossDashes;

// Rewrites the working copies in place; a ratio of 0 or less counts as 1.
void RebuildDashPatterns(qreal devicePixelRatio);
