#pragma once

#include "cnc/trochoid/TrochoidState.h"
#include "geometry/PathRTree.h"

#include <QHash>
#include <QList>

#include <memory>

class CutBuilder;
class Cut_Pocket;
class MinNode;
class PathShape;
class ToolpathWriter;
struct OP_INFO;

// The trochoidal pocket relates the centre paths of its loops to the walls
// they must reach before it cuts them.

// One wall path of a pocket group and the centre paths that serve it.
struct PocketWallRegion
{
    PathShape* wall = nullptr; // owned by the generator's wall list
    QList<PathShape*> centrePaths; // served by this wall alone
    QList<PathShape*> sharedCentrePaths; // touching this wall and another
    QList<PathSpan> spans; // wall spans at corners of the centre paths
};

// A corner whose loop touches the walls: the span from the touch before the
// corner to the touch after it, with the wall (region) of each end.
struct CornerContact
{
    PathSpan span;
    int wallA = -1;
    int wallB = -1;
};

struct CentrePathInfo
{
    QList<int> regions;
    QList<CornerContact> contacts; // groups with holes only
};

// A passage between two walls cut off by pinch corners; cleared last along
// its medial lines. bridges are the primitives that run from a corner to a wall.
struct PinchRegion
{
    PathShape* path = nullptr; // owned by the generator until cleared
    QList<int> bridges;
};

struct PocketMapping
{
    QList<PocketWallRegion> regions;
    QHash<PathShape*, CentrePathInfo> info;
    QList<PinchRegion> pinches;
};

// Whether the turn from the previous to the current unit direction is sharp
// towards the inside of the loops.
bool IsSharpTurn(const Point2& previous, const Point2& current, bool reverse);

// Maps one group (shapeCount input shapes): regions, contacts, wall spans and
// pinch regions, appended to the mapping.
void MapPocketGroup(
    int shapeCount, const QList<PathShape*>& walls, const QList<PathShape*>& centres, PocketMapping& mapping);

// Moves each bridge corner of a pinch region a quarter loop radius off its walls.
void OffsetPinchCorners(PinchRegion& pinch);

// The cutting context of the pocket's ring passes.
struct RingContext
{
    PocketMapping* mapping = nullptr;
    ToolpathWriter* writer = nullptr;
};

// Loops along one centre path of a pocket, clearing the wall pockets behind
// its sharp corners with the spans of its regions.
void PocketRingPass(RingContext& context, PathShape* path, int row, bool approachDone);
void RingPassWithSpans(const QList<PathShape*>& walls, PathShape* path, int spanRow, int row,
    ToolpathWriter& writer, bool approachDone, const QList<int>& pinchCorners);
// Carries the loops from the end of one ring to the start of the next.
void TrochoidLink(ToolpathWriter& writer, const Point2& from, const Point2& to, int row);
// Shortens raster lines near the top and bottom of the outline's bounds;
// deletes and removes lines left without primitives.
void TrimRasterLines(const PathShape& outline, QList<PathShape*>& lines, float stepOver);

// Narrow regions: loops whose radius follows the local width along the
// medial lines of the region. contacts are, per path, primitives where the
// lines must end on the wall; counts how many of them the caller gave.
struct NarrowContext
{
    QList<MinNode*>* owned = nullptr;
    ToolpathWriter* writer = nullptr;
    OP_INFO* info = nullptr;
    Cut_Pocket* operation = nullptr;
    // The walls that bound the tool centre around the region, when the
    // region's own paths are not all walls (pinch regions end on bridges).
    QList<PathShape*> walls;
};

// The room a loop centre has before the tool crosses a wall: its distance to
// the nearest of the walls, which bound the tool centre.
class WallRoom
{
public:
    explicit WallRoom(const QList<PathShape*>& walls);
    // The radius, cut down to the room at the centre.
    float Limit(const Point2& centre, float radius) const;

private:
    QList<Point2> starts, ends;
    PathRTree tree;
};

void ClearNarrowRegion(const QList<PathShape*>& paths, QList<QList<int>> contacts, NarrowContext& context);
void ClearAlongMedialPaths(const QList<PathShape*>& paths, const QList<QList<int>>& contacts,
    const QList<int>& counts, NarrowContext& context, bool forcePlunge);
// The loops of one medial line; events are vertex indices where the line is
// turned as at a corner (its ends first and last).
// With room, no loop reaches wider than the room at its centre.
void VariableLoopsAlong(const PathShape& line, const TrochoidRow& row, const QList<float>& radii,
    int segments, ToolpathWriter& writer, const QList<int>& events, const WallRoom* room = nullptr);
int NearestVertexPrim(const PathShape& path, const Point2& point);
