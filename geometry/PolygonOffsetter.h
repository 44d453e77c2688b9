#pragma once

// Grows or shrinks closed polygons and turns open paths into outlines. Every output
// vertex carries the source tag of the input vertex it was made from; vertices on
// round joins also carry the position of their arc centre in the returned list.

#include "geometry/PolyNode.h"

#include <vector>

namespace ClipperLib {
inline namespace qm {

class PolygonOffsetter
{
public:
    explicit PolygonOffsetter(double miterLimit = 2.0, double arcTolerance = 0.25);
    ~PolygonOffsetter();
    PolygonOffsetter(const PolygonOffsetter&) = delete;
    PolygonOffsetter& operator=(const PolygonOffsetter&) = delete;

    void AddPath(const Path& path, JoinType joinType, EndType endType);
    void AddPaths(const Paths& paths, JoinType joinType, EndType endType);
    void Clear();

    // A direction angle of at most 180 in magnitude scales single points and butt ends
    // by its sine along X and cosine along Y; larger values mean no direction.
    void Execute(Paths& solution, Path& arcCentres, double delta, double directionAngle);

    double MiterLimit;
    double ArcTolerance;
    // Radius the round joins' step angle is chosen for; 0 means the offset distance.
    // Offsetting a previous offset again continues arcs of that greater radius, which
    // then keep the step they would have had in one offset by the whole distance.
    double ArcStepRadius = 0;
    // The rings of the result come sorted by their bounds (SortRingsByBounds).
    // GroupDisjoint cleans the raw outlines of far-apart inputs group by group (see
    // DisjointGroups), which gives the rings of one run. With ParallelGroups the groups may run on the
    // application's thread pool; the progress callback is still called on the calling
    // thread only, and a cancel leaves the solution empty.
    bool GroupDisjoint = false;
    bool ParallelGroups = false;
    progress_cb* ProgressCallback = nullptr;

private:
    void FixOrientations();
    void DoOffset(double delta, double directionAngle);
    void OffsetPoint(int j, int& k, JoinType joinType);
    void DoSquare(int j, int k);
    void DoMiter(int j, int k, double r);
    void DoRound(int j, int k);
    IntPoint Offset(int j, double nx, double ny) const;

    Paths m_destPolys;
    // The contour being offset, read in place.
    const Path* m_srcPoly = nullptr;
    Path m_destPoly;
    Path m_ArcCentres;
    std::vector<DoublePoint> m_normals;
    // The length of the edge each normal belongs to.
    std::vector<double> m_lengths;
    double m_delta = 0, m_sinA = 0;
    double m_miterLim = 0, m_StepsPerRad = 0;
    IntPoint m_lowest { -1, 0 };
    PolyNode m_polyNodes;
};

} // namespace qm
} // namespace ClipperLib
