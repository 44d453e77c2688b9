#pragma once

#include "cnc/builder/PassGroup.h"
#include "cnc/builder/PassParams.h"

#include <QList>

#include <vector>

class MedialOffsetter;
class cncToolDef;
class PathShape;

// The constants that turn an inscribed radius into a depth for the tool of a
// V-carve family operation. Filled by CutBuilder::PrepareVTool.
struct VToolGeometry
{
    double tanHalf = 0.0;
    double cotHalf = 0.0;
    float radius = 0.0f;
    // Tapered end mill: half its flat tip; tapered ball mill: its ball radius.
    float tipRadius = 0.0f;
    double length = 0.0;
    // How far the tip's cut lies above the cone's sharp point.
    double tipDepthOffset = 0.0;
    int kind = -1;
    // The tool whose height profile the steps read; not owned.
    cncToolDef* tool = nullptr;
};

// One depth level of a V-carve family build: the outline of what is cut
// there and the chained rings to cut, of every island.
struct DepthPass
{
    DepthPass();

    // Not owned: every one is held by a pass group or by ownedRings.
    QList<PathShape*> regionRings;
    std::vector<PassGroup> passGroups;
    // Rings no pass group holds (an outline the final walk traces).
    QList<PathShape*> ownedRings;
    PassParams params;
    // The operation's final depth while this pass was built.
    float finalDepth = 0.0f;
};

// The depth levels of one build, shallowest first. Owns the rings of its
// passes.
class DepthPassList
{
public:
    DepthPassList() = default;
    ~DepthPassList() { Clear(); }
    DepthPassList(const DepthPassList&) = delete;
    DepthPassList& operator=(const DepthPassList&) = delete;

    // Deletes the pass groups with their rings and the owned rings.
    void Clear();
    // The pass of level index, made (empty) when the list is shorter.
    DepthPass& At(size_t index);

    std::vector<DepthPass> passes;
};

// Deletes the rings the offsetter holds that no pass group took (and takes
// them out of alsoHeld), then clears the offsetter.
void DropUntaken(MedialOffsetter& medial, const std::vector<PassGroup>& groups, QList<PathShape*>* alsoHeld);
