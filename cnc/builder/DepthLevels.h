#pragma once

#include "geometry/ShapePathTree.h"

#include <QHash>

#include <memory>
#include <vector>

// The depth levels of an area-clearing operation, shallowest first; each
// level holds one copy of every region to clear there. Copies share their
// shapes with the region they copy. Owns the levels and their copies, never
// the shapes.
class DepthLevels
{
public:
    using Region = ShapePathTree::Region;

    DepthLevels() = default;
    ~DepthLevels();
    DepthLevels(const DepthLevels&) = delete;
    DepthLevels& operator=(const DepthLevels&) = delete;

    // Appends the tree as the deepest level, cut at z.
    void AddTree(std::unique_ptr<ShapePathTree> tree, float z);
    // A new level of copies of the regions; returns the copies in region order.
    QList<Region*> AddCopies(const QList<Region*>& regions, float z);

    // Where a pass level's copy comes from: the index of its source region
    // and its pass, counted from 1.
    struct PassCopy
    {
        int source = -1;
        int pass = 0;
    };
    // The cleared pocket's drawn outlines (when there are any) as the top
    // level at top, then one level of copies of the sources for each pass,
    // pass j cut at max(top - finalDepth, top - startDepth - j * passDepth).
    QHash<const Region*, PassCopy> AddPassLevels(const QList<Shape*>& drawnShapes,
        const QList<Region*>& sources, int passes, float top, float startDepth, float finalDepth,
        float passDepth);

    bool HasLevel(const Region* group) const { return levelIndex.contains(group); }
    // The index of the group's level, 0 for a group of none.
    int IndexOf(const Region* group) const { return levelIndex.value(group, 0); }

    std::vector<std::unique_ptr<ShapePathTree>> levels;
    QHash<const Region*, float> levelZ;
    QHash<const Region*, int> levelIndex;
    // Links are tested with their ends moved off the boundary (raster passes
    // end on it).
    bool insetTest = false;
};
