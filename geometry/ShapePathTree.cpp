#include "geometry/ShapePathTree.h"

#include "shapes/Shape.h"

#include <algorithm>

namespace {

bool IsHole(const PathTree::Node* entry)
{
    return (entry->depth & 1) != 0;
}

int IslandsBelow(const PathTree::Node* entry)
{
    int count = 0;
    for (const PathTree::Node* child : entry->children) {
        if (IsHole(child)) count += int(child->children.size());
        count += IslandsBelow(child);
    }
    return count;
}

} // namespace

ShapePathTree::~ShapePathTree()
{
    qDeleteAll(regions);
}

void ShapePathTree::build(const QList<Shape*>& list, PathTree* tree)
{
    qDeleteAll(regions);
    regions.clear();
    shapes = list;
    PathTree own;
    if (!tree) {
        own.Build(shapes, false, nullptr, 0, 0);
        tree = &own;
    }
    for (const PathTree::Node* entry : std::as_const(tree->nodes)) {
        if (!entry->parent) Walk(entry);
    }
    regionOf.clear();
    std::stable_sort(regions.begin(), regions.end(),
        [](const Region* a, const Region* b) { return a->nestedIslandCount < b->nestedIslandCount; });
}

void ShapePathTree::Walk(const PathTree::Node* entry)
{
    // Entries of shapes that have no outline carry no shape.
    if (entry->shape && !IsHole(entry)) {
        auto* region = new Region;
        region->shapes.append(entry->shape);
        region->bounds = entry->shape->GetBounds();
        for (const PathTree::Node* hole : entry->children) {
            if (!hole->shape) continue;
            region->shapes.append(hole->shape);
            region->bounds.Unite(hole->shape->GetBounds());
        }
        region->nestedIslandCount = IslandsBelow(entry);
        if (entry->parent && entry->parent->parent)
            region->enclosing = regionOf.value(entry->parent->parent, nullptr);
        regionOf.insert(entry, region);
        regions.append(region);
    }
    for (const PathTree::Node* child : entry->children)
        Walk(child);
}
