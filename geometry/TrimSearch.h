#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <functional>

class Layer;
class PathShape;
class Shape;
class ShapeCommandUndo;

// One crossing found on a primitive of the picked run.
struct TrimCrossing
{
    int prim = -1;
    double t = 0.0;
    Point2 point {};
    Shape* cutter = nullptr; // the top-level candidate (a group for its members)
};

using TrimCrossingTable = QMap<int, QList<TrimCrossing>>;

// The scissor's question: given a pick on a shape's outline (a primitive and
// a parameter on it), which piece of the outline lies between the nearest
// crossing before the pick and the nearest one after it? Crossings come from
// the other visible shapes near the picked one, from the picked shape itself
// and from open ends of other paths that stop within the tolerance of the
// outline. All points are world millimetres. The pointers do not own.
class TrimSearch
{
public:
    // The top-level shapes of the current page on visible layers whose bounds
    // lie in the rectangle or whose geometry touches it (the project's
    // ShapesCrossingRect without hidden layers).
    std::function<QList<Shape*>(const Rect2&)> shapesInRect;

    float tolerance = 0.05f;
    Shape* shape = nullptr;
    PathShape* path = nullptr;
    QList<int> run;
    QSet<Shape*> cutters;
    Point2 startPoint {};
    int pickIndex = -1;
    int startIndex = -1;
    Point2 endPoint {};
    int endIndex = -1;
    float startT = 0.0f;
    float endT = 0.0f;
    bool closed = false;

    void Reset();
    // True when a segment was found; the fields then describe it.
    bool Find(Shape* picked, int primIndex, float t);

    int CrossingsOfPrim(
        Shape* candidate, Shape* owner, PathShape* onPath, int primIndex, TrimCrossingTable& table);
    int CrossingsWithShape(Shape* candidate, Shape* owner, PathShape* onPath, int primIndex,
        const Rect2& primBounds, TrimCrossingTable& table);
    // A crossing of two adjacent primitives of the picked path at their shared vertex.
    bool IsJointCrossing(
        PathShape* candidatePath, int a, int h, const Point2 aEnds[2], const Point2& crossing) const;

    // The segment found spans the whole run's path: the scissor then acts on the whole shape.
    bool SpansWholePath() const;

    // The commands over a successful Find. Each records the undo group
    // "Trim Path"; with autoJoin the remaining pieces are joined with the
    // cutting paths. currentLayer is the layer of the current operation.
    void DeleteSegment(bool autoJoin, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes);
    void MoveSegmentToLayer(
        bool autoJoin, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes, Layer* currentLayer);
    // Nothing without a shape. confirmSameLayer is asked (Yes/No) before a
    // segment is moved to the layer it is already on.
    void Apply(bool autoJoin, bool toLayer, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes,
        Layer* currentLayer, const std::function<bool()>& confirmSameLayer);

private:
    void AutoJoin(const QList<Shape*>& pieces, ShapeCommandUndo& undo);
    QList<Shape*> SelectionWithout(const QList<Shape*>& pageShapes) const;
};

// The world transform of a shape's path form (a generated outline sits in
// its shape's coordinates).
Matrix2 PathWorldTransform(Shape* owner, PathShape* path);

// World bounds of one primitive: its end points for a line, its four points
// for a Bezier; false for other types.
bool PrimWorldBounds(PathShape* path, const Matrix2& world, int primIndex, Rect2& out);

// A primitive whose end positions differ by less than 1e-4 in x and in y.
bool IsZeroLengthPrim(const PathShape& path, int primIndex);

// The parts of a copy of the path that remain when the segment from the
// start cut forward to the end cut of the run is removed; the caller owns
// them. wrapAllowed lets the removal pass the run's end back to its start.
QList<PathShape*> CutPathRun(const PathShape& path, float startT, const Point2& startPoint, int startIndex,
    float endT, const Point2& endPoint, int endIndex, const QList<int>& run, bool wrapAllowed);
