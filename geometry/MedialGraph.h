#pragma once

#include "geometry/MedialAxis.h"
#include "geometry/MedialFlatSource.h"
#include "geometry/VoroDiagram.h"

#include <vector>

class MedialProgressCB;

// Keeps the part of the diagram that lies between the outline and its islands
// as the medial graph of `axis` (vertices, edges and clearance radii).
void computeMedialGraph(const voro::Diagram& diagram, const QList<BoundarySegment>& segments,
    const FlatSource& outline, const std::vector<FlatSource>& islands, MedialAxis& axis,
    MedialProgressCB* progress, double lower, double upper);
