#pragma once

#include "core/Point2.h"

#include <QList>

#include <functional>

class PathDependencyGraph;
class PathShape;
class PathTree;
class ProgressReporter;

// Puts the paths of one operation into cutting order: each next path is the
// one with the shortest weighted travel from the end of the previous one,
// while paths inside others are cut first. Filled by the calling generator
// for one ordering call.
class PathOrderer
{
public:
    enum Pass
    {
        ByGroup = 0,
        ByLayer = 1,
        ByCutOrder = 2,
        ByScore = 3
    };
    enum Option
    {
        Containment = 0x001,
        Travel = 0x008,
        Reversal = 0x100
    };

    PathOrderer() = default;

    void OrderShapes();
    // Appends a pass unless it is listed already.
    void AddPass(int pass)
    {
        if (!passes.contains(pass)) passes.append(pass);
    }

    QList<PathShape*> paths;
    QList<int> passes;
    PathDependencyGraph* dependencies = nullptr;
    int options = 0;
    Point2 sweepDirection { 1.0f, 0.0f };
    float grid = 25.0f;
    float weightX = 1.0f;
    float weightY = 1.5f;
    Point2 current {};
    Point2 currentDirection {};
    PathTree* containment = nullptr;
    ProgressReporter* progress = nullptr;
    int progressBase = 0;
    int progressSpan = 0;
    // Reference point of paths made from no group.
    Point2 workAreaCentre {};
    // Position of a path's first operation in the project's operation list,
    // for the pass by operation number; without it that pass keeps the order.
    std::function<int(const PathShape*)> operationNumber;

    // Sort keys of the paths after the last call, parallel to paths.
    const QList<int>& sortKeys() const { return keys; }

private:
    void OrderByGroup(int first, int last);
    void OrderByValue(int first, int last, int pass);
    void OptimizeByScore(int first, int last);
    float TravelTo(const Point2& to) const;
    bool Canceled();

    QList<int> keys;
};

// Orders plain paths by travel from start, each path free to be cut either
// way round (the paths may come back reversed).
void OrderPathsFrom(QList<PathShape*>& paths, const Point2& start);

// Rotates a closed path so that primitive index first comes first.
void SetStartPrim(PathShape& path, int first);
