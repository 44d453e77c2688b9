#pragma once

#include "core/Point2.h"

#include <cstdint>
#include <memory>
#include <vector>

// An outline segment of a placed shape, and at the same time a node of a
// height-balanced search tree keyed on the segment's upper end across the
// direction of travel. An in-order thread (prev/next) lets the gap query walk
// on from the first candidate. The caller owns the nodes; the tree only links them.
class DockSegment
{
public:
    enum Direction : int32_t
    {
        TowardMinusX = 0,
        TowardPlusX = 1,
        TowardMinusY = 2,
        TowardPlusY = 3
    };

    DockSegment(const Point2& a, const Point2& b, int32_t direction, bool inclusive = false);

    static DockSegment* Insert(DockSegment* root, DockSegment* n);
    static int Balance(const DockSegment* node);
    static int Height(const DockSegment* node);
    static bool OverlapsAcross(const DockSegment* node, const DockSegment& q);
    static DockSegment* FirstCandidate(DockSegment* root, const DockSegment& q);
    static bool GapTo(DockSegment* root, const DockSegment& s, float& gap);
    static bool MinGap(DockSegment* root, std::vector<std::unique_ptr<DockSegment>> segments, float& gap);
    static void Translate(DockSegment& s, const Point2& offset);
    // Deletes the node's subtrees, each node its children first, then the
    // node itself when deleteSelf is set. For trees whose nodes were allocated
    // one by one and handed over to the tree.
    static void DeleteTree(DockSegment* node, bool deleteSelf);

    float Key() const { return AcrossX() ? p1.x : p1.y; }

    Point2 p0;
    Point2 p1;
    DockSegment* left = nullptr;
    DockSegment* right = nullptr;
    DockSegment* prev = nullptr;
    DockSegment* next = nullptr;
    bool inclusive = false;
    int32_t direction = TowardMinusX;
    // Of the subtree below and including this node, kept up to date by
    // Insert so that balancing never walks a subtree.
    int32_t height = 1;

private:
    static void UpdateHeight(DockSegment* node);
    bool AcrossX() const { return direction == TowardMinusY || direction == TowardPlusY; }
    static DockSegment* RotateLeft(DockSegment* node);
    static DockSegment* RotateRight(DockSegment* node);
};
