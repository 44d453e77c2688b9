#pragma once

#include "geometry/arrangement/PathRebuild.h"

// The shape maker's edits of an arrangement. Both invalidate the records they
// consume, append the rebuilt ones and refresh the edges' use lists and face groups.
//
// Merge gathers the selected faces into one new closed record per connected group
// (source -1) and takes them out of every record that covered or bordered them;
// erase only takes them out.
RegionOpResult applyFaceSelection(Arrangement& arrangement, const QSet<int>& selected, bool merge);
// Takes the run's edges out of every record using one of them and rebuilds the rest
// of each from its remaining edges.
RegionOpResult eraseEdgeRun(Arrangement& arrangement, const QList<int>& run);
