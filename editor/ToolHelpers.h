#pragma once

#include "core/Point2.h"

#include <QList>
#include <QPointF>

#include <vector>

class Shape;

// Small routines several tools share.

// A curve point with its parameter.
struct CurveSample
{
    float x = 0.0f;
    float y = 0.0f;
    float t = 0.0f;
};

// Appends the inner points of a cubic by halving it until each piece's
// midpoint lies within the tolerance (a squared length) of its chord's
// midpoint; a long chord is halved at least once. Halves still not flat ten
// levels down add nothing. The end points are the caller's to add.
void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, float tolerance,
    QList<QPointF>& out, int depth = 0);
void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, float tolerance,
    std::vector<QPointF>& out, int depth = 0);

// As FlattenCubic, keeping the parameter of every point (t0 at p0, t1 at
// p3); on the first call a long chord is halved again while a control point
// lies more than the square root of the tolerance off it.
void SampleCubicWithParameter(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3,
    float tolerance, bool firstCall, float t0, float t1, QList<CurveSample>& out, int depth = 0);

// The smallest distance of an end of either segment from the other one.
float SegmentGap(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1);

// One selected node: its shape and node index.
struct NodeRecord
{
    Shape* shape = nullptr;
    int node = -1;
};

// Orders selected nodes for deletion: grouped by shape, each shape's nodes
// from the highest index down, so that the indexes still to be deleted stay
// valid. For a stable sort.
bool NodeDeletionOrder(const NodeRecord& a, const NodeRecord& b);

// False for bitmaps, 3D models, groups and virtual arrays.
bool IsPlainVectorShape(const Shape* shape);

// The vector replaced by its nearest horizontal, vertical or diagonal
// version; a diagonal keeps the length.
Point2 ConstrainToAxes(const Point2& v);
