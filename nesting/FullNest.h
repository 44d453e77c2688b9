#pragma once

// The records of the nesting engine, shared by every nesting source: geometry,
// options, the nesting input, the prepared problem and the results.
//
// Units. All geometry is integer: 64-bit points, EngineOptions::scale units per
// millimetre (10000 by default). A length in millimetres times scale is units, an
// area in square millimetres times scale squared is square units. Rings are closed
// implicitly (the last point joins the first).
//
// Normal form. Every contour list a kernel returns has its outer rings
// counter-clockwise (positive signed area) and its holes clockwise; a ring inside a
// hole (an island) is a contour of its own, listed after the contour that holds the
// hole.
//
// Boxes are left, top, right, bottom with top the smaller y; the empty box is
// (0, 0, -1, -1).

#include "geometry/Path64.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Shape;

namespace FullNest {

class NfpCache;
class NfpCacheLocal;
class UnionBatches;
struct EvaluationStats;
struct Layout;
struct ResultPlacement;

using ClipperLib::Path64;
using ClipperLib::Paths64;
using ClipperLib::Point64;

// ---- Geometry ---------------------------------------------------------------

// One outer ring and the holes inside it; the holes run opposite to the outer ring,
// so a contour's signed area is its outer ring's plus its holes'.
struct Contour
{
    Path64 outer;
    Paths64 holes;

    bool operator==(const Contour&) const = default;
};

// The geometry of every part, container, locked part and free region.
using Contours = std::vector<Contour>;

// An immutable geometry shared between threads: made once, never changed, held as
// a PolygonPtr. No-fit and inner-fit polygons and the engine's base geometries are
// Polygons.
struct Polygon
{
    Contours contours;
};
using PolygonPtr = std::shared_ptr<const Polygon>;

// An integer box. Empty when right < left or bottom < top; empty boxes are skipped
// when boxes are merged.
struct Box
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = -1;
    std::int64_t bottom = -1;

    bool IsEmpty() const { return right < left || bottom < top; }
    bool operator==(const Box&) const = default;
};

// The box of everything placed on a container or sheet so far; a box that is not
// yet valid takes the first extent added to it.
struct PlacedBox
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool valid = false;
};

// Sum of the signed shoelace areas of all rings, square units; rings of fewer than
// three points count 0.
double ContourArea(const Contour& contour);
double ContoursArea(const Contours& contours);
// The box of the outer ring; an empty ring gives the empty box.
Box ContourBox(const Contour& contour);
// The merged box of the outer rings; holes are not looked at.
Box ContoursBox(const Contours& contours);
// Grows box to cover other; an empty other changes nothing.
void MergeBox(Box& box, const Box& other);

// ---- Engine options ---------------------------------------------------------

// Every tuning value of one run, with its default. Lengths in millimetres unless
// said otherwise.
struct EngineOptions
{
    double spacing = 0; // gap kept between parts
    double border = 0; // margin kept free inside the container edge
    bool partsInHoles = false;
    bool mergeOutlines = true; // text and group outlines merged into one before nesting
    int density = 0; // packing goal 0..5
    bool prime = false; // parts pre-rotated to their prime angle
    bool both = false; // the prime angle and the unrotated orientation are both tried
    bool clustering = true; // parts clustered into pairs before nesting
    double clusterThreadShare = 0.25;
    double pairGainThreshold = 0.05;
    int clusterTimeBudgetMs = 3000;
    // Largest orientation count of a rotation level whose angles may serve as the
    // second part's candidate angles when pairs are scored.
    int tuningCount = 24;
    double autoAdvance = 0; // fill fraction at which a container is closed; 0 off
    double advanceStall = 0; // stall time after which the next container starts
    bool allSheets = false; // all sheets nested in one layout
    double simplify = 2.0; // simplification tolerance of part outlines
    double tolerance = 0.1; // curve flattening and shape matching tolerance
    double scale = 10000.0; // integer units per millimetre
    double freeRegionWeight = 0.25; // weight of the largest free region in the density score
    int threads = 0; // island threads; 0 or less: hardware threads minus one, at least 1
    int populationSize = 10; // individuals per island; below 4 counts as 3
    int mutationPercent = 10;
    int migrationInterval = 50; // evaluations between exchanges with the shared best; at least 1
    int restartPercent = 5; // chance that a new individual is a random restart
    bool trimNfps = true;
    int unionBatch = 8; // no-fit polygons united per batch
    bool progressiveRotation = true;
    bool closeSlots = true; // narrow slots of parts and locked parts closed before nesting
    double maxSlotWidth = 10.0; // widest slot that slot closing may close
    double separatorThreadShare = 0.25;
    bool nearby = true;
    std::uint64_t cacheBudgetBytes
        = 1073741824; // shared no-fit polygon cache; per thread / threads, >= 1 MiB
    int seed = 0; // 0 draws a seed from a random device; island i seeds MT19937 with seed + i
};

