/*
 * Collects one region tree per level and records the height and level number of each of its top
 * regions, keyed by pointer.
 */
#include "cnc/DepthLevels.h"

DepthLevels::~DepthLevels() = default;

void DepthLevels::AddTree(std::unique_ptr<ShapePathTree> tree, float z)
{
    if (!tree) return;
    // Taken before the tree is stored, so the first tree gets 0; a null tree uses up no number.
    const int index = int(levels.size());
    for (const Region* group : std::as_const(tree->regions)) {
        levelZ.insert(group, z);
        levelIndex.insert(group, index);
    }
    levels.push_back(std::move(tree));
}

QList<DepthLevels::Region*> DepthLevels::AddCopies(const QList<Region*>& regions, float z)
{
    auto level = std::make_unique<ShapePathTree>();
    for (const Region* region : regions)
        level->regions.append(new Region(*region));
    // Fetched before the move, because level is null afterwards.
    QList<Region*> copies = level->regions;
    AddTree(std::move(level), z);
    return copies;
}
