/*
 * Builds the stack of cutting depths for a pocket. AddPassLevels puts the drawn outlines on top,
 * then calls AddCopies once per pass; both hand their trees to AddTree, which records each
 * region's depth and level index by pointer.
 */
#include "cnc/builder/DepthLevels.h"

#include <algorithm>

DepthLevels::~DepthLevels() = default;

void DepthLevels::AddTree(std::unique_ptr<ShapePathTree> tree, float z)
{
    if (!tree) return;
    const int index = int(levels.size());
    for (const Region* group : std::as_const(tree->regions)) {
        // The raw pointers stay valid as keys, because the move below transfers the tree without
        // relocating its regions.
        levelZ.insert(group, z);
        levelIndex.insert(group, index);
    }
    levels.push_back(std::move(tree));
}

QHash<const DepthLevels::Region*, DepthLevels::PassCopy> DepthLevels::AddPassLevels(
    const QList<Shape*>& drawnShapes, const QList<Region*>& sources, int passes, float top, float startDepth,
    float finalDepth, float passDepth)
{
    if (!drawnShapes.isEmpty()) {
        auto drawn = std::make_unique<ShapePathTree>();
        drawn->build(drawnShapes, nullptr);
        AddTree(std::move(drawn), top);
    }
    QHash<const Region*, PassCopy> copyOf;
    for (int j = 1; j <= passes; ++j) {
        // With top 0, startDepth 0, finalDepth 10, passDepth 4 and three passes, z is -4, -8, then
        // -10 rather than -12.
        const float z = std::max(top - finalDepth, top - startDepth - float(j) * passDepth);
        const QList<Region*> copies = AddCopies(sources, z);
        for (qsizetype c = 0; c < copies.size(); ++c)
            copyOf.insert(copies[c], PassCopy { int(c), j });
    }
    return copyOf;
}

QList<DepthLevels::Region*> DepthLevels::AddCopies(const QList<Region*>& regions, float z)
{
    auto level = std::make_unique<ShapePathTree>();
    for (const Region* region : regions)
        level->regions.append(new Region(*region));
    // Taken before the move, after which level is null.
    QList<Region*> copies = level->regions;
    AddTree(std::move(level), z);
    return copies;
}
