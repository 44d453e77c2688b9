#pragma once

// The strip-nesting interface: plain C functions and records in front of the
// strip optimiser. Parts go into a strip of fixed height along x; the run
// shortens the strip for a time budget and hands back the shortest layout
// without overlaps it found.
//
// Ownership: the caller owns the instance and everything it points to (read
// during stripnest_run only) and the record behind result_out, whose
// placement array the module allocates and stripnest_free_result releases.
// A solution handed to the progress callback lives only during the call.
// The last failure text belongs to the calling thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StripNestItem
{
    uint64_t id; // must run 0, 1, 2 ... in array order
    uint64_t demand; // copies to place
    const float* rotations; // allowed turns in degrees; null or empty gives the item no list
    uint32_t rotation_count;
    // point_count (x, y) pairs, the first point not repeated; points closer
    // than a ten-thousandth to the one before are merged
    const float* points;
    uint32_t point_count;
    // The largest coordinate, in absolute value, the points had where they
    // were rounded to floats, if they were moved since (a part drawn far
    // from the origin handed over from its own corner); 0: where they are.
    float drawn_reach;
} StripNestItem;

typedef struct StripNestInstance
{
    const char* name; // UTF-8, may be null ("unnamed")
    // Every copy lies within the strip, from x 0 to the layout's
    // strip_width and from y 0 to this, or out of it above and below by at
    // most its item's tolerance: two float steps at its drawn_reach (where
    // its points lie without one), a ten-thousandth where that is more. A
    // part up to that much higher than this at a turn (a part as high as
    // the strip, its floats rounded where it lies) is placed there, centred
    // on the strip; a stack of parts whose floats add up to a little more
    // than this is placed whole.
    float strip_height;
    const StripNestItem* items;
    uint32_t item_count;
} StripNestInstance;

// An outline point (px, py) lands at
// (px cos r - py sin r + x, px sin r + py cos r + y), r = rotation_deg.
typedef struct StripNestPlacement
{
    uint64_t item_id;
    float rotation_deg;
    float x;
    float y;
} StripNestPlacement;

typedef struct StripNestSolution
{
    float strip_width; // strip length the layout uses
    float density; // placed area over strip_height x strip_width
    // whole seconds from the first time the module converted a layout in this
    // process (a report or a final layout, of any run) to when this layout was
    // found; 0 when it was found before that
    uint64_t found_after_s;
    StripNestPlacement* placements;
    uint32_t placement_count;
} StripNestSolution;

typedef enum StripNestPhase
{
    StripNestExplore = 0,
    StripNestExploreInfeasible = 1,
    StripNestSeparate = 2,
    StripNestCompress = 3,
    StripNestFinal = 4
} StripNestPhase;

typedef struct StripNestHandle StripNestHandle;

typedef void (*StripNestProgressFn)(const StripNestSolution* solution, int32_t phase, void* user_data);

// A handle with its stop flag cleared; one handle serves one run.
StripNestHandle* stripnest_create(void);

// Blocks until both phases ran, the run was stopped (0, after a final
// report, with the best layout so far, every copy placed) or it failed (-1,
// the thread's last error set, *result_out untouched). The budgets count
// from the call: exploration ends explore_s after it, compression at most
// compress_s later. Budgets of 0 seconds take 480 s and 120 s; a seed of 0
// draws one; a non-zero quality lets the phases end early once they stop
// making progress. The optimiser searches on worker threads of its own;
// progress is called on the calling thread only, one report at a time.
int32_t stripnest_run(StripNestHandle* handle, const StripNestInstance* instance, uint64_t explore_s,
    uint64_t compress_s, uint64_t seed, uint8_t quality, StripNestProgressFn progress, void* user_data,
    StripNestSolution* result_out);

// Any thread, any time; null is ignored.
void stripnest_request_stop(StripNestHandle* handle);

// The calling thread's last failure text, or null.
const char* stripnest_last_error(void);

// Clears the calling thread's failure text; null is ignored.
void stripnest_free_error(const char* text);

// Frees the placements of a solution a successful run filled.
void stripnest_free_result(StripNestSolution* solution);

// Null is ignored; a run still going keeps its stop flag alive.
void stripnest_free(StripNestHandle* handle);

#ifdef __cplusplus
}
#endif