// ---- Nesting input ----------------------------------------------------------

// Unique within one nesting input, numbered from 1: one per nest part, then per
// container its own followed by one per locked part of that container.
using GeometryId = std::uint64_t;

struct PartRequest
{
    Shape* shape = nullptr;
    double rotationStep = 0; // degrees
    int count = 1;
    bool mirrorAllowed = false;
    int ridesWith = -1; // index of the part request this one rides with; -1 none
};

struct LockedRequest
{
    Shape* shape = nullptr;
    int count = 1; // at least 1
};

struct ContainerRequest
{
    Shape* shape = nullptr;
    std::vector<LockedRequest> lockedShapes;
    std::vector<Shape*> cutOutShapes; // subtracted from the container
    int copies = 1; // -1: as many as needed
};

// One part request that rides with nobody, with the geometry of every request
// that rides with it.
struct NestPart
{
    int id = 0; // index among the session's nest parts
    GeometryId geometryId = 0;
    Contours contours;
    int count = 1;
    double rotationStep = 0; // degrees
    bool mirrorAllowed = false;
    int reserved = 0;
    // De-duplication: the nest part whose geometry this one shares (its own index
    // when unique, -1 until de-duplication runs), and the rotation (degrees) then
    // translation (units) that turn the owner's geometry into this part's.
    int geometryOwner = -1;
    double ownerAngle = 0;
    std::int64_t ownerOffsetX = 0;
    std::int64_t ownerOffsetY = 0;
};

struct LockedPart
{
    GeometryId geometryId = 0;
    Contours contours;
    int count = 1; // at least 1
};

struct Container
{
    GeometryId geometryId = 0;
    Contours contours; // the outline less its cut-out shapes
    std::vector<LockedPart> lockedParts;
    int copies = 1;
};

// ---- Prepared problem -------------------------------------------------------

struct Orientation
{
    double angle = 0; // degrees
    bool mirrored = false;
    // The angle times 1000, rounded, then the remainder of division by 360000 (which
    // keeps the angle's sign).
    int angleKey = 0;
    int level = 0; // lowest rotation level at which the angle is available
    Contours contours; // the working outline, mirrored when mirrored, then rotated
    Box box;
};

struct Geometry
{
    // One of the two members of a cluster geometry.
    struct Member
    {
        int geometry = 0;
        double angle = 0; // degrees
        bool mirrored = false;
        std::int64_t offsetX = 0;
        std::int64_t offsetY = 0;
    };

    int ownerPart = 0; // nest part whose geometry this is
    int part = 0; // the same for a part's geometry; -1 for a cluster geometry
    std::vector<Member> members; // empty for a part's geometry
    Contours contours; // the working outline
    double area = 0; // absolute area of the working outline, square units
    int vertexCount = 0; // after offsetting and hole filling
    // Signed area of the nest part's own contours, square millimetres; every order of
    // the engine by part area uses it.
    double sourceArea = 0;
    std::vector<Orientation> orientations;
    // Per rotation level, the orientations available: level L lists, in order, every
    // orientation whose level is L or lower, so the last level lists them all.
    std::vector<std::vector<int>> levels;

    // Fills levels from the orientations' levels: one list per level up to the
    // highest, an empty list taking a copy of the list above it.
    void BuildLevels();
    // The list of that level; a level beyond the last gives the last level's list,
    // a geometry without levels (or a negative level) an empty list.
    const std::vector<int>& levelOrientations(int level) const;
};

struct PreparedContainer
{
    int container = 0; // index into the session's containers
    int firstCopy = 0;
    std::vector<int> lockedParts; // indices into the container's locked parts on these copies
    Contours freeRegion;
    Contours obstacles; // the united locked outlines that were subtracted
    Box box; // of freeRegion
    double area = 0; // square millimetres
    int copies = 0; // copies this record stands for; -1 as many as needed; 0 none
};

struct Item
{
    int part = 0;
    int copy = 0; // 0..count-1
    int geometry = 0;
    int memberA = -1; // cluster items name two single items; -1 for single items
    int memberB = -1;
};

struct PreparedNest
{
    EngineOptions options;
    std::vector<NestPart> parts;
    std::vector<Geometry> geometries;
    std::vector<PreparedContainer> containers; // in container order, then copy order
    std::vector<Item> items;
    int singleItemCount = 0; // cluster items follow the single ones
    int rotationLevels = 1;
    std::vector<std::pair<int, int>> unplaceable; // (part index, copy number)

    // ---- Clustering (once, before the engine starts) ------------------------
    // Pairs of part geometries that nest well together (their gain at least
    // pairGainThreshold), best first, become cluster geometries with cluster items
    // that stand for one copy of each; pairs are scored on all hardware threads
    // within clusterTimeBudgetMs, the largest pairs first. Returns the number of
    // cluster items made; 0 and nothing changed with clustering off.
    int clusterParts(NfpCache& cache);

