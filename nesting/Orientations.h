#pragma once

// Which orientations a part may take: the candidate angles of a rotation step with
// their rotation levels (coarse levels open first, finer ones later in a run), and
// the symmetry of an outline, which lets the preparation skip angles that give the
// same outline again.

#include "nesting/FullNest.h"

#include <vector>

namespace FullNest {

// The rotation levels of a step, coarsest first, ending with the step itself. With
// progressive levels each coarser step is the smallest multiple of the step that is
// at least three times the next finer one, a multiple of it, a divisor of 360 and at
// most 90 degrees: 1 gives 36, 9, 3, 1 and 5 gives 45, 15, 5. Without them, or for a
// step of 0 or less, just the step.
std::vector<double> rotationStepLadder(double stepDegrees, bool progressive);

struct OrientationAngle
{
    double angle = 0; // degrees, in [0, 360)
    int level = 0; // index into the step ladder, 0 the coarsest
};

// The candidate angles of a part with the rotation step, over a range of angles
// (360 divided by the part's rotational fold; an angle within 0.001 degree of an
// earlier one, modulo the range, is the same orientation). A step strictly between
// 0 and 360 gives as many angles as fit in the range, at most one turn's worth;
// any other step one angle. The series starts at 0, or, with prime or both and a
// step above 0, at the contours' prime angle, with both after the series from 0.
// An angle's level is the first ladder step dividing its offset from the start.
std::vector<OrientationAngle> OrientationAngles(
    const Contours& contours, double stepDegrees, const EngineOptions& options, double rangeDegrees);

struct Symmetry
{
    int fold = 1; // rotational order: turning by 360 / fold degrees gives the outline back
    bool mirror = false; // some axis through the centroid reflects the outline onto itself
};

// Only a single contour without holes, of at least three points and some area, can
// be symmetric: anything else is (1, false). Points are compared within the
// tolerance (units) about the ring's area centroid; the fold is the largest divisor
// of the point count, at most 72, whose rotation maps every point onto the point a
// fixed number of places further on.
Symmetry DetectSymmetry(const Contours& contours, double tolerance);

} // namespace FullNest
