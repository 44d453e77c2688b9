#pragma once

// Where one part orientation goes among the parts placed before it, and how a
// finished layout is scored. The allowed positions of the part's reference point are
// its inner-fit polygon less the no-fit polygons of the placed parts; the
// candidates are that region's vertices (and, for exact fits where the region is
// only a line or a point, the free vertices of the polygons that bound it), scored by the packing goal (a
// push towards one side, or the smallest box). Both the candidate and the layout scores are lower-is-better.

#include "nesting/FullNest.h"
#include "nesting/UnionBatches.h"

namespace FullNest {

// Path lists one thread reuses from call to call.
struct PlacementBuffers
{
    Paths64 nfpPaths;
    std::vector<std::size_t> boundaries; // path count after each gathered polygon
    std::vector<std::size_t> gatheredFrom; // index among the placements of each gathered polygon
    Paths64 batched;
    Paths64 batch;
    Paths64 ifpPaths;
    Paths64 allowed;
    std::vector<signed char> ifpSigns;
    std::vector<signed char> nfpSigns;
    std::vector<Box> groupBoxes; // of each gathered polygon's rings
};

// The ring clipped (Sutherland-Hodgman) to x in [left, right] and y in [top, bottom],
// crossings rounded to the nearest unit.
Path64 ClipRingToRect(const Path64& ring, const Box& rect);

// The best position of the orientation in the container record among the
// placements (only those the subset names, when given), or false when there is
// none. placedBox is the box of what is on that container or sheet so far. With
// batches (used only without a subset; they must belong to this container and to
// a list of placements that has only grown at its end since) whole batches are
// taken from them and added to them. A copy among many placed ones may need
// many no-fit polygons not made yet, and their union costs by their number:
// stop (when given) is asked before each polygon is fetched and each batch
// of them is united, and true gives up with false.
bool placeItem(NfpCacheLocal& cache, const PreparedNest& problem, int container, int geometry,
    int orientation, const std::vector<Placement>& placements, const std::vector<int>* subset,
    const PlacedBox& placedBox, PlacementBuffers& buffers, EvaluationStats* stats, Point64& position,
    UnionBatches* batches = nullptr, const std::function<bool()>* stop = nullptr);

// The candidate score of a placed box against the container box: 1 height plus twice
// the reach to the right of the left edge, 2 the same from the right edge, 3 width
// plus twice the depth below the top (larger y), 4 above the bottom, otherwise the
// box's area.
double BoxScore(int mode, const PlacedBox& placed, const Box& container);
// BoxScore divided by the container's own measure (sides of less than one unit
// counting one).
double NormalizedBoxScore(int mode, const Box& container, const PlacedBox& placed);
// How well the placed parts leave room: the container area they close off (gaps
// narrower than about the spacing plus the tolerance count as closed) less the
// free-region weight times the largest free piece left, over the free region's
// area; 0 for a region without area.
double LeftoverScore(const PreparedNest& problem, const PreparedContainer& container,
    const std::vector<Placement>& placements, const std::vector<int>* subset);

} // namespace FullNest