    // ---- Evaluation (on one island thread, with its cache front) ----------
    // The items of the order placed one after the other into the container record,
    // each at the best position among those before it; an item that fits nowhere is
    // skipped. The first reuseCount placements of a parent layout on the same
    // container are copied instead of placed again. A layout that places less than
    // the bound (by one part in 1e9) gets the largest density and is not scored.
    // False when stop() interrupted it: the layout is then incomplete.
    bool placeSequence(NfpCacheLocal& cache, int container, const std::vector<int>& order,
        const std::vector<int>& orientations, Layout& layout, const std::function<bool()>& stop,
        EvaluationStats* stats, const Layout* parent, int reuseCount, double bound) const;
    // As placeSequence across sheets: each item goes on the first open sheet it fits,
    // else onto a new sheet of the first container record that still has copies and
    // takes it.
    bool placeSequenceOnSheets(NfpCacheLocal& cache, const std::vector<int>& order,
        const std::vector<int>& orientations, Layout& layout, const std::function<bool()>& stop,
        EvaluationStats* stats, const Layout* parent, int reuseCount, double bound) const;
    // One result per placed copy (two for a cluster item), appended.
    void expandLayout(const Layout& layout, std::vector<ResultPlacement>& out) const;
    // The copy as the session applies it: its nest part's own origin and angle (the
    // de-duplication transform undone), in millimetres, on the record's container
    // and page (the copy counted from the record's first copy).
    void addResultPlacement(int container, int copy, int item, double angle, bool mirrored, double x,
        double y, std::vector<ResultPlacement>& out) const;
};

// What evaluations cost; the engine owns one per island. Times in nanoseconds.
struct EvaluationStats
{
    std::uint64_t reused = 0; // placements copied from a parent
    std::uint64_t attempted = 0; // positions placed anew
    std::uint64_t pruned = 0; // layouts below the bound, not scored
    std::uint64_t densityTime = 0;
    std::uint64_t gatherTime = 0; // no-fit polygons fetched and moved
    std::uint64_t unionTime = 0; // united and subtracted from the inner fit
    std::uint64_t scoreTime = 0; // candidates scored
};

// ---- Results ----------------------------------------------------------------

struct Placement
{
    int item = 0;
    int geometry = 0;
    int orientation = 0;
    std::int64_t x = 0; // reference position, units
    std::int64_t y = 0;
    // Position in the individual's order that placed the item; a later evaluation
    // reuses a parent's placements while this is at least 0 and below the shared
    // prefix.
    int order = 0;
    int sheet = 0; // index of its SheetUse in the layout; 0 for single containers
};

struct SheetUse
{
    int container = 0;
    int copy = 0; // counted from 0 in the order the container's sheets are opened
    double area = 0; // part area placed on the sheet, square millimetres
};

struct Layout
{
    int container = -1;
    int stage = 0; // sheet or stage number
    std::vector<Placement> placements;
    std::vector<SheetUse> sheets;
    double score = 0; // higher is better: the placed items' sourceArea, square millimetres
    double fill = 0; // score over the area of the container or of all opened sheets
    double last = 0; // lower is better: the fill of the last sheet
    double density = 0; // lower is better: compactness; the largest double when pruned
    // The no-fit unions placeSequence made on the way, for a child that copies
    // some of the placements; shared between copies of the layout.
    std::shared_ptr<const UnionBatches> batches;
};

// Layout order: true when a is better than b. The first rule that decides wins:
// (1) the score larger by more than the larger score times 1e-9; (2) fewer sheets;
// (3) a "last" smaller by more than 1e-9; (4) a density smaller by more than 1e-12.
// Layouts no rule separates are equal.
bool LayoutBetter(const Layout& a, const Layout& b);

// One placed copy in the form the session applies it.
struct ResultPlacement
{
    int part = 0;
    int copy = 0;
    GeometryId geometryId = 0;
    int container = 0;
    int sheet = 0; // 0-based page offset of the container copy
    double x = 0; // millimetres: where the part's own origin lands
    double y = 0;
    double angle = 0; // degrees in [0, 360), for the part itself
    bool mirrored = false;
};

// The engine's progress, handed to the user interface as a value.
struct EngineSnapshot
{
    std::vector<Layout> finished; // finished stage layouts
    Layout current; // the current stage's best layout
    std::vector<int> unplaced; // items not yet placed
    int totalCopies = 0; // placeable and unplaceable
    int placed = 0; // a cluster copy counts two
    std::uint64_t evaluations = 0;
    int stage = 0;
    int rotationLevel = 0;
    bool done = false; // no further stage remains
};

} // namespace FullNest
