#pragma once

#include <QList>

class PathShape;
class Shape;

// Flattening tolerance (mm) of shapes converted into a path list. The nesting
// engine sets it for the length of a run.
extern float ShapeListTolerance;

// A list of paths in world coordinates, flattened to lines, one connected run
// per path. A list built by conversion owns its paths.
class PathShapeList
{
public:
    PathShapeList() = default;
    // convert: owning list of the world paths of the shapes (bitmaps left out);
    // otherwise a non-owning list of the shapes that are paths.
    PathShapeList(const QList<Shape*>& shapes, bool convert);
    ~PathShapeList();

    PathShapeList(const PathShapeList&) = delete;
    PathShapeList& operator=(const PathShapeList&) = delete;

    void Clear();
    PathShapeList& CopyFrom(const PathShapeList& other);
    // Removes paths whose signed world area is at most the threshold; returns
    // how many.
    int RemoveSmallerThan(float threshold);
    QList<PathShape*> Take();
    QList<Shape*> ToShapeList();
    QList<Shape*> AsShapeList() const;
    // Takes the shape: a path is appended, a group is dissolved into its paths,
    // anything else is deleted. The caller's pointer is cleared.
    void AppendTaking(Shape** shape);

    static void AppendWorldPaths(Shape* shape, QList<PathShape*>& out, bool includeBitmaps);

    QList<PathShape*> Paths;
    bool OwnsPaths = true;
};
