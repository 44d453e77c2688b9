#pragma once

// The unions of whole batches of no-fit polygons that one evaluation has made, per
// part orientation. A batch is the union of the same polygons wherever the same
// placements precede it (the polygons an orientation gathers depend only on the
// placed parts, the orientation and the container), so a later item of that
// orientation takes the batches already made as they are, and so does a child for
// the placements it copies from its parent. Batches are shared, never changed.

#include "nesting/FullNest.h"

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace FullNest {

class UnionBatches
{
public:
    struct Batches
    {
        std::vector<std::shared_ptr<const Paths64>> unions;
        // Index among the placements of the part whose polygon ends each batch.
        std::vector<std::size_t> last;
    };

    // The batches of the geometry's orientation; empty at first.
    Batches& of(int geometry, int orientation) { return m_batches[{ geometry, orientation }]; }
    // Notes the placements the batches were made along, once they are all placed.
    void finish(const std::vector<Placement>& placements) { m_basis = placements; }
    // The batches that placements still share with the finished list: those made
    // before the first placement that differs from it (in part, turn or position).
    UnionBatches sharedWith(const std::vector<Placement>& placements) const;

private:
    std::map<std::pair<int, int>, Batches> m_batches;
    std::vector<Placement> m_basis;
};

} // namespace FullNest
