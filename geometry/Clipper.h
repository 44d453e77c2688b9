#pragma once

// Boolean operations on closed integer polygons by a scanline sweep. Every output
// vertex keeps the Z of the input vertex it came from; vertices the engine makes
// carry arc index -1 and the source tag of an edge involved.

#include "geometry/ClipperBase.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ClipperLib {
inline namespace qm {

class Clipper : public ClipperBase
{
public:
    explicit Clipper(int initOptions = 0);
    ~Clipper() override;

    // False when the sweep fails, is cancelled by the progress callback, has no input,
    // or another Execute of this object is running; the solution is then empty.
    bool Execute(ClipType clipType, Paths& solution, PolyFillType subjFillType, PolyFillType clipFillType);
    bool Execute(ClipType clipType, Paths& solution, PolyFillType fillType = EvenOdd)
    {
        return Execute(clipType, solution, fillType, fillType);
    }

    bool ReverseSolution() const { return m_ReverseSolution; }
    void ReverseSolution(bool value) { m_ReverseSolution = value; }
    bool StrictlySimple() const { return m_StrictlySimple; }
    void StrictlySimple(bool value) { m_StrictlySimple = value; }

protected:
    virtual bool ExecuteSweep();

    // The two ways of finding the crossings of a scanbeam; both expect Current.X of
    // every active edge to hold its X at the top of the scanbeam.
    void FindIntersectionsBySwaps(cInt topY);
    void FindIntersectionsByMergeSort(cInt topY);
    // The search a run makes: the swaps over the edges out of order only, or the merge sort.
    void FindIntersections(cInt topY);
    void AddIntersection(Edge* e1, Edge* e2, cInt topY);

    std::vector<IntersectionRecord> m_IntersectList;

private:
    class PointArena;

    // sweep
    void InsertLocalMinimaIntoAEL(cInt botY);
    void InsertEdgeIntoAEL(Edge* edge, Edge* startEdge);
    void LinkEdgeIntoAEL(Edge* edge, Edge* startEdge);
    void SetWindingCount(Edge& edge);
    bool IsEvenOddFillType(const Edge& e) const;
    bool IsEvenOddAltFillType(const Edge& e) const;
    bool IsContributing(const Edge& e) const;
    void IntersectEdges(Edge* e1, Edge* e2, const IntPoint& pt);
    bool ProcessIntersections(cInt topY);
    void BuildIntersectList(cInt topY);
    bool PrepareIntersectionSearch(cInt topY);
    void SearchBySwaps(cInt topY, Edge* first, Edge* last);
    void SearchByMergeSort(cInt topY);
    bool FixupIntersectionOrder();
    void ProcessIntersectList();
    void ProcessHorizontals();
    void ProcessHorizontal(Edge* horz);
    void ProcessEdgesAtTopOfScanbeam(cInt topY);
    void DoMaxima(Edge* e);
    void AddEdgeToSEL(Edge* e);
    bool PopEdgeFromSEL(Edge*& e);
    void DeleteFromSEL(Edge* e);
    void SwapPositionsInSEL(Edge* e1, Edge* e2);
    void CopyAELToSEL();
    struct SortEntry
    {
        Edge* E;
        cInt X;
        std::uint32_t Pos;
    };
    struct CrossingKey
    {
        std::uint32_t RightPos;
        cInt LeftX;
        std::uint32_t LeftPos;
        std::uint32_t Record;
        std::uint64_t Order;
    };
    void MergeSortRange(std::size_t start, std::size_t count, cInt topY);
    void AddSortedCrossing(const SortEntry& left, const SortEntry& right, cInt topY);
    bool HeightsRepeat(std::size_t first);
    void OrderLikeSwaps(std::size_t first);

    // output
    OutputPolygon* CreateOutRec();
    OutputPolygon* GetOutRec(int index) const;
    OutputPoint* NewPoint();
    OutputPoint* DupOutPt(OutputPoint* p, bool insertAfter);
    OutputPoint* AddOutPt(Edge* e, const IntPoint& pt);
    OutputPoint* GetLastOutPt(Edge* e);
    OutputPoint* AddLocalMinPoly(Edge* e1, Edge* e2, const IntPoint& pt);
    void AddLocalMaxPoly(Edge* e1, Edge* e2, const IntPoint& pt);
    void AppendPolygon(Edge* e1, Edge* e2);
    void SetHoleState(Edge* e, OutputPolygon* rec);
    void SetHoleStateByScan(Edge* e, OutputPolygon* rec);
    Edge* RingPartner(Edge* e) const;
    bool Straddles(const OutputPolygon* ring, const Edge* e) const;
    RingNest* OpenNest(RingNest* n);
    RingNest* NewNest(RingNest* parent, OutputPolygon* ring);
    bool RebuildNests();
    bool EnclosureAt(Edge* e, RingNest*& enclosure);
    void MergeNests(Edge* e1, Edge* e2, OutputPolygon* a, OutputPolygon* b, Edge* pa, Edge* pb);
    void CloseNest(OutputPolygon* rec);
    void NoteRingEdge(Edge* e);
    void SwapSidesAndRings(Edge* e1, Edge* e2);
    void AddJoin(OutputPoint* p1, OutputPoint* p2, const IntPoint& off);
    void AddGhostJoin(OutputPoint* p, const IntPoint& off);
    void FixOrientations();
    void JoinCommonEdges();
    bool JoinPoints(EdgeJoin& j, OutputPolygon* a, OutputPolygon* b);
    bool JoinHorz(OutputPoint* op1, OutputPoint* op1b, OutputPoint* op2, OutputPoint* op2b,
        const IntPoint& pt, bool discardLeft);
    void FixupOutPolygon(OutputPolygon& rec);
    void DoSimplePolygons();
    void BuildResult(Paths& solution) const;
    void DisposeAllOutRecs();
    void CompactRings();
    // Output points from which rings are copied into ring order before finishing.
    static constexpr std::size_t CompactFrom = std::size_t { 1 } << 16;

    std::vector<EdgeJoin> m_Joins;
    std::vector<EdgeJoin> m_GhostJoins;
    ClipType m_ClipType = Intersection;
    std::vector<cInt> m_Maxima;
    Edge* m_SortedEdges = nullptr;
    bool m_ExecuteLocked = false;
    PolyFillType m_ClipFillType = EvenOdd;
    PolyFillType m_SubjFillType = EvenOdd;
    bool m_ReverseSolution = false;
    bool m_StrictlySimple = false;

    std::unique_ptr<PointArena> m_Points;
    std::unique_ptr<PointArena> m_CompactPoints;
    std::vector<SortEntry> m_SortEdges;
    std::vector<SortEntry> m_SortScratch;
    std::vector<CrossingKey> m_CrossingKeys;
    std::vector<IntersectionRecord> m_CrossingScratch;
    std::vector<cInt> m_CrossingHeights;
    std::uint32_t m_ActiveCount = 0;
    // Active edges walked and crossings searched and made since the last progress
    // report, and how far the sweep is, for the reports within a scanbeam.
    std::uint64_t m_SweepSteps = 0;
    double m_SweepFraction = 0;
    static constexpr std::uint64_t SweepReportSteps = std::uint64_t { 1 } << 16;
    // A crossing costs the sweep many times an edge walked past: it is found, sorted,
    // put in processing order and made into output points and joins.
    static constexpr std::uint64_t CrossingWork = 16;
    // What a scanbeam costs beyond its edges.
    static constexpr std::uint64_t ScanbeamWork = 8;
    // Counts work, and tells the receiver of it once enough has gathered; throws
    // when the receiver cancels.
    void CountSweepWork(std::uint64_t steps);
    // From the last crossing search's walk: the first and last active edges left of
    // an edge before them, and the least X among such edges.
    Edge* m_FirstOutOfOrder = nullptr;
    Edge* m_LastOutOfOrder = nullptr;
    cInt m_LeastOutOfOrderX = 0;
    std::vector<Edge*> m_Intermediates;
    std::deque<RingNest> m_Nests;
    // Cleared when a ring's edges can no longer be told apart from the hints; the
    // rest of the run then decides hole states by walking the active list.
    bool m_NestsTrusted = true;
    // Set when rings crossed at a merge: the enclosures are rebuilt before next use.
    bool m_NestsStale = false;
};

} // namespace qm
} // namespace ClipperLib
