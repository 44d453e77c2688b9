#pragma once

#include "core/Matrix2.h"
#include "core/Rect2.h"

#include <QImage>
#include <QList>

#include <atomic>
#include <functional>
#include <vector>

class DepthBuffer;
class PathShape;

// The pieces of relief finishing that work on a depth map's height grid:
// filling the grid from the image, sampling the tool's contact height along
// straight primitives on a thread pool, thinning the samples by height and
// the feed of a sampled descent.

// Samples whose height lies within this of the chord between kept samples are dropped.
constexpr float ReliefSimplifyTolerance = 0.0125f;

// One primitive of a sampled path: its index, the index of its first sample
// in the output, and its step count n (it has n + 1 samples, both ends).
struct PrimJob
{
    int prim = 0;
    int first = 0;
    int count = 0;
};

// Steps along a primitive of the length at the sample spacing: 1 for one
// shorter than two cells, else floor(length / cell).
int ReliefStepCount(float length, float cell);
// One job per primitive of the path (straight: only its end vertices count);
// total is the number of samples of all of them.
QList<PrimJob> ReliefPrimJobs(const PathShape& path, float cell, int& total);

// Fills the grid (its heights; marks cleared) from the depth-map image: cell
// (k, j) at world (bounds.x + k / resolution, bounds.y + j / resolution) is
// mapped through the inverse of the bitmap's world transform into its local
// frame (half sizes halfWidth, halfHeight; image row 0 at local -halfHeight)
// and takes the pixel there: grey 8-bit values scaled to 16 bits, grey
// 16-bit values as they are, and four-channel pixels as their first channel
// times their alpha (transparent reads as black, the deepest). Images of
// other layouts are read through a grey copy. False for an empty grid or image.
bool FillReliefGrid(DepthBuffer& grid, const QImage& image, bool is16Bit, const Matrix2& inverseWorld,
    float halfWidth, float halfHeight, const Rect2& bounds);

// Marks the samples between first and last whose height deviates more than
// the tolerance from the chord of the kept ones, recursively, the largest
// deviation first (the earliest on ties). first and last are left as they are.
void SimplifyHeights(
    const float* z, int first, int last, std::vector<char>& keep, float tolerance = ReliefSimplifyTolerance);

// The feed of a move descending dz (positive down) over the horizontal
// distance d: level or climbing moves and descents flatter than the ramp
// angle (radians) get the feed rate, vertical ones the plunge rate, and
// steeper ones a rate between the ramp and the plunge rate by how far their
// angle lies between the ramp angle and pi.
float ReliefDescentFeed(float dz, float d, float rampAngle, float feedRate, float plungeRate, float rampRate);

// Contact heights along paths, computed on a pool of threads. The grid's
// lookup tables for the stamp are made once on the calling thread; the
// workers then only read the grid and the stamp.
class ReliefSampler
{
public:
    ReliefSampler(DepthBuffer& grid, const DepthBuffer& stamp, float cell, int threads);

    // Called on the calling thread about every pollMs while the pool works,
    // with the samples done and the total; true cancels: every worker stops
    // before its next sample.
    using Poll = std::function<bool(int done, int total)>;

    // The contact height (tool tip z in the grid's frame) of every sample of
    // the path, primitive after primitive; false when cancelled (the samples
    // not reached are left at NaN).
    bool Sample(const PathShape& path, std::vector<float>& out, const Poll& poll = {}, int pollMs = 100);
    // The same on the calling thread, for short paths.
    void SampleHere(const PathShape& path, std::vector<float>& out) const;
    // One contact height, on the calling thread.
    float HeightAt(float x, float y) const;

    int Threads() const { return m_threads; }
    float Cell() const { return m_cell; }

private:
    DepthBuffer& m_grid;
    const DepthBuffer& m_stamp;
    float m_cell;
    int m_threads;
};
