#pragma once

#include "core/Point2.h"
#include "geometry/PathRTree.h"

#include <QList>

#include <utility>

class PathShape;

// The recursive step of the looping path generator. Loops hang on a guide
// path around a fixed centre C: one loop leaves the path near A, swings out to
// its apex at radius r from C, returns to the path past B and comes back to A.
// Between the ends of every loop the next ring, of radius r + step, is drawn
// with as many narrower loops as keep their apexes at most stepDistance apart,
// and so on outward for ringCount rings. Curves are flattened within Flatness.
//
// The boundary holds closed outlines the tool centre must not cross; the guide
// path lies on the allowed side. A return curve that would cross it runs back
// along the guide path instead; a loop whose outward curves would cross it is
// not cut, and neither are the rings beyond it (they only reach further out).
//
// The linker holds the flattened guide path and the boundary's index, built
// once; Link may then run any number of times. Not thread-safe.
class LoopLinker
{
public:
    static constexpr float Flatness = 0.00125f;

    // A place on the guide path: the segment of its flattened form, the
    // parameter along that segment, the point and the distance from the start.
    struct Position
    {
        int primitive = 0;
        float t = 0.0f;
        Point2 point {};
        float distance = 0.0f;
    };

    // One loop of the output: the indexes of its first and last points (the
    // last is where it closes, at its A), its ring and the radius of its apex.
    struct Loop
    {
        int first = 0;
        int last = 0;
        int level = 0;
        float radius = 0.0f;
    };

    // Both in world coordinates (the shapes' transforms applied); curves are
    // flattened within Flatness.
    LoopLinker(const PathShape& guide, const QList<PathShape*>& boundary);

    // +1: travel along the guide path's primitives, -1: against them.
    int direction = 1;
    Point2 centre {};
    int ringCount = 1;
    // Growth of the radius from ring to ring.
    float step = 1.0f;
    // Largest distance between neighbouring apexes of a ring.
    float stepDistance = 1.0f;
    // How far a ring's loop width may exceed stepDistance before it takes
    // one loop more.
    float tolerance = 0.001f;
    QList<Point2>* output = nullptr;
    // Filled when set.
    QList<Loop>* loops = nullptr;

    float Length() const { return total; }
    // The place at a distance along the path, clamped to its ends.
    Position At(float distance) const;

    // One loop of ring level at radius between a and b (b ahead of a in the
    // direction of travel) with the tool at p, then the rings beyond it.
    // Returns where the tool is afterwards.
    Position Link(int level, float radius, const Position& p, const Position& a, const Position& b);

    // Appends the curve flattened within Flatness, without its first point.
    static void AppendCurve(
        QList<Point2>& out, const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3);

private:
    // Appends the guide path from one place to another, either way along it,
    // without the first point.
    void AppendPathPiece(QList<Point2>& out, const Position& from, const Position& to) const;
    bool CrossesBoundary(const QList<Point2>& run) const;

    QList<Point2> points; // the flattened guide path
    QList<float> lengths; // distance of each point from the start
    float total = 0.0f;
    QList<std::pair<Point2, Point2>> boundarySegments;
    PathRTree boundaryIndex;
};
