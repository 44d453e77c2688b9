#pragma once

#include "core/Rect2.h"
#include "geometry/PathTree.h"

#include <QHash>
#include <QList>

class Shape;

// The regions of a set of closed shapes: each region is an outline with the
// holes directly inside it. Regions with the fewest islands nested in their
// holes come first, so area operations can work from the inside out.
class ShapePathTree
{
public:
    struct Region
    {
        // The outline first, then its holes in tree order.
        QList<Shape*> shapes;
        Rect2 bounds {};
        // Islands standing inside the outline's holes, at any depth.
        int nestedIslandCount = 0;
        // The region whose hole this region's outline stands in, or null.
        Region* enclosing = nullptr;
    };

    ShapePathTree() = default;
    ~ShapePathTree();
    ShapePathTree(const ShapePathTree&) = delete;
    ShapePathTree& operator=(const ShapePathTree&) = delete;

    // Builds the regions of the shapes from their containment tree, or from
    // one built here when tree is null. Replaces an earlier build's regions.
    void build(const QList<Shape*>& shapes, PathTree* tree);

    QList<Shape*> shapes;
    QList<Region*> regions; // owned

private:
    void Walk(const PathTree::Node* entry);

    QHash<const PathTree::Node*, Region*> regionOf;
};
