#pragma once

#include "core/Point2.h"

#include <optional>

class PathShape;

// The steps PathShape::Join makes every join of, which PathJoinChain makes
// the same joins one after another with.

// The piece a join continues from or into: a copy of the path standing on
// its own in world coordinates, its chain begun at its first open start,
// and when reversed run backwards so that its end comes first.
PathShape* JoinPiece(const PathShape& path, bool reversed);
// The last step of a join, once its pieces are one normalised path: closes
// it on its first node when its ends lie within closeTolerance, keeps the
// tabs that lie on its outline and takes its bounds.
void EndJoin(PathShape& path, float closeTolerance);

// Which ends a join meets at: of the path's start and end (ps, pe) and the
// other's (qs, qe), the nearest pair within endTolerance; none when no pair
// lies that close.
struct JoinEnds
{
    bool atEnd;
    bool otherAtEnd;
};
std::optional<JoinEnds> NearestJoinEnds(
    const Point2& ps, const Point2& pe, const Point2& qs, const Point2& qe, float endTolerance);
