#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/PathDependencyGraph.h"

#include <QList>
#include <QRectF>

#include <memory>

struct CNCProjectSetup;

// The ordered results of a job build, as job output reads them.
class CutBuilder
{
public:
    // The builder's table of per-path nodes: which path waits for which.
    using NodeTable = PathDependencyGraph;

    // Bounds (x, y, width, height) of every toolpath point that has a position.
    QRectF GetPathBounds() const;

    QList<std::shared_ptr<OP_INFO>> results;
    const CNCProjectSetup* projectSetup = nullptr;
    // Cleared and refilled by every generator before it orders its paths.
    NodeTable dependencies;
};
