#pragma once

#include "cnc/RampSpec.h"
#include "geometry/MedialPoint.h"

#include <QList>

// Normalised height of the ramp's shape at t in [0, 1].
float RampShapeValue(const RampSpec& spec, float t);
float RampShapeSlope(const RampSpec& spec, float t);

// Depth profile of a run: x along the run in millimetres, y the depth as a
// multiple of depth. Curved ramps get two points per millimetre; ramps that
// together exceed the run are shortened in proportion. A run of length 0 or
// less appends (0, 0) and (length, 0) to what out holds.
void BuildRampProfile(
    double runLength, float depth, const RampSpec& entry, const RampSpec& exit, QList<DPoint2>& out);
