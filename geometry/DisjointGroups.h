#pragma once

// Clipper work split into groups of paths whose bounding boxes neither overlap nor
// touch. No edge of one group can meet, touch or join an edge of another, so each
// group gives on its own the rings that one run over all paths gives for it, except
// that one run clamps each crossing to its own scanbeams, which other groups' vertices
// make finer: a crossing that rounds onto such a height may sit a unit apart. The
// sweep of a group only sees its own edges, which is what makes many far-apart
// outlines cheap. The groups run one after another or on the application's thread
// pool, with the same result.

#include "geometry/ClipperTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace ClipperLib {
inline namespace qm {

class DisjointGroups
{
public:
    // Indices of the boxes that overlap or touch, directly or through others. Each
    // group lists its indices in ascending order; groups come in the order of their
    // first index. Boxes with Left > Right (empty) belong to no group.
    static std::vector<std::vector<std::size_t>> Find(const std::vector<IntRect>& boxes);

    // Runs work for every group index. With parallel set, idle threads of the
    // application's pool take groups too; the calling thread always works and is the
    // only one that calls progress, with the share of groups done. work gets a
    // progress receiver to hand to its clipper: it answers true once the run is
    // cancelled or another group failed. False when progress cancelled or any work
    // returned false or threw.
    using Work = std::function<bool(std::size_t group, progress_cb* poll)>;
    static bool Run(std::size_t groupCount, const Work& work, bool parallel, progress_cb* progress);
};

// Smallest box holding every point; Left > Right when the path is empty.
IntRect PathBounds(const Path& path);

// Puts rings in an order that depends on where they lie rather than on the
// sweep that found them: by the top, left, bottom and right edges of their
// bounds in turn; rings with equal bounds keep their order. One run over all
// paths and a run by groups then give alike rings in the same places.
void SortRingsByBounds(Paths& rings);

// Clipper::Execute over subjects and clips, one run per disjoint group: the rings of
// each group as a run over it alone gives them, ordered by group (groups by their
// first path, subjects before clips). False, with an empty solution, when any group fails or progress
// cancels; throws as AddPath does for coordinates outside the clipper's range.
bool ExecuteDisjoint(ClipType clipType, const Paths& subjects, const Paths& clips, Paths& solution,
    PolyFillType subjFillType, PolyFillType clipFillType, bool parallel = false,
    progress_cb* progress = nullptr);

} // namespace qm
} // namespace ClipperLib
