#pragma once

#include "cnc/RampSettings.h"
#include "geometry/MedialPoint.h"

#include <QList>

// Normalised height of the ramp's shape at t in [0, 1].
float RampShapeValue(const RampSettings& ramp, float t);
float RampShapeSlope(const RampSettings& ramp, float t);

// Depth profile of a run: x along the run in millimetres, y the depth as a
// multiple of depth. Curved ramps get two points per millimetre; ramps that
// together exceed the run are shortened in proportion. A run of length 0 or
// less appends (0, 0) and (length, 0) to what out holds.
void BuildRampProfile(
    double runLength, float depth, const RampSettings& entry, const RampSettings& exit, QList<DPoint2>& out);
