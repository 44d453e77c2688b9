#include "nesting/UnionBatches.h"

#include <algorithm>

namespace FullNest {

UnionBatches UnionBatches::sharedWith(const std::vector<Placement>& placements) const
{
    std::size_t same = 0;
    while (same < placements.size() && same < m_basis.size()) {
        const Placement& a = placements[same];
        const Placement& b = m_basis[same];
        if (a.geometry != b.geometry || a.orientation != b.orientation || a.x != b.x || a.y != b.y) break;
        ++same;
    }
    UnionBatches out;
    for (const auto& [key, b] : m_batches) {
        // Batches follow the placements' order, so the ones kept come first.
        const auto kept = static_cast<std::size_t>(
            std::find_if(b.last.begin(), b.last.end(), [&](std::size_t i) { return i >= same; })
            - b.last.begin());
        if (kept == 0) continue;
        Batches& copy = out.m_batches[key];
        copy.unions.assign(b.unions.begin(), b.unions.begin() + static_cast<std::ptrdiff_t>(kept));
        copy.last.assign(b.last.begin(), b.last.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    return out;
}

} // namespace FullNest
