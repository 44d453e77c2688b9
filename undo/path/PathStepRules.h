#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QList>

class PathShape;

// Index bookkeeping shared by the steps that edit a path's two arrays.
namespace PathStepRules {

// Every primitive i runs from vertex i to vertex i + 1, the last one back to
// vertex 0, and every vertex is used.
bool InLoopOrder(const PathShape& path);
// Every primitive i runs from vertex i to vertex i + 1.
bool InChainOrder(const PathShape& path);

// Every vertex index of a primitive that is at least from grows by delta.
void ShiftFrom(QList<Prim>& prims, int from, int delta);

// Vertex i moves to (i + by) modulo the count; the primitives follow.
void RotateVerts(PathShape& path, int by);

// After an edit of the arrays: the geometry is stale and the main window
// learns of the change without a redraw.
void Changed(PathShape& path);

} // namespace PathStepRules
