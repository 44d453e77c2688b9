#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/PathDependencyGraph.h"

#include <QList>
#include <QRectF>

#include <memory>

class Cut_Cnc;
class PathShape;
class ToolpathWriter;
struct CNCProjectSetup;

// The ordered results of a job build, as job output reads them.
class CutBuilder
{
public:
    // The builder's table of per-path nodes: which path waits for which.
    using NodeTable = PathDependencyGraph;

    // Bounds (x, y, width, height) of every toolpath point that has a position.
    QRectF GetPathBounds() const;

    // Enters one depth pass by ramping forward along the path for half the
    // depth and back to its start for the other half.
    void RampAlongPath(PathShape* path, const OP_INFO& info, const Cut_Cnc& op, int pass,
        ToolpathWriter& writer, float& currentLevel, float target, float zOffset);

    QList<std::shared_ptr<OP_INFO>> results;
    const CNCProjectSetup* projectSetup = nullptr;
    // Cleared and refilled by every generator before it orders its paths.
    NodeTable dependencies;
};
