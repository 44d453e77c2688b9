#pragma once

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
