#pragma once

#include "core/Point2.h"

#include <QList>

#include <vector>

class ToolpathBudget;
struct Toolpath;

// What the tabs of a trochoidal profile hold, as the tool centre sees it:
// points along the part's edge where each tab stands, each with how near
// the plain profile's tool comes to it below the tab's top. The loops lift
// over a tab where their row passes it; where a move below the tabs' top
// comes nearer one of those points by another way (a part too narrow for
// loops across it, a row that passes the tab again from its far side, the
// clearing of a corner or of a wall too small for rows), it is lifted here.
class TabWallGuard
{
public:
    // Moves are looked at this often along them where a tab is near: far
    // finer than what a tab holds, and a lifted move reaches no farther
    // than this beyond where it cuts into one.
    static constexpr double Spacing = 0.05;

    // A tab whose edge stands at the points: the tool centre keeps farther
    // from each than its reach.
    void AddTab(const QList<Point2>& edge, const QList<double>& reach);
    bool IsEmpty() const { return tabs.empty(); }
    // The moves of a chain below topZ that cut into a tab run at topZ
    // instead: the tool rises where they come to it and comes down at
    // plungeFeed where they leave it. False when nothing was lifted; on a
    // cancel the toolpath is left as it was.
    bool Lift(Toolpath& path, float topZ, float plungeFeed, ToolpathBudget* budget = nullptr) const;

private:
    // A run of consecutive points of a tab's edge: a circle round them and
    // the greatest reach among them, so that a run far enough off is
    // passed over whole.
    struct Run
    {
        double x = 0.0, y = 0.0, radius = 0.0, reach = 0.0;
        qsizetype first = 0, end = 0;
    };
    struct Tab
    {
        QList<Point2> edge;
        QList<double> reach;
        std::vector<Run> runs;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0; // the box the tool centre must keep out of
    };

    // How much farther than it must the tool centre at (x, y) keeps from
    // every tab; where it cuts into one, below 0 by no more than it lies
    // inside.
    double Clearance(double x, double y) const;

    std::vector<Tab> tabs;
};
