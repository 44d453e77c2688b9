#pragma once

#include "geometry/MedialAxis.h"
#include "geometry/MedialSourcePath.h"

#include <memory>

// Node of the balanced y-interval tree over a loop's non-horizontal edges.
struct EdgeIntervalNode
{
    double ymin = 0.0;
    double ymax = 0.0;
    int end = -1; // leaf: the edge runs from point `start` to point `end`
    int start = -1;
    std::unique_ptr<EdgeIntervalNode> left;
    std::unique_ptr<EdgeIntervalNode> right;
};

// One source loop flattened into straight segments.
struct FlatSource
{
    QList<DPoint2> points;
    double bx = 0.0, by = 0.0, bw = 0.0, bh = 0.0; // bounds of the points
    std::unique_ptr<EdgeIntervalNode> tree;
    bool indexed = false;
    QList<SegmentOrigin> origins; // origin k describes the segment from point k to k+1

    // Even-odd inside test (ray towards +x); false until indexed.
    bool Contains(const DPoint2& p) const;
    void releaseTree() { tree.reset(); }
};

FlatSource flattenSource(const MedialSourcePath* path, int source, double tolerance);

// Appends the start point and start parameter of every piece of one cubic.
void flattenCubic(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, double t0,
    double t1, double tolerance, QList<DPoint2>& points, QList<double>& params);

// Drops points so that no segment of the loop is shorter than minLength.
// A dropped point lies within minLength of a kept one, and every remaining
// segment keeps the origin of the last piece it covers.
void dropShortSegments(FlatSource& src, double minLength);

// Closes every spike whose two sides meet within `width` of each other at its
// root: the second side's root is moved onto the first's, so that the spike
// becomes one line walked out and back. Thinner than the diagram's grid, its
// sides would snap onto each other, cross and leave the boundary open.
// Answers how many were closed.
int closeHairlineSpikes(FlatSource& src, double width);

// Makes the outline counter-clockwise and an island clockwise.
void orientFlatSource(FlatSource& src, bool island);

void indexFlatSource(FlatSource& src);

// Flips `inside` for every edge below `node` crossed by the ray from p towards +x.
void crossIntervalTree(const DPoint2& p, const EdgeIntervalNode* node, const FlatSource& src, bool& inside);

void appendLoopSegments(const FlatSource& src, QList<BoundarySegment>& out);
