#pragma once

#include "geometry/MedialPoint.h"

#include <QList>

class MedialProgressCB;

// Segment Voronoi diagram of the medial engine, computed on an integer grid.
namespace voro {

struct InputSegment
{
    DPoint2 p0;
    DPoint2 p1;
    int id = -1; // index of the boundary segment this input stands for
};

struct Quantization
{
    int fitToBounds = 1; // 1: fit the grid to the input's bounding box
    double step = 0.0001; // grid step when not fitting
    int bits = 30; // grid resolution when fitting (clamped to 8..30)
    double minStep = 1e-9; // smallest grid step when fitting
};

struct Vertex
{
    DPoint2 pos;
};

struct Edge
{
    int vertex0 = -1; // -1: the end lies at infinity
    int vertex1 = -1;
    int siteA = -1; // boundary segment of the cell on the left (owner of a point site)
    int siteB = -1;
    bool aIsSegment = false;
    bool bIsSegment = false;
    int kind = 0; // 1 both segments, 2 both points, 3 one of each
    DPoint2 pointA;
    DPoint2 pointB;
};

struct Diagram
{
    QList<Vertex> vertices;
    QList<Edge> edges;
};

// The grid that maps world coordinates to builder integers.
struct Grid
{
    double step = 1.0;
    DPoint2 centre;
};

Grid chooseGrid(const QList<InputSegment>& segments, const Quantization& q);

// Builds the diagram of the segments. Progress is reported in lower..upper;
// a true answer before the construction starts leaves the diagram empty.
Diagram compute(const QList<InputSegment>& segments, Quantization q, MedialProgressCB* progress, double lower,
    double upper);

} // namespace voro
