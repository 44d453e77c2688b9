#pragma once

// Thinning of a closed outline that keeps its distance from something on one
// side of it (the source an offset was made from, the walls round a tool
// centre's region): no part of the thinned outline comes nearer that side.

#include <QList>

class PathShape;

// Takes out vertices that lie within `deviation` of the chord between the
// vertices kept on either side, where that chord runs on the free side of
// every vertex it replaces; a vertex bulging towards the free side stays,
// however close to its chord. Then edges shorter than `shortEdge` go: one end
// where the same holds within `shortEdge`, or else both ends for the point
// where the edges on either side meet, when that lies on the free side within
// `shortEdge`. `clearOnLeft` tells which side of the direction of travel is
// kept clear. The start vertex stays. A parallel per-primitive list follows
// the primitives, each merged primitive keeping the entry of the longer part.
// Paths other than one closed run of lines are left alone. True when the path
// changed.
bool ThinKeepingClear(
    PathShape& path, float shortEdge, float deviation, bool clearOnLeft, QList<int>* perPrim = nullptr);

// Whether what a closed outline keeps clear of lies on its left, given that
// it is what the outline encloses (`clearOfInside`) or what lies outside it.
bool ClearSideIsLeft(const PathShape& path, bool clearOfInside);
