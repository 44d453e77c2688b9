#pragma once

// How well two part geometries nest as a pair: B is tried at the angles of one of
// its rotation levels (and, for parts that may turn finely, with its long edges laid
// against A's), at every touching position that B's no-fit polygon around A offers;
// a position is rated by how much of the pair's joint convex hull the two parts
// fill. The clustering keeps the pairs whose gain over the parts' own hulls is high
// enough.

#include "nesting/FullNest.h"

#include <cstdint>
#include <vector>

namespace FullNest {

class NfpCache;

// Per geometry with orientations, what pair scoring reads of it.
struct ClusterInfo
{
    Path64 hull; // of the geometry's working outline
    Path64 firstHull; // of its first orientation's outline
    double hullArea = 0; // of hull
    std::vector<double> edges; // EdgeDirections of the working outline
    std::vector<double> firstEdges; // EdgeDirections of the first orientation
};

struct PairScore
{
    int geometryA = 0; // stays in its first orientation
    int geometryB = 0;
    double angle = 0; // of B, degrees in [0, 360)
    bool mirrored = false;
    std::int64_t x = 0; // B's reference point relative to A's, units
    std::int64_t y = 0;
    double efficiency = 0; // the parts' area over their joint hull's
    double gain = 0; // the parts' hull areas over the joint hull's, less 1
};

// The directions (degrees, -180 to 180) of the up to eight longest edges of the
// outer rings, longest first; holes contribute nothing.
std::vector<double> EdgeDirections(const Contours& contours);
// The area of the convex hull of ring a and ring b moved by the offset.
double PairHullArea(const Path64& a, const Path64& b, std::int64_t dx, std::int64_t dy);
// The ring mirrored (when asked) and turned, still running the same way round.
Path64 TurnedRing(const Path64& ring, double angleDegrees, bool mirrored);
// The info of every geometry (an empty record for one without orientations).
std::vector<ClusterInfo> MakeClusterInfo(const PreparedNest& problem);

// B's candidate (angle, mirrored) pairs: the orientations of the finest level whose
// list holds at most tuningCount of them (level 0 when none does), then with
// edgeAlign B turned so that each of its long edges runs against each of A's (and
// mirrored too when B may be); a candidate within 0.01 degree of an earlier one with
// the same mirror flag is left out.
std::vector<std::pair<double, bool>> PairCandidates(
    const PreparedNest& problem, const std::vector<ClusterInfo>& info, int a, int b, bool edgeAlign);

// The best position of B against A over the candidates: true when some position was
// rated and the deadline (steady-clock nanoseconds) was not reached first; a pair is
// scored completely or not at all. Of equal efficiencies the first found wins.
bool scorePair(const PreparedNest& problem, NfpCache& cache, const std::vector<ClusterInfo>& info, int a,
    int b, bool edgeAlign, std::int64_t deadlineNs, PairScore& out);

} // namespace FullNest
