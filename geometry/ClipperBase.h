#pragma once

// Input side of the clipping engine: turns closed integer paths into edges grouped in
// local minima and owns them until Clear.

#include "geometry/ClipperRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace ClipperLib {
inline namespace qm {

// The distinct heights, highest first; bits is working space.
void DistinctHeightsDescending(
    const std::vector<cInt>& heights, std::vector<cInt>& out, std::vector<std::uint64_t>& bits);

class ClipperBase
{
public:
    ClipperBase();
    virtual ~ClipperBase();
    ClipperBase(const ClipperBase&) = delete;
    ClipperBase& operator=(const ClipperBase&) = delete;

    virtual bool AddPath(const Path& path, PolyType polyType, bool closed);
    virtual void Clear();
    bool AddPaths(const Paths& paths, PolyType polyType, bool closed);
    IntRect GetBounds() const;

    bool PreserveCollinear() const { return m_PreserveCollinear; }
    void PreserveCollinear(bool value) { m_PreserveCollinear = value; }

    progress_cb* ProgressCallback = nullptr;

protected:
    virtual void Reset();

    // Every height the sweep stops at is a vertex height, and reaching the bottom of
    // an edge brings in its top long before the sweep gets there. So the heights
    // are sorted once, and a height comes back only when it is inserted again
    // while the sweep stands on it (a horizontal bound starting at a minimum).
    void InsertScanbeam(cInt y)
    {
        if (m_NextScanbeam > 0 && y == m_Scanbeam[m_NextScanbeam - 1]) m_RepeatScanbeam = true;
    }
    bool PopScanbeam(cInt& y)
    {
        if (m_RepeatScanbeam) {
            m_RepeatScanbeam = false;
            y = m_Scanbeam[m_NextScanbeam - 1];
            return true;
        }
        if (m_NextScanbeam == m_Scanbeam.size()) return false;
        y = m_Scanbeam[m_NextScanbeam++];
        return true;
    }
    bool LocalMinimaPending() const { return m_CurrentLM < m_MinimaList.size(); }
    bool LocalMinimaAt(cInt y) const { return LocalMinimaPending() && m_MinimaList[m_CurrentLM].Y == y; }
    bool PopLocalMinimum(cInt y, const LocalMinimum*& lm)
    {
        if (m_CurrentLM >= m_MinimaList.size() || m_MinimaList[m_CurrentLM].Y != y) return false;
        lm = &m_MinimaList[m_CurrentLM++];
        return true;
    }
    void DeleteFromAEL(Edge* e);
    void SwapPositionsInAEL(Edge* e1, Edge* e2);
    void UpdateEdgeIntoAEL(Edge*& e);
    // Gives an edge just linked into the active list a key between its neighbours'.
    void SetAelKey(Edge* e);

    std::size_t m_CurrentLM = 0;
    std::vector<LocalMinimum> m_MinimaList;
    bool m_UseFullRange = false;
    // Edges live in blocks that stay allocated through Clear, so that an object used
    // again takes no memory for its edges; each path's edges are one run in a block.
    // A block is raw storage: edges are made in it as paths take them.
    struct FreeEdges
    {
        void operator()(Edge* edges) const { ::operator delete(edges); }
    };
    struct EdgeBlock
    {
        std::unique_ptr<Edge, FreeEdges> Edges;
        std::size_t Size = 0;
    };
    std::vector<EdgeBlock> m_edgeBlocks;
    std::size_t m_edgeBlock = 0;
    std::size_t m_edgesUsed = 0;
    std::size_t m_EdgeCount = 0;
    bool m_PreserveCollinear = false;
    bool m_HasOpenPaths = false;
    std::vector<OutputPolygon*> m_PolyOuts;
    Edge* m_ActiveEdges = nullptr;
    // The heights of all vertices, as the paths were added.
    std::vector<cInt> m_Heights;
    // From Reset: every vertex height once, highest Y first, and the bitmap that
    // put them in order.
    std::vector<cInt> m_Scanbeam;
    std::vector<std::uint64_t> m_HeightBits;
    std::size_t m_NextScanbeam = 0;
    bool m_RepeatScanbeam = false;

private:
    // Room for count edges in a block; the caller makes the edges there.
    Edge* TakeEdges(std::size_t count);
    void GiveBackEdges(std::size_t count);
    Edge* ProcessBound(Edge* e, bool forward);
    void RangeTest(const IntPoint& pt);
};

} // namespace qm
} // namespace ClipperLib
