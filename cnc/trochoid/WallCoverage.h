#pragma once

#include "core/Point2.h"

#include <QList>

#include <functional>

#include <vector>

class PathShape;
class ToolpathBudget;
struct Toolpath;

// The cutting moves of an operation at its final depth, asked how near they
// come to the points of a wall. Loops that find no room beside a wall (a
// head behind a neck, a lobe narrower than a loop, a corner whose clearing
// failed) leave stretches of it that no move at the bottom reaches; those
// are the stretches the plain profile would still have cut.
class BottomReach
{
public:
    // The moves of paths[first..] whose ends both lie at or below bottomZ
    // (within float rounding), fed or not; reach is the greatest distance
    // asked about. On a cancel it holds the moves looked at so far.
    BottomReach(const QList<Toolpath>& paths, qsizetype first, float bottomZ, double reach,
        ToolpathBudget* budget = nullptr);

    // Whether a move at the bottom passes within the reach of p.
    bool Reaches(const Point2& p) const;

private:
    struct Seg
    {
        double ax, ay, bx, by;
    };

public:
private:
    std::vector<Seg> segs;
    std::vector<int> cellStart, cellSegs;
    double reach = 0.0;
    double x0 = 0.0, y0 = 0.0, cell = 1.0;
    int columns = 0, rows = 0;
};

// A stretch of a closed wall, as distances along it from its first vertex;
// `to` lies beyond the wall's length when the stretch runs on past its start.
struct WallStretch
{
    double from = 0.0;
    double to = 0.0;
    bool whole = false; // the whole wall, round from its first vertex
};

// The stretches of the wall (one closed run of lines, the tool centre's
// path of a plain profile) along which the part the plain tool touches
// (`offset` from the wall, on its left or right) lies farther from every
// move of `far` than its reach. Wall points that a move of `near` reaches
// count as reached without asking `far`, which is made only when one does
// not. Sampled every `spacing`, each stretch grown by `grow` at both ends
// and joined to the next where the gap between them is shorter than `join`.
// Wall points that `skip` holds, by their distance along the wall and their
// part point (beside the wall's tabs), are not asked about. None on a
// cancel.
QList<WallStretch> UncoveredStretches(const PathShape& wall, double offset, bool partOnLeft,
    const BottomReach& near, const std::function<const BottomReach&()>& far, double spacing, double grow,
    double join, const std::function<bool(double, const Point2&)>& skip, ToolpathBudget* budget = nullptr);

// The open path along the wall over the stretch, the wall's direction kept.
PathShape* WallPiece(const PathShape& wall, const WallStretch& stretch);

// How far from a straight wall the loops of the given radius, a step apart,
// stay at most between two of them, as the layer emits them for a tool of
// the given radius (flattened to half circles or not): their scallop.
double LoopScallop(double loopRadius, double step, double toolRadius, bool halfCircle);
