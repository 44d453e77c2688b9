#pragma once

#include <QList>

class PathShape;
class Shape;
class ShapeCommandUndo;

// "Smooth / Optimize shapes": a moving average along each outline, then the
// transforms baked and arcs and lines optionally refitted; the results
// replace the sources in one undo group. The dialog applies it live, so the
// costly smoothing is cached per smoothing distance and a change of only the
// fitting tolerances redoes just the cheap steps.
class ShapeSmoother
{
public:
    ShapeSmoother() = default;
    ~ShapeSmoother();
    ShapeSmoother(const ShapeSmoother&) = delete;
    ShapeSmoother& operator=(const ShapeSmoother&) = delete;

    // A distance of 0 skips smoothing, an arc tolerance of 0 skips arc
    // fitting. False without sources.
    bool Apply(float smoothing, float arcTolerance, float lineTolerance, ShapeCommandUndo& undo);

    QList<Shape*> sources; // not owned
    QList<PathShape*> smoothCache; // world sub-paths, owned
    QList<Shape*> results; // handed to the project through the undo step
    float cachedDistance = 0.0f;
    // Microseconds the last Apply spent smoothing (0 when the cache served).
    qint64 lastSmoothMicros = 0;
};

// Runs the moving average of width d over one path in place (a flattened,
// line-only sub-path). Paths of length 0.01 or less are left alone.
void SmoothSubPath(PathShape& path, float d);
