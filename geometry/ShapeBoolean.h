#pragma once

// Boolean operations between the outlines of two shapes (or groups), giving new path
// shapes.

#include "geometry/Clipper.h"

#include <QList>

class PathShape;
class ProgressSource;
class ProgressTask;
class Shape;

class ShapeBoolean
{
public:
    ShapeBoolean() = default;
    ~ShapeBoolean();
    ShapeBoolean(const ShapeBoolean&) = delete;
    ShapeBoolean& operator=(const ShapeBoolean&) = delete;

    // Fills the clipper from the two shape sets: unless prepared, flattens
    // them in world coordinates (0.15 mm when coarse, else 0.025 mm) into the
    // subject and clip paths, one per connected run; unless quiet, reverses
    // every path whose orientation disagrees with its nesting (outer outlines
    // counter-clockwise, holes clockwise), reporting progress; then hands every
    // path to the clipper at 4096 units per millimetre and counts its layer.
    void PrepareInputs();
    // One shape's runs as closed subject or clip polygons; groups recurse.
    void AddShapePaths(Shape* shape, bool isClip);
    void ClearPreparedPaths();

    // Operation 0 difference, 1 intersection, 2 union, 3 exclusive or (others count as
    // difference). Returns false when the clipper fails or is cancelled: result stays
    // null, and callers must then keep their input shapes. An empty result with true
    // means the operation left nothing.
    bool MakeShapesFromPaths(int operation, bool coarse, bool fitArcs);

    Shape* subject = nullptr;
    Shape* clip = nullptr;
    // Further subject and clip shapes, taken with the single ones above.
    QList<Shape*> subjectList;
    QList<Shape*> clipList;
    Shape* result = nullptr; // taken by the caller; freed here when left
    // The flattened inputs (owned), kept for a later run on the same shapes.
    QList<PathShape*> subjectPaths;
    QList<PathShape*> clipPaths;
    bool coarse = false;
    bool fitArcs = false;
    // No progress and no orientation pass: the paths reach the clipper as drawn.
    bool quiet = false;
    // The path lists are already filled; a run only refills the clipper.
    bool prepared = false;
    ProgressSource* progressSource = nullptr; // not owned
    ClipperLib::Clipper clipper;
    QList<qint32> layerCounts;

    static constexpr double Scale = 4096.0;

private:
    void OrientAndAdd(const QList<PathShape*>& paths, bool isClip, ProgressTask* task, int from, int to);
};
