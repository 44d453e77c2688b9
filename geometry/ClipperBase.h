#pragma once

// Input side of the clipping engine: turns closed integer paths into edges grouped in
// local minima and owns them until Clear.

#include "geometry/ClipperRecords.h"

#include <cstddef>
#include <vector>

namespace ClipperLib {
inline namespace qm {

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

    void InsertScanbeam(cInt y);
    bool PopScanbeam(cInt& y);
    bool LocalMinimaPending() const { return m_CurrentLM < m_MinimaList.size(); }
    bool PopLocalMinimum(cInt y, const LocalMinimum*& lm);
    void DeleteFromAEL(Edge* e);
    void SwapPositionsInAEL(Edge* e1, Edge* e2);
    void UpdateEdgeIntoAEL(Edge*& e);
    // Gives an edge just linked into the active list a key between its neighbours'.
    void SetAelKey(Edge* e);

    std::size_t m_CurrentLM = 0;
    std::vector<LocalMinimum> m_MinimaList;
    bool m_UseFullRange = false;
    std::vector<Edge*> m_edges;
    std::size_t m_EdgeCount = 0;
    bool m_PreserveCollinear = false;
    bool m_HasOpenPaths = false;
    std::vector<OutputPolygon*> m_PolyOuts;
    Edge* m_ActiveEdges = nullptr;
    // Max-heap of scanbeam Ys kept as a plain vector, so that the progress span can be
    // read from its storage.
    std::vector<cInt> m_Scanbeam;

private:
    Edge* ProcessBound(Edge* e, bool forward);
    void RangeTest(const IntPoint& pt);
};

} // namespace qm
} // namespace ClipperLib
