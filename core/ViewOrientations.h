#pragma once

#include <QQuaternion>

#include <array>

// Rotations offered by the 3-D views: top, front, side and iso buttons and the
// rotate menu of the model import. The last entry is the identity, which
// leaves an orientation unchanged.
constexpr int ViewOrientationCount = 27;
enum ViewOrientationIndex
{
    ViewTop = 0,
    ViewFront = 2,
    ViewSide = 4,
    ViewIso = 19,
    ViewUnchanged = 26,
};
extern const std::array<QQuaternion, ViewOrientationCount> ViewOrientations;
