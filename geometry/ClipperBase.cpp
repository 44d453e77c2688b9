/*
 * Turns closed paths into linked edges and local minima, and keeps the active edge list that a
 * sweep walks. AddPath cleans a ring, splits it into pairs of bounds rising from a shared low
 * point and records the vertex heights. Reset then orders minima and heights from the largest Y to
 * the smallest, so it must run between adding paths and sweeping. Y grows downward: an edge's
 * Bottom has the larger Y. Minima and active list point straight into pooled edge blocks, so those
 * pointers are good only until Clear.
 */
#include "geometry/ClipperBase.h"

#include "geometry/ClipperMath.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

namespace ClipperLib {
inline namespace qm {

namespace {

// Dx is the change of X per unit of Y. An edge from Bottom (0,10) to Top (5,0) gets 5 / -10 =
// -0.5, and TopX at y = 4 gives 0 + -0.5 * (4 - 10) = 3. A horizontal edge gets a marker instead
// of a division by zero.
void SetDx(Edge& e)
{
    const cInt dy = e.Top.Y - e.Bottom.Y;
    e.Dx = dy == 0 ? HorizontalDx : static_cast<double>(e.Top.X - e.Bottom.X) / static_cast<double>(dy);
}

// next is where the edge ends: the current point of the edge after it.
void FinishEdge(Edge& e, const IntPoint& next, PolyType polyType)
{
    // Equal heights take this branch, so a horizontal edge starts out with Bottom at its own
    // vertex. ProcessBound turns it round later if its bound runs the other way.
    if (e.Current.Y >= next.Y) {
        e.Bottom = e.Current;
        e.Top = next;
    } else {
        e.Top = e.Current;
        e.Bottom = next;
    }
    SetDx(e);
    e.PolyType = polyType;
}

// Unlinks e from its ring and returns the edge after it. The slot stays taken in its block, since
// edges are given back only as a whole run.
Edge* RemoveEdge(Edge* e)
{
    e->Prev->Next = e->Next;
    e->Next->Prev = e->Prev;
    Edge* result = e->Next;
    e->Prev = nullptr;
    return result;
}

// Only X moves: the tags stay with the vertices they were read from.
void ReverseHorizontal(Edge& e)
{
    std::swap(e.Top.X, e.Bottom.X);
}

// Walks forward to the next vertex where two edges share their Bottom, which is a low point of the
// ring. A flat bottom counts as one minimum: the loop finds both ends of the horizontal run and
// checks that the ring climbs away after it. The ring must not be flat as a whole, or the walks
// over horizontal edges would not end.
Edge* FindNextLocMin(Edge* e)
{
    for (;;) {
        while (e->Bottom != e->Prev->Bottom || e->Current == e->Top)
            e = e->Next;
        if (!IsHorizontal(*e) && !IsHorizontal(*e->Prev)) break;
        while (IsHorizontal(*e->Prev))
            e = e->Prev;
        Edge* e2 = e;
        while (IsHorizontal(*e))
            e = e->Next;
        if (e->Top.Y == e->Prev->Bottom.Y) continue; // an intermediate horizontal run
        // If the ring enters the flat bottom to the left of where it leaves, the minimum is placed
        // at the run's first edge, otherwise at the edge that leaves the run.
        if (e2->Prev->Bottom.X < e->Bottom.X) e = e2;
        break;
    }
    return e;
}

} // namespace

// Works on offsets from the lowest height in unsigned arithmetic, so a wide span cannot overflow a
// signed value.
void DistinctHeightsDescending(
    const std::vector<cInt>& heights, std::vector<cInt>& out, std::vector<std::uint64_t>& bits)
{
    out.clear();
    if (heights.empty()) return;
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    const auto low = static_cast<std::uint64_t>(*lowest);
    const std::uint64_t span = static_cast<std::uint64_t>(*highest) - low;
    // Heights within a few hundred units of each other on average (a part's outline
    // at the application's scale) are marked in a bitmap and read back from the top:
    // no comparisons, and repeats go at once. Wider spans are sorted.
    constexpr std::uint64_t UnitsPerHeight = 256;
    // With 4 heights, a span of 1000 gives 1000 / 256 = 3, below 4, and takes a bitmap of 16
    // words; a span of 1024 gives 4 and is sorted.
    if (span / UnitsPerHeight < heights.size()) {
        bits.assign(static_cast<std::size_t>(span / 64) + 1, 0);
        for (const cInt h : heights) {
            const std::uint64_t d = static_cast<std::uint64_t>(h) - low;
            bits[static_cast<std::size_t>(d >> 6)] |= std::uint64_t { 1 } << (d & 63);
        }
        out.reserve(heights.size());
        // Reading words and bits from the top yields descending order. Heights 10, 74, 10 set bit
        // 0 of word 0 and bit 0 of word 1, which come back as 74 and then 10.
        for (std::size_t w = bits.size(); w-- > 0;) {
            for (std::uint64_t word = bits[w]; word != 0;) {
                const int b = 63 - std::countl_zero(word);
                out.push_back(
                    static_cast<cInt>(low + (static_cast<std::uint64_t>(w) << 6) + static_cast<unsigned>(b)));
                word &= ~(std::uint64_t { 1 } << b);
            }
        }
        return;
    }
    out.assign(heights.begin(), heights.end());
    std::sort(out.begin(), out.end(), std::greater<>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

ClipperBase::ClipperBase() = default;

ClipperBase::~ClipperBase()
{
    ClipperBase::Clear();
}

// Small coordinates differ by at most 2147483646, so a product of two differences fits in 64 bits.
// The first point beyond that range switches the object to 128-bit products until Clear, and is
// then tested again against the large range, where it may throw.
void ClipperBase::RangeTest(const IntPoint& pt)
{
    if (m_UseFullRange) {
        if (pt.X > LargeRange || pt.Y > LargeRange || pt.X < -LargeRange || pt.Y < -LargeRange)
            throw clipperException("Coordinate outside allowed range");
    } else if (pt.X > SmallRange || pt.Y > SmallRange || pt.X < -SmallRange || pt.Y < -SmallRange) {
        m_UseFullRange = true;
        RangeTest(pt);
    }
}

// Returns true when the path was taken, false when too little of it is left to enclose an area.
// The work runs in a fixed order: trim the closing repeats, test the range, link the edges, drop
// needless vertices, then cut the ring into bounds.
bool ClipperBase::AddPath(const Path& pg, PolyType polyType, bool closed)
{
    if (!closed && polyType == Clip) throw clipperException("AddPath: Open paths must be subject.");
    if (!closed) {
        // Open paths are accepted only to make a later Execute report that they need a
        // tree result, which this engine does not build.
        if (pg.size() < 2) return false;
        m_HasOpenPaths = true;
        return true;
    }

    int highI = static_cast<int>(pg.size()) - 1;
    // The ring closes by itself, so end points that repeat the first point go, and then repeats at
    // the end.
    while (highI > 0 && pg[highI] == pg[0])
        --highI;
    while (highI > 0 && pg[highI] == pg[highI - 1])
        --highI;
    if (highI < 2) return false;

    // Most paths lie well inside the small range, which one branch-free pass shows;
    // the others are tested point by point.
    bool beyondSmallRange = false;
    for (int i = 0; i <= highI; ++i)
        beyondSmallRange |= (pg[i].X > SmallRange) | (pg[i].X < -SmallRange) | (pg[i].Y > SmallRange)
            | (pg[i].Y < -SmallRange);
    // This runs before edges or heights are stored, so a path that throws here leaves none behind.
    // It also settles m_UseFullRange before the slope tests below depend on it.
    if (beyondSmallRange) {
        RangeTest(pg[0]);
        RangeTest(pg[highI]);
        for (int i = highI - 1; i >= 1; --i)
            RangeTest(pg[i]);
    }
    // A vertex the clean-up below would drop: one repeated, or one on a straight
    // line between its neighbours. Paths with none, as most are, skip the clean-up
    // and have their edges finished as they are made.
    const auto droppable = [&](const IntPoint& prev, const IntPoint& p, const IntPoint& next) {
        return p == next
            || (SlopesEqual(prev, p, next, m_UseFullRange)
                && (!m_PreserveCollinear || !Pt2IsBetweenPt1AndPt3(prev, p, next)));
    };
    bool clean = !droppable(pg[highI], pg[0], pg[1]) && !droppable(pg[highI - 1], pg[highI], pg[0]);
    for (int i = 1; clean && i < highI; ++i)
        clean = !droppable(pg[i - 1], pg[i], pg[i + 1]);

    // Each edge is made where it is first filled in.
    const std::size_t heightsBefore = m_Heights.size();
    bool isFlat = true;
    Edge* edges = TakeEdges(static_cast<std::size_t>(highI) + 1);
    for (int i = 0; i <= highI; ++i) {
        Edge* e = ::new (static_cast<void*>(edges + i)) Edge;
        e->Current = pg[i];
        e->Next = edges + (i == highI ? 0 : i + 1);
        e->Prev = edges + (i == 0 ? highI : i - 1);
        e->OutIndex = Unassigned;
        if (clean) {
            FinishEdge(*e, pg[i == highI ? 0 : i + 1], polyType);
            m_Heights.push_back(pg[i].Y);
            isFlat = isFlat && pg[i].Y == pg[0].Y;
        }
    }

    Edge* eStart = &edges[0];
    Edge* e = eStart;
    if (!clean) {
        // The loop ends after a full round without a removal, so each removal moves the stop mark
        // to the current edge.
        Edge* eLoopStop = eStart;
        for (;;) {
            if (e->Current == e->Next->Current) {
                if (e == e->Next) break;
                if (e == eStart) eStart = e->Next;
                e = RemoveEdge(e);
                eLoopStop = e;
                continue;
            }
            if (e->Prev == e->Next) break; // only two vertices left
            if (droppable(e->Prev->Current, e->Current, e->Next->Current)) {
                if (e == eStart) eStart = e->Next;
                e = RemoveEdge(e);
                // Steps back because the previous vertex has a new neighbour and may have become
                // droppable itself.
                e = e->Prev;
                eLoopStop = e;
                continue;
            }
            e = e->Next;
            if (e == eLoopStop) break;
        }
        // Two vertices enclose nothing. On this branch no heights have been recorded yet, so only
        // the edges go back.
        if (e->Prev == e->Next) {
            GiveBackEdges(static_cast<std::size_t>(highI) + 1);
            return false;
        }

        e = eStart;
        do {
            FinishEdge(*e, e->Next->Current, polyType);
            m_Heights.push_back(e->Current.Y);
            e = e->Next;
            if (isFlat && e->Current.Y != eStart->Current.Y) isFlat = false;
        } while (e != eStart);
    }
    // A flat ring has no minimum to start from. Its heights are removed too, or the sweep would
    // stop at them for nothing.
    if (isFlat) {
        m_Heights.resize(heightsBefore);
        GiveBackEdges(static_cast<std::size_t>(highI) + 1);
        return false;
    }

    // Counts the slots taken, including those of vertices dropped by the clean-up.
    m_EdgeCount += static_cast<std::size_t>(highI) + 1;
    Edge* eMin = nullptr;
    if (e->Prev->Bottom == e->Prev->Top) e = e->Next;
    for (;;) {
        e = FindNextLocMin(e);
        // Coming back to the first minimum means the ring has been covered.
        if (e == eMin) break;
        if (!eMin) eMin = e;

        LocalMinimum lm;
        lm.Y = e->Bottom.Y;
        bool leftBoundIsForward;
        // Going up, the edge with the larger Dx leans further left. From (0,10), tops at (-5,0)
        // and (5,0) give 0.5 and -0.5, so the first is the left bound.
        if (e->Dx < e->Prev->Dx) {
            lm.LeftBound = e->Prev;
            lm.RightBound = e;
            leftBoundIsForward = false;
        } else {
            lm.LeftBound = e;
            lm.RightBound = e->Prev;
            leftBoundIsForward = true;
        }
        // The sign records the ring's direction through the minimum: -1 on the left bound when the
        // ring comes down it and goes up the right one. The two bounds always get opposite signs.
        lm.LeftBound->WindDelta = lm.LeftBound->Next == lm.RightBound ? -1 : 1;
        lm.RightBound->WindDelta = -lm.LeftBound->WindDelta;

        e = ProcessBound(lm.LeftBound, leftBoundIsForward);
        Edge* e2 = ProcessBound(lm.RightBound, !leftBoundIsForward);
        m_MinimaList.push_back(lm);
        // The search moves along Next, so it resumes where the forward bound ended.
        if (!leftBoundIsForward) e = e2;
    }
    return true;
}

// Blocks are freed without running destructors.
static_assert(std::is_trivially_destructible_v<Edge>);

// Hands out a contiguous run, moving on to the next block when the current one lacks room; what is
// left of a skipped block stays unused until Clear. A first path of 100 edges makes a block of
// 100, and a following path of 50 then makes one of 200.
Edge* ClipperBase::TakeEdges(std::size_t count)
{
    // Each new block at least doubles the last, so that many paths take few blocks.
    constexpr std::size_t MinBlock = 64;
    while (m_edgeBlock < m_edgeBlocks.size() && m_edgeBlocks[m_edgeBlock].Size - m_edgesUsed < count) {
        ++m_edgeBlock;
        m_edgesUsed = 0;
    }
    if (m_edgeBlock == m_edgeBlocks.size()) {
        const std::size_t size
            = std::max({ count, MinBlock, m_edgeBlocks.empty() ? 0 : 2 * m_edgeBlocks.back().Size });
        m_edgeBlocks.push_back(EdgeBlock {
            std::unique_ptr<Edge, FreeEdges>(static_cast<Edge*>(::operator new(size * sizeof(Edge)))),
            size });
        m_edgesUsed = 0;
    }
    Edge* edges = m_edgeBlocks[m_edgeBlock].Edges.get() + m_edgesUsed;
    m_edgesUsed += count;
    return edges;
}

// Only the run taken last can be given back.
void ClipperBase::GiveBackEdges(std::size_t count)
{
    m_edgesUsed -= count;
}

// Chains the edges from a minimum up to the bound's top through NextInLML, going along Next or
// Prev as forward says, and returns the first edge past the bound. Horizontal edges are turned so
// that each one's Bottom meets the end of the edge before it.
Edge* ClipperBase::ProcessBound(Edge* e, bool forward)
{
    auto following = [forward](Edge* x) { return forward ? x->Next : x->Prev; };
    auto preceding = [forward](Edge* x) { return forward ? x->Prev : x->Next; };

    // The first horizontal edge has no predecessor in its own bound, so it is lined up with the
    // opposite bound, to start where that one starts.
    if (IsHorizontal(*e)) {
        Edge* s = preceding(e);
        if (IsHorizontal(*s)) {
            if (s->Bottom.X != e->Bottom.X && s->Top.X != e->Bottom.X) ReverseHorizontal(*e);
        } else if (s->Bottom.X != e->Bottom.X) {
            ReverseHorizontal(*e);
        }
    }

    Edge* eStart = e;
    Edge* result = e;
    // Climbs as long as the next edge begins at the height where this one ends; an edge leading
    // down again has its Bottom lower and stops the climb.
    while (result->Top.Y == following(result)->Bottom.Y)
        result = following(result);
    if (IsHorizontal(*result)) {
        // A bound leaves a top horizontal run to the opposite bound unless the run
        // continues this bound's direction.
        Edge* horz = result;
        while (IsHorizontal(*preceding(horz)))
            horz = preceding(horz);
        const cInt nextTopX = following(result)->Top.X;
        // In the square (0,0), (10,0), (10,10), (0,10), the forward bound up the left side
        // compares 0 > 10 and keeps the top edge. The backward bound up the right side compares 10
        // >= 0 and stops below it. Taking equality on one side only keeps a tie from giving the
        // run to both.
        if (forward ? preceding(horz)->Top.X > nextTopX : preceding(horz)->Top.X >= nextTopX)
            result = preceding(horz);
    }
    while (e != result) {
        e->NextInLML = following(e);
        if (IsHorizontal(*e) && e != eStart && e->Bottom.X != preceding(e)->Top.X) ReverseHorizontal(*e);
        e = following(e);
    }
    if (IsHorizontal(*e) && e != eStart && e->Bottom.X != preceding(e)->Top.X) ReverseHorizontal(*e);
    return following(result);
}

bool ClipperBase::AddPaths(const Paths& paths, PolyType polyType, bool closed)
{
    bool result = false;
    for (const Path& p : paths)
        if (AddPath(p, polyType, closed)) result = true;
    return result;
}

void ClipperBase::Clear()
{
    m_MinimaList.clear();
    m_CurrentLM = 0;
    // The blocks are kept for the next use, up to a bound, so that one large job does
    // not hold on to its memory.
    constexpr std::size_t KeptEdges = 16384;
    std::size_t kept = 0;
    std::size_t blocks = 0;
    // Blocks of 64, 128 and so on up to 8192 add up to 16320 and are all kept; a following block
    // of 16384 is freed.
    while (blocks < m_edgeBlocks.size() && kept + m_edgeBlocks[blocks].Size <= KeptEdges)
        kept += m_edgeBlocks[blocks++].Size;
    m_edgeBlocks.resize(blocks);
    // So are the lists of heights.
    if (m_Heights.capacity() > KeptEdges) std::vector<cInt>().swap(m_Heights);
    if (m_Scanbeam.capacity() > KeptEdges) std::vector<cInt>().swap(m_Scanbeam);
    if (m_HeightBits.capacity() > KeptEdges) std::vector<std::uint64_t>().swap(m_HeightBits);
    m_Heights.clear();
    m_edgeBlock = 0;
    m_edgesUsed = 0;
    m_EdgeCount = 0;
    m_UseFullRange = false;
    m_HasOpenPaths = false;
}

// Prepares a sweep and can be called again for another one, since the minima and m_Heights are
// left in place.
void ClipperBase::Reset()
{
    m_CurrentLM = 0;
    m_Scanbeam.clear();
    m_NextScanbeam = 0;
    m_RepeatScanbeam = false;
    if (m_MinimaList.empty()) return;
    // PopLocalMinimum looks only at the next entry, so the minima must come in the order of the
    // sweep. Minima at equal heights have no fixed order.
    std::sort(m_MinimaList.begin(), m_MinimaList.end(),
        [](const LocalMinimum& a, const LocalMinimum& b) { return b.Y < a.Y; });
    for (LocalMinimum& lm : m_MinimaList) {
        if (Edge* e = lm.LeftBound) {
            // AddPath used Current for the ring's vertex; from here on it is the sweep's position
            // on the edge. Only the first edge of each bound is set, as UpdateEdgeIntoAEL does it
            // for the later ones.
            e->Current = e->Bottom;
            e->Side = EdgeSide::Left;
            e->OutIndex = Unassigned;
        }
        if (Edge* e = lm.RightBound) {
            e->Current = e->Bottom;
            e->Side = EdgeSide::Right;
            e->OutIndex = Unassigned;
        }
    }
    // Every vertex is a minimum or the top of an edge, so the vertex heights are
    // the sweep's stops.
    DistinctHeightsDescending(m_Heights, m_Scanbeam, m_HeightBits);
    m_ActiveEdges = nullptr;
    m_CurrentLM = 0;
}

// Follows the NextInLML chains, so it needs no Reset. The largest Y is always at a minimum, the
// smallest at the end of a bound. Without minima the result is a default IntRect.
IntRect ClipperBase::GetBounds() const
{
    IntRect r;
    if (m_MinimaList.empty()) return r;
    const Edge* first = m_MinimaList.front().LeftBound;
    r.Left = r.Right = first->Bottom.X;
    r.Top = r.Bottom = first->Bottom.Y;
    for (const LocalMinimum& lm : m_MinimaList) {
        r.Bottom = std::max(r.Bottom, lm.LeftBound->Bottom.Y);
        for (const Edge* bound : { lm.LeftBound, lm.RightBound }) {
            const Edge* e = bound;
            while (e->NextInLML) {
                // An edge's Top is the Bottom of the next one in the chain, so Top needs looking
                // at only on the last edge.
                r.Left = std::min(r.Left, e->Bottom.X);
                r.Right = std::max(r.Right, e->Bottom.X);
                e = e->NextInLML;
            }
            r.Left = std::min({ r.Left, e->Bottom.X, e->Top.X });
            r.Right = std::max({ r.Right, e->Bottom.X, e->Top.X });
            r.Top = std::min(r.Top, e->Top.Y);
        }
    }
    return r;
}

void ClipperBase::DeleteFromAEL(Edge* e)
{
    Edge* prev = e->PrevInAEL;
    Edge* next = e->NextInAEL;
    // An edge without neighbours may still be the only one in the list, which the head pointer
    // tells apart.
    if (!prev && !next && e != m_ActiveEdges) return; // already out
    if (prev)
        prev->NextInAEL = next;
    else
        m_ActiveEdges = next;
    if (next) next->PrevInAEL = prev;
    e->NextInAEL = nullptr;
    e->PrevInAEL = nullptr;
}

void ClipperBase::SwapPositionsInAEL(Edge* e1, Edge* e2)
{
    // Both links can be equal only when both are null, so the edge is alone or not in the list and
    // there is nothing to swap.
    if (e1->NextInAEL == e1->PrevInAEL || e2->NextInAEL == e2->PrevInAEL) return;
    // Neighbours need their own cases: the general exchange below would make an edge point to
    // itself.
    if (e1->NextInAEL == e2) {
        Edge* next = e2->NextInAEL;
        if (next) next->PrevInAEL = e1;
        Edge* prev = e1->PrevInAEL;
        if (prev) prev->NextInAEL = e2;
        e2->PrevInAEL = prev;
        e2->NextInAEL = e1;
        e1->PrevInAEL = e2;
        e1->NextInAEL = next;
    } else if (e2->NextInAEL == e1) {
        Edge* next = e1->NextInAEL;
        if (next) next->PrevInAEL = e2;
        Edge* prev = e2->PrevInAEL;
        if (prev) prev->NextInAEL = e1;
        e1->PrevInAEL = prev;
        e1->NextInAEL = e2;
        e2->PrevInAEL = e1;
        e2->NextInAEL = next;
    } else {
        Edge* next = e1->NextInAEL;
        Edge* prev = e1->PrevInAEL;
        e1->NextInAEL = e2->NextInAEL;
        if (e1->NextInAEL) e1->NextInAEL->PrevInAEL = e1;
        e1->PrevInAEL = e2->PrevInAEL;
        if (e1->PrevInAEL) e1->PrevInAEL->NextInAEL = e1;
        e2->NextInAEL = next;
        if (e2->NextInAEL) e2->NextInAEL->PrevInAEL = e2;
        e2->PrevInAEL = prev;
        if (e2->PrevInAEL) e2->PrevInAEL->NextInAEL = e2;
    }
    if (!e1->PrevInAEL)
        m_ActiveEdges = e1;
    else if (!e2->PrevInAEL)
        m_ActiveEdges = e2;
    // Keys rise along the list, so they belong to the positions and must not move with the edges.
    std::swap(e1->AelKey, e2->AelKey);
}

// Between keys 0 and 1048576 the new edge gets 524288. Inserting again and again at the same place
// halves the gap until no whole number is left between the keys. Then the whole list is numbered
// anew, which gives e its key as well, so e must be linked in before the call.
void ClipperBase::SetAelKey(Edge* e)
{
    // Wide gaps leave room for many insertions between two edges before the list is
    // numbered afresh.
    constexpr std::int64_t Gap = std::int64_t { 1 } << 20;
    const Edge* prev = e->PrevInAEL;
    const Edge* next = e->NextInAEL;
    if (!prev) {
        e->AelKey = next ? next->AelKey - Gap : 0;
    } else if (!next) {
        e->AelKey = prev->AelKey + Gap;
    } else if (next->AelKey - prev->AelKey >= 2) {
        e->AelKey = prev->AelKey + (next->AelKey - prev->AelKey) / 2;
    } else {
        std::int64_t key = 0;
        for (Edge* x = m_ActiveEdges; x; x = x->NextInAEL, key += Gap)
            x->AelKey = key;
    }
}

// Puts the next edge of the bound in the place of e, with the same neighbours, key, side and
// winding counts, and moves the caller's pointer to it. It throws before changing anything if the
// bound has no further edge.
void ClipperBase::UpdateEdgeIntoAEL(Edge*& e)
{
    if (!e->NextInLML) throw clipperException("UpdateEdgeIntoAEL: invalid call");
    Edge* n = e->NextInLML;
    n->OutIndex = e->OutIndex;
    Edge* prev = e->PrevInAEL;
    Edge* next = e->NextInAEL;
    if (prev)
        prev->NextInAEL = n;
    else
        m_ActiveEdges = n;
    if (next) next->PrevInAEL = n;
    n->Side = e->Side;
    n->WindDelta = e->WindDelta;
    n->WindCount = e->WindCount;
    n->WindCount2 = e->WindCount2;
    // The output polygon points to its live edges, so the entry for this side must follow. Side
    // and OutIndex have to be copied before this.
    if (n->OutIndex >= 0) {
        OutputPolygon* rec = m_PolyOuts[n->OutIndex];
        (n->Side == EdgeSide::Left ? rec->LeftEdge : rec->RightEdge) = n;
    }
    n->AelKey = e->AelKey;
    e = n;
    e->Current = e->Bottom;
    e->PrevInAEL = prev;
    e->NextInAEL = next;
    // A horizontal edge ends at the height the sweep is on, so it needs no further stop.
    if (!IsHorizontal(*e)) InsertScanbeam(e->Top.Y);
}

} // namespace qm
} // namespace ClipperLib
