#pragma once

#include "geometry/MedialAxis.h"

// Range of one source loop in the boundary segment list.
struct MedialSegmentRange
{
    int first = 0;
    int count = 0;
};

// Foot points of every vertex on the distinct site segments of its edges.
void computeContacts(MedialAxis& axis, const QList<MedialSegmentRange>& ranges);

// Chains the active contacts of each source loop in boundary order.
void linkContacts(MedialAxis& axis, int loopCount);

// Orders every vertex's contacts by angle and chains them around it.
void sortJunctions(MedialAxis& axis);
