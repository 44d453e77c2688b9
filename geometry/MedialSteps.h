#pragma once

#include "geometry/MedialAxis.h"

// Two steps per edge with both ends, linked into loops around the graph's faces.
void generateSteps(MedialAxis& axis);

// Caches the right-hand boundary point at both ends of every step.
void cacheRightSides(MedialAxis& axis);
