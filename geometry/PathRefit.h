#pragma once

#include "core/Point2.h"

#include <QList>

class PathShape;

struct RefitSettings
{
    // The largest deviation allowed; must be above 0.
    float tolerance = 0.01f;
    // Length of the smoothing window; 0 means none.
    float smoothing = 0.0f;
    // Degrees: a sharper turn is a corner.
    float cornerAngle = 60.0f;
};

// One connected run of a path as a dense polyline.
struct FitPolyline
{
    QList<Point2> points;
    // Closed: the last point equals the first.
    bool closed = false;
    int sharpIndex = -1;
    float sharpAngle = 0.0f; // radians
};

// Rebuilds the path as a short chain of lines, arcs and cubics within the
// tolerance, corners kept where the input turns sharply. The new path, in
// document coordinates, belongs to the caller; null for a null path, one
// without primitives or a tolerance that is not positive.
PathShape* RefitPath(PathShape* path, const RefitSettings& settings);

QList<FitPolyline> PathToPolylines(const PathShape& path, float tolerance);
void DensifySegment(QList<Point2>& polyline, const PathShape& path, int primIndex, float tolerance);
QList<Point2> ResamplePolyline(const FitPolyline& polyline, float spacing);
void SmoothPolyline(FitPolyline& polyline, int halfWindow, bool closed);
