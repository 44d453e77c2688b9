#pragma once

#include "geometry/arrangement/Arrangement.h"

#include <QHash>
#include <QList>
#include <QSet>

// Turning sets of faces or edges of an arrangement back into path records whose
// contours are half-edge lists. Records are only appended, so indices stay stable;
// the caller invalidates what they replace and refreshes edge use and face groups.

struct NewPathEntry
{
    int path = -1;
    int source = -1; // the record rebuilt from, -1 for a merged region
};

struct RegionOpResult
{
    QList<int> removedPaths;
    QList<int> containingPaths;
    QList<NewPathEntry> newPaths;
};

// One closed record per connected group of the faces; with a source record, a group
// gets one only when part of its outline is the source's and not in keptEdges.
void rebuildClosedPaths(Arrangement& arrangement, const QSet<int>& faces, int source, QSet<int>& keptEdges,
    RegionOpResult& result);
// One record per chain the edges form, pairing half-edges at each vertex so that
// lines run on smoothly.
void rebuildPathsFromEdges(
    Arrangement& arrangement, const QSet<int>& edges, int source, RegionOpResult& result);
// The faces that cannot be reached from outside without crossing one of the edges.
QSet<int> enclosedFaces(const Arrangement& arrangement, const QSet<int>& edges);
QList<int> walkChain(QSet<int>& visited, const QHash<int, int>& pairing, int start);
