#pragma once

#include "geometry/MedialAxis.h"

// Removes short leaf spurs: discard > 0 is relative to the neighbour's radius,
// discard < 0 an absolute length of -discard; vertices left without edges go.
void filterMedial(MedialAxis& axis, double discard);

// Cuts every edge at an inner minimum of its clearance radius.
void splitMedial(MedialAxis& axis);

// Point of the parabola with the given focus and directrix p0..p1 whose foot
// on the directrix is at parameter ta + (tb - ta) * f.
DPoint2 parabolaPointAt(
    const DPoint2& focus, const DPoint2& p0, const DPoint2& p1, double ta, double tb, double f);
