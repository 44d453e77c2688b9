/*
 * Builds the table of view rotations from axis and angle pairs in degrees. It is filled during
 * static initialisation, so static objects in other files must not read it while they are being
 * built.
 */
#include "core/ViewOrientations.h"

namespace {

QQuaternion Rot(float x, float y, float z, float degrees)
{
    return QQuaternion::fromAxisAndAngle(x, y, z, degrees);
}

} // namespace

// The position in the list is the index used by ViewOrientationIndex, so an entry inserted in the
// middle shifts the named views. Too few entries still compile, and the rest become identity
// rotations.
const std::array<QQuaternion, ViewOrientationCount> ViewOrientations {
    QQuaternion(),
    Rot(0, 1, 0, 180),
    Rot(-1, 0, 0, 90),
    Rot(0, 0.707107f, 0.707107f, 180),
    Rot(-0.57735f, 0.57735f, 0.57735f, 120),
    Rot(-0.57735f, -0.57735f, -0.57735f, 120),
    Rot(1, 0, 0, -45),
    Rot(1, 0, 0, 45),
    Rot(0, 1, 0, 45),
    Rot(0, -1, 0, 45),
    Rot(1, 0, 0, -135),
    Rot(1, 0, 0, 135),
    Rot(0, -1, 0, 225),
    Rot(0, -1, 0, 135),
    Rot(-0.862856f, 0.357407f, 0.357407f, 98.4211f),
    Rot(-0.862856f, -0.357407f, -0.357407f, 98.4211f),
    Rot(-0.281085f, 0.678598f, 0.678598f, 148.6f),
    Rot(0.281085f, 0.678598f, 0.678598f, 211.4f),
    Rot(-0.678598f, 0.281085f, 0.678598f, 62.7994f),
    Rot(-0.678598f, -0.281085f, -0.678598f, 62.7994f),
    Rot(-0.16f, 0.38f, 0.91f, 138.59f),
    Rot(0.16f, 0.38f, 0.91f, -138.59f),
    Rot(-0.912487f, 0.377964f, 0.156558f, 138.59f),
    Rot(-0.912487f, -0.377964f, -0.156558f, 138.59f),
    Rot(-0.357407f, 0.862856f, 0.357407f, 163.158f),
    Rot(-0.357407f, -0.862856f, -0.357407f, 163.158f),
    QQuaternion(),
};
