// The scanbeam steps of the clipper: active edge list, winding counts, crossings,
// horizontals and maxima.

#include "geometry/Clipper.h"

#include "geometry/ClipperMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace ClipperLib {
// Carries a bottom-to-top sweep (falling Y) through one scanbeam at a time. New local minima enter
// the active edge list and get winding counts; edges that change order before the top of the
// scanbeam are recorded as crossings, put in a workable order and applied; then maxima,
// horizontals and bends at the top are handled. IntersectEdges updates the counts and decides
// whether output rings start, go on or end. The sorted list is shared: it is working space for the
// crossing search and later the stack of waiting horizontals, so each stage must leave it empty
// for the next.
inline namespace qm {

namespace {

// Serves two purposes: up to this many active edges BuildIntersectList uses the swap search, and
// MergeSortRange sorts blocks up to this size by insertion instead of splitting them further.
constexpr std::size_t BubbleSortLimit = 32;

// Tells whether e2 belongs left of e1. On equal X the edges are compared at the lower of their two
// tops, the last height both reach: tops at Y 10 and Y 4 are compared at Y 10. Edges that coincide
// there give false, so a newcomer goes after them.
bool E2InsertsBeforeE1(const Edge& e1, const Edge& e2)
{
    if (e2.Current.X == e1.Current.X) {
        if (e2.Top.Y > e1.Top.Y) return e2.Top.X < TopX(e1, e2.Top.Y);
        return e1.Top.X > TopX(e2, e1.Top.Y);
    }
    return e2.Current.X < e1.Current.X;
}

// The ends may come in either order. Touching at one point is no overlap: 0..5 and 5..9 fail
// because 5 < 5 is false, while 0..6 and 5..9 pass.
bool HorzSegmentsOverlap(cInt a1, cInt a2, cInt b1, cInt b2)
{
    if (a1 > a2) std::swap(a1, a2);
    if (b1 > b2) std::swap(b1, b2);
    return a1 < b2 && b1 < a2;
}

// A partner is a ring neighbour that ends at the same top point and has no further edge above it.
// Next is tried before Prev, and null means that neither neighbour ends there.
Edge* GetMaximaPair(Edge* e)
{
    if (e->Next->Top == e->Top && !e->Next->NextInLML) return e->Next;
    if (e->Prev->Top == e->Top && !e->Prev->NextInLML) return e->Prev;
    return nullptr;
}

// As GetMaximaPair, but a pair that has already left the active list does not count
// unless it is horizontal (it then still waits in the sorted list).
Edge* GetMaximaPairEx(Edge* e)
{
    Edge* r = GetMaximaPair(e);
    // In a well-formed list the two links can only be equal when both are null. Since e is itself
    // in the active list, a partner that is still there has at least one neighbour and passes this
    // test.
    if (r && r->NextInAEL == r->PrevInAEL && !IsHorizontal(*r)) return nullptr;
    return r;
}

void SwapSides(Edge& a, Edge& b)
{
    std::swap(a.Side, b.Side);
}

IntPoint WithTag(cInt x, cInt y, const IntPoint& tagSource)
{
    return IntPoint(x, y, IntPoint::MakeZ(tagSource.SourceTag(), -1));
}

// Dx is the change of X per unit of Y, so a line is X = Dx * Y + b, and 0 means vertical. The
// result is rounded and then kept between the lower of the two tops and the bottom of the
// scanbeam, because nearly parallel edges can put the computed point far outside.
void IntersectPoint(const Edge& e1, const Edge& e2, IntPoint& ip)
{
    ip = IntPoint();
    // Equal slopes would make the divisor below zero, so the point is taken on e1 at the bottom of
    // the scanbeam.
    if (e1.Dx == e2.Dx) {
        ip.Y = e1.Current.Y;
        ip.X = TopX(e1, ip.Y);
        return;
    }
    if (e1.Dx == 0) {
        ip.X = e1.Bottom.X;
        if (IsHorizontal(e2)) {
            ip.Y = e2.Bottom.Y;
        } else {
            // With X fixed by the vertical edge, the other line is solved for Y as X / Dx + b. The
            // horizontal case is split off above because its Dx is a marker value and no real
            // slope.
            const double b2 = static_cast<double>(e2.Bottom.Y) - static_cast<double>(e2.Bottom.X) / e2.Dx;
            ip.Y = RoundHalfAway(static_cast<double>(ip.X) / e2.Dx + b2);
        }
    } else if (e2.Dx == 0) {
        ip.X = e2.Bottom.X;
        if (IsHorizontal(e1)) {
            ip.Y = e1.Bottom.Y;
        } else {
            const double b1 = static_cast<double>(e1.Bottom.Y) - static_cast<double>(e1.Bottom.X) / e1.Dx;
            ip.Y = RoundHalfAway(static_cast<double>(ip.X) / e1.Dx + b1);
        }
    } else {
        // Example: Dx -1 from (0,10) gives b1 = 10 and Dx 1 from (10,10) gives b2 = 0, so q = (0 -
        // 10) / (-1 - 1) = 5 and X = 1 * 5 + 0 = 5.
        const double b1 = static_cast<double>(e1.Bottom.X) - static_cast<double>(e1.Bottom.Y) * e1.Dx;
        const double b2 = static_cast<double>(e2.Bottom.X) - static_cast<double>(e2.Bottom.Y) * e2.Dx;
        const double q = (b2 - b1) / (e1.Dx - e2.Dx);
        ip.Y = RoundHalfAway(q);
        // The edge with the smaller Dx is the steeper one, so an error in q is multiplied by less
        // when X is derived from it.
        if (std::fabs(e1.Dx) < std::fabs(e2.Dx))
            ip.X = RoundHalfAway(e1.Dx * q + b1);
        else
            ip.X = RoundHalfAway(e2.Dx * q + b2);
    }
    // Y falls upwards, so a smaller Y than a top lies beyond the end of that edge. The larger of
    // the two tops is the highest point both edges reach.
    if (ip.Y < e1.Top.Y || ip.Y < e2.Top.Y) {
        ip.Y = e1.Top.Y > e2.Top.Y ? e1.Top.Y : e2.Top.Y;
        ip.X = std::fabs(e1.Dx) < std::fabs(e2.Dx) ? TopX(e1, ip.Y) : TopX(e2, ip.Y);
    }
    // never below the bottom of the scanbeam; the steeper edge gives X
    if (ip.Y > e1.Current.Y) {
        ip.Y = e1.Current.Y;
        ip.X = std::fabs(e1.Dx) > std::fabs(e2.Dx) ? TopX(e2, ip.Y) : TopX(e1, ip.Y);
    }
    ip.Z = IntPoint::MakeZ(e1.Bottom.SourceTag(), -1);
}

} // namespace

// ---- active edge list -------------------------------------------------------------

void Clipper::InsertEdgeIntoAEL(Edge* edge, Edge* startEdge)
{
    LinkEdgeIntoAEL(edge, startEdge);
    // The key has to fit between those of the neighbours, so it can only be set once the edge is
    // linked.
    SetAelKey(edge);
}

// Without a start edge the whole list is searched, the head included. With one, the edge always
// lands somewhere to the right of it, even if it compares as lying further left.
void Clipper::LinkEdgeIntoAEL(Edge* edge, Edge* startEdge)
{
    if (!m_ActiveEdges) {
        edge->PrevInAEL = nullptr;
        edge->NextInAEL = nullptr;
        m_ActiveEdges = edge;
    } else if (!startEdge && E2InsertsBeforeE1(*m_ActiveEdges, *edge)) {
        edge->PrevInAEL = nullptr;
        edge->NextInAEL = m_ActiveEdges;
        m_ActiveEdges->PrevInAEL = edge;
        m_ActiveEdges = edge;
    } else {
        if (!startEdge) startEdge = m_ActiveEdges;
        // Among many coincident edges this walk is the sweep's work.
        while (startEdge->NextInAEL && !E2InsertsBeforeE1(*startEdge->NextInAEL, *edge)) {
            CountSweepWork(1);
            startEdge = startEdge->NextInAEL;
        }
        edge->NextInAEL = startEdge->NextInAEL;
        if (startEdge->NextInAEL) startEdge->NextInAEL->PrevInAEL = edge;
        edge->PrevInAEL = startEdge;
        startEdge->NextInAEL = edge;
    }
}

// Brings in both bounds of each local minimum at this height. Output starts at once when the left
// bound contributes, and each top is registered as a scanbeam so that the sweep stops there.
void Clipper::InsertLocalMinimaIntoAEL(cInt botY)
{
    const LocalMinimum* lm = nullptr;
    while (PopLocalMinimum(botY, lm)) {
        Edge* lb = lm->LeftBound;
        Edge* rb = lm->RightBound;
        OutputPoint* op1 = nullptr;
        InsertEdgeIntoAEL(lb, nullptr);
        // Starting the search at lb guarantees that the right bound ends up right of the left one,
        // which the rest of the loop and the walk from lb to rb rely on.
        InsertEdgeIntoAEL(rb, lb);
        SetWindingCount(*lb);
        // Both bounds leave the same point, so one count serves for both as if they were
        // neighbours. Edges that did land between them are accounted for at the end of the loop.
        rb->WindCount = lb->WindCount;
        rb->WindCount2 = lb->WindCount2;
        if (IsContributing(*lb)) op1 = AddLocalMinPoly(lb, rb, lb->Bottom);
        InsertScanbeam(lb->Top.Y);

        if (IsHorizontal(*rb)) {
            AddEdgeToSEL(rb);
            // A horizontal ends at the height where it starts, so the next stop comes from the
            // edge that follows it. The horizontal itself waits in the sorted list for
            // ProcessHorizontals.
            if (rb->NextInLML) InsertScanbeam(rb->NextInLML->Top.Y);
        } else {
            InsertScanbeam(rb->Top.Y);
        }

        if (op1 && IsHorizontal(*rb) && !m_GhostJoins.empty()) {
            // a horizontal right bound overlapping a horizontal just output must be joined later
            for (std::size_t i = 0; i < m_GhostJoins.size(); ++i) {
                const EdgeJoin& gj = m_GhostJoins[i];
                if (HorzSegmentsOverlap(gj.Point1->Pt.X, gj.OffPoint.X, rb->Bottom.X, rb->Top.X))
                    AddJoin(gj.Point1, op1, gj.OffPoint);
            }
        }

        // The new left bound starts on the edge to its left and runs along the same line, and both
        // build output. Each side gets a vertex here, so that the shared stretch can be joined
        // later.
        if (lb->OutIndex >= 0 && lb->PrevInAEL && lb->PrevInAEL->Current.X == lb->Bottom.X
            && lb->PrevInAEL->OutIndex >= 0
            && SlopesEqual(lb->PrevInAEL->Bottom, lb->PrevInAEL->Top, lb->Current, lb->Top, m_UseFullRange)) {
            OutputPoint* op2 = AddOutPt(lb->PrevInAEL, lb->Bottom);
            AddJoin(op1, op2, lb->Top);
        }

        if (lb->NextInAEL != rb) {
            if (rb->OutIndex >= 0 && rb->PrevInAEL->OutIndex >= 0
                && SlopesEqual(
                    rb->PrevInAEL->Current, rb->PrevInAEL->Top, rb->Current, rb->Top, m_UseFullRange)) {
                OutputPoint* op2 = AddOutPt(rb->PrevInAEL, rb->Bottom);
                AddJoin(op1, op2, rb->Top);
            }
            Edge* e = lb->NextInAEL;
            if (e) {
                // The copied counts took rb to stand beside lb. Crossing rb with each edge in
                // between at the minimum corrects the counts on both sides. No swap follows,
                // because the edges already stand in their final order.
                while (e != rb) {
                    // IntersectEdges expects its first edge right of the second above the point
                    IntersectEdges(rb, e, lb->Current);
                    e = e->NextInAEL;
                }
            }
        }
    }
}

bool Clipper::IsEvenOddFillType(const Edge& e) const
{
    return (e.PolyType == Subject ? m_SubjFillType : m_ClipFillType) == EvenOdd;
}

// Looks at the fill rule of the other polygon type, the one that WindCount2 is counted by.
bool Clipper::IsEvenOddAltFillType(const Edge& e) const
{
    return (e.PolyType == Subject ? m_ClipFillType : m_SubjFillType) == EvenOdd;
}

// WindCount belongs to the edge's own polygon type and WindCount2 to the other one. Both are
// derived from the nearest edge of the same type on the left, so every edge further left must
// already hold correct counts. The edge must be linked into the list first.
void Clipper::SetWindingCount(Edge& edge)
{
    Edge* e = edge.PrevInAEL;
    while (e && e->PolyType != edge.PolyType)
        e = e->PrevInAEL;
    // Nothing of the same type lies to the left, so the edge opens its polygon, and the count for
    // the other type has to be built up from the head of the list.
    if (!e) {
        edge.WindCount = edge.WindDelta;
        edge.WindCount2 = 0;
        e = m_ActiveEdges;
    } else if (IsEvenOddFillType(edge)) {
        edge.WindCount = edge.WindDelta;
        edge.WindCount2 = e->WindCount2;
        e = e->NextInAEL;
    } else {
        if (e->WindCount * e->WindDelta < 0) {
            // the previous edge takes the count towards zero: we are outside it
            if (std::abs(e->WindCount) > 1) {
                // Example: a previous edge with count 2 and delta -1 leaves a depth of 1. A
                // further delta of -1 gives 2 - 1 = 1, while a delta of +1 climbs back and takes
                // over the 2.
                if (e->WindDelta * edge.WindDelta < 0)
                    edge.WindCount = e->WindCount;
                else
                    edge.WindCount = e->WindCount + edge.WindDelta;
            } else {
                edge.WindCount = edge.WindDelta;
            }
        } else {
            // Here the previous edge leads away from zero. After count 1 and delta 1, another
            // delta of 1 gives 2, while a delta of -1 closes the same region and keeps 1.
            if (e->WindDelta * edge.WindDelta < 0)
                edge.WindCount = e->WindCount;
            else
                edge.WindCount = e->WindCount + edge.WindDelta;
        }
        // The previous edge's second count holds up to its own position. Everything between it and
        // this edge is of the other type, as it was the nearest of the same type, so the walk
        // below need not test types.
        edge.WindCount2 = e->WindCount2;
        e = e->NextInAEL;
    }

    if (IsEvenOddAltFillType(edge)) {
        while (e != &edge) {
            // Even-odd keeps only a parity: three edges of the other type take the count from 0
            // through 1 and 0 to 1.
            edge.WindCount2 = edge.WindCount2 == 0 ? 1 : 0;
            e = e->NextInAEL;
        }
    } else {
        while (e != &edge) {
            edge.WindCount2 += e->WindDelta;
            e = e->NextInAEL;
        }
    }
}

// An edge belongs to the result if it borders a filled region of its own polygon and lies on the
// right side of the other polygon for the operation. It relies on the counts set by
// SetWindingCount.
bool Clipper::IsContributing(const Edge& edge) const
{
    PolyFillType pft = m_SubjFillType, pft2 = m_ClipFillType;
    if (edge.PolyType != Subject) std::swap(pft, pft2);

    switch (pft) {
    case EvenOdd:
        break;
    case NonZero:
        // A count of magnitude 2 or more separates two regions that are both filled, so it is no
        // boundary. Even-odd needs no such test, since there every edge is a boundary.
        if (std::abs(edge.WindCount) != 1) return false;
        break;
    case Positive:
        if (edge.WindCount != 1) return false;
        break;
    default:
        if (edge.WindCount != -1) return false;
        break;
    }

    // True when the edge lies inside the filled area of the other polygon type, judged by that
    // type's fill rule; asUnion below is the exact opposite.
    auto asIntersection = [&]() {
        switch (pft2) {
        case EvenOdd:
        case NonZero:
            return edge.WindCount2 != 0;
        case Positive:
            return edge.WindCount2 > 0;
        default:
            return edge.WindCount2 < 0;
        }
    };
    auto asUnion = [&]() {
        switch (pft2) {
        case EvenOdd:
        case NonZero:
            return edge.WindCount2 == 0;
        case Positive:
            return edge.WindCount2 <= 0;
        default:
            return edge.WindCount2 >= 0;
        }
    };
    switch (m_ClipType) {
    case Intersection:
        return asIntersection();
    case Union:
        return asUnion();
    case Difference:
        // Subject edges survive where they are outside the clip polygon. Clip edges survive where
        // they are inside the subject, as they become the border of the part cut out.
        return edge.PolyType == Subject ? asUnion() : asIntersection();
    default:
        return true;
    }
}

// After a crossing each ring is continued by the other edge. An unassigned index is swapped just
// the same, so a ring built by one edge passes to an edge that had none. Both edges are then
// reported, because the ring records keep hints to the edges building them.
void Clipper::SwapSidesAndRings(Edge* e1, Edge* e2)
{
    std::swap(e1->Side, e2->Side);
    std::swap(e1->OutIndex, e2->OutIndex);
    NoteRingEdge(e1);
    NoteRingEdge(e2);
}

// Expects e1 left of e2 below the point and right of it above. It changes counts, sides and rings
// but not the list order, so callers that move edges past each other must swap them in the active
// list themselves.
void Clipper::IntersectEdges(Edge* e1, Edge* e2, const IntPoint& pt)
{
    // Taken before anything changes, because the swaps and ring calls below alter the indexes.
    const bool e1Contributing = e1->OutIndex >= 0;
    const bool e2Contributing = e2->OutIndex >= 0;

    if (e1->PolyType == e2->PolyType) {
        if (IsEvenOddFillType(*e1)) {
            std::swap(e1->WindCount, e2->WindCount);
        } else {
            // e1 gains e2 on its left and e2 loses e1. A sum of zero is stored as a change of sign
            // instead: count 1 with a crossing delta of -1 becomes -1, not 0, so the edge still
            // shows on which side its region lies.
            if (e1->WindCount + e2->WindDelta == 0)
                e1->WindCount = -e1->WindCount;
            else
                e1->WindCount += e2->WindDelta;
            if (e2->WindCount - e1->WindDelta == 0)
                e2->WindCount = -e2->WindCount;
            else
                e2->WindCount -= e1->WindDelta;
        }
    } else {
        // Edges of different types only change each other's second count: e1 now has e2 on its
        // left, so its delta is added, and e2 no longer has e1, so that delta is taken away.
        if (!IsEvenOddFillType(*e2))
            e1->WindCount2 += e2->WindDelta;
        else
            e1->WindCount2 = e1->WindCount2 == 0 ? 1 : 0;
        if (!IsEvenOddFillType(*e1))
            e2->WindCount2 -= e1->WindDelta;
        else
            e2->WindCount2 = e2->WindCount2 == 0 ? 1 : 0;
    }

    PolyFillType e1Fill = m_SubjFillType, e1Fill2 = m_ClipFillType;
    if (e1->PolyType != Subject) std::swap(e1Fill, e1Fill2);
    PolyFillType e2Fill = m_SubjFillType, e2Fill2 = m_ClipFillType;
    if (e2->PolyType != Subject) std::swap(e2Fill, e2Fill2);

    // Brings the counts to one scale on which 1 marks a boundary of the filled area under any of
    // the rules: -1 reads as 1 under Negative and NonZero but stays -1 under Positive.
    auto readCount = [](PolyFillType f, int count) {
        switch (f) {
        case Positive:
            return count;
        case Negative:
            return -count;
        default:
            return std::abs(count);
        }
    };
    const int e1Wc = readCount(e1Fill, e1->WindCount);
    const int e2Wc = readCount(e2Fill, e2->WindCount);

    if (e1Contributing && e2Contributing) {
        // Both edges build output. If one of them stops being a boundary, or the types differ in
        // any operation but Xor, both end here and their sides are closed together. Otherwise each
        // gets a vertex and the rings trade edges.
        if ((e1Wc != 0 && e1Wc != 1) || (e2Wc != 0 && e2Wc != 1)
            || (e1->PolyType != e2->PolyType && m_ClipType != Xor)) {
            AddLocalMaxPoly(e1, e2, pt);
        } else {
            AddOutPt(e1, pt);
            AddOutPt(e2, pt);
            SwapSidesAndRings(e1, e2);
        }
    } else if (e1Contributing) {
        // Only e1 builds output. If e2 is a boundary above the crossing, the ring goes on along
        // e2.
        if (e2Wc == 0 || e2Wc == 1) {
            AddOutPt(e1, pt);
            SwapSidesAndRings(e1, e2);
        }
    } else if (e2Contributing) {
        if (e1Wc == 0 || e1Wc == 1) {
            AddOutPt(e2, pt);
            SwapSidesAndRings(e1, e2);
        }
    } else if ((e1Wc == 0 || e1Wc == 1) && (e2Wc == 0 || e2Wc == 1)) {
        // Neither edge builds output, but the region that opens above the crossing may belong to
        // the result. The second counts tell whether it lies inside the other polygon, by the same
        // conditions as in IsContributing.
        const int e1Wc2 = readCount(e1Fill2, e1->WindCount2);
        const int e2Wc2 = readCount(e2Fill2, e2->WindCount2);
        if (e1->PolyType != e2->PolyType) {
            AddLocalMinPoly(e1, e2, pt);
        } else if (e1Wc == 1 && e2Wc == 1) {
            switch (m_ClipType) {
            case Intersection:
                if (e1Wc2 > 0 && e2Wc2 > 0) AddLocalMinPoly(e1, e2, pt);
                break;
            case Union:
                if (e1Wc2 <= 0 && e2Wc2 <= 0) AddLocalMinPoly(e1, e2, pt);
                break;
            case Difference:
                if ((e1->PolyType == Clip && e1Wc2 > 0 && e2Wc2 > 0)
                    || (e1->PolyType == Subject && e1Wc2 <= 0 && e2Wc2 <= 0))
                    AddLocalMinPoly(e1, e2, pt);
                break;
            case Xor:
                AddLocalMinPoly(e1, e2, pt);
                break;
            }
        } else {
            // No ring starts and both indexes are unassigned, so only the sides need to follow the
            // new order.
            SwapSides(*e1, *e2);
        }
    }
}

// ---- sorted edge list ------------------------------------------------------------

void Clipper::AddEdgeToSEL(Edge* e)
{
    // Edges go on at the head and PopEdgeFromSEL takes them from there, so the last horizontal
    // added is handled first.
    e->PrevInSEL = nullptr;
    e->NextInSEL = m_SortedEdges;
    if (m_SortedEdges) m_SortedEdges->PrevInSEL = e;
    m_SortedEdges = e;
}

bool Clipper::PopEdgeFromSEL(Edge*& e)
{
    if (!m_SortedEdges) return false;
    e = m_SortedEdges;
    DeleteFromSEL(m_SortedEdges);
    return true;
}

void Clipper::DeleteFromSEL(Edge* e)
{
    Edge* prev = e->PrevInSEL;
    Edge* next = e->NextInSEL;
    // An edge without links that is not the head is not in the list. Going on would set the head
    // to null and lose every waiting edge.
    if (!prev && !next && e != m_SortedEdges) return;
    if (prev)
        prev->NextInSEL = next;
    else
        m_SortedEdges = next;
    if (next) next->PrevInSEL = prev;
    e->NextInSEL = nullptr;
    e->PrevInSEL = nullptr;
}

void Clipper::CopyAELToSEL()
{
    Edge* e = m_ActiveEdges;
    m_SortedEdges = e;
    while (e) {
        e->PrevInSEL = e->PrevInAEL;
        e->NextInSEL = e->NextInAEL;
        e = e->NextInAEL;
    }
}

// Neighbours need their own cases, since the general exchange would link an edge to itself. An
// edge with no links is absent or alone in the list, so there is nothing to swap.
void Clipper::SwapPositionsInSEL(Edge* e1, Edge* e2)
{
    if (!e1->NextInSEL && !e1->PrevInSEL) return;
    if (!e2->NextInSEL && !e2->PrevInSEL) return;
    if (e1->NextInSEL == e2) {
        Edge* next = e2->NextInSEL;
        if (next) next->PrevInSEL = e1;
        Edge* prev = e1->PrevInSEL;
        if (prev) prev->NextInSEL = e2;
        e2->PrevInSEL = prev;
        e2->NextInSEL = e1;
        e1->PrevInSEL = e2;
        e1->NextInSEL = next;
    } else if (e2->NextInSEL == e1) {
        Edge* next = e1->NextInSEL;
        if (next) next->PrevInSEL = e2;
        Edge* prev = e2->PrevInSEL;
        if (prev) prev->NextInSEL = e1;
        e1->PrevInSEL = prev;
        e1->NextInSEL = e2;
        e2->PrevInSEL = e1;
        e2->NextInSEL = next;
    } else {
        Edge* next = e1->NextInSEL;
        Edge* prev = e1->PrevInSEL;
        e1->NextInSEL = e2->NextInSEL;
        if (e1->NextInSEL) e1->NextInSEL->PrevInSEL = e1;
        e1->PrevInSEL = e2->PrevInSEL;
        if (e1->PrevInSEL) e1->PrevInSEL->NextInSEL = e1;
        e2->NextInSEL = next;
        if (e2->NextInSEL) e2->NextInSEL->PrevInSEL = e2;
        e2->PrevInSEL = prev;
        if (e2->PrevInSEL) e2->PrevInSEL->NextInSEL = e2;
    }
    // If one of the two was the head, the other has now taken its place and is the one without a
    // predecessor.
    if (!e1->PrevInSEL)
        m_SortedEdges = e1;
    else if (!e2->PrevInSEL)
        m_SortedEdges = e2;
}

// ---- intersections ---------------------------------------------------------------

void Clipper::AddIntersection(Edge* e1, Edge* e2, cInt topY)
{
    IntersectionRecord r;
    r.Edge1 = e1;
    r.Edge2 = e2;
    IntersectPoint(*e1, *e2, r.Pt);
    // Rounding can put the point above this scanbeam. It is then pinned to the top, with X taken
    // from e1 at that height, so that no crossing is processed at a height the sweep has yet to
    // reach.
    if (r.Pt.Y < topY) r.Pt = WithTag(TopX(*e1, topY), topY, e1->Current);
    m_IntersectList.push_back(r);
    CountSweepWork(CrossingWork);
}

// Adds to a running total and reports it only once it reaches the threshold and a callback is set.
// It can throw to cancel, so work must be counted where unwinding is acceptable.
void Clipper::CountSweepWork(std::uint64_t steps)
{
    m_SweepSteps += steps;
    // Within a scanbeam the receiver hears of the work every so often too: one beam of
    // coincident edges may hold millions of crossings.
    if (m_SweepSteps < SweepReportSteps || !ProgressCallback) return;
    // The exchange resets the total as it is handed over, so each report covers only the steps
    // since the last one.
    if (ProgressCallback->ReportWork(m_SweepFraction, std::exchange(m_SweepSteps, 0)))
        throw clipperException("Cancelled by the progress callback");
}

// Finds, orders and applies the crossings up to topY. False means that no order was found in which
// every pair is adjacent; nothing has then been applied to the active edges, and both working
// lists are empty.
bool Clipper::ProcessIntersections(cInt topY)
{
    if (!m_ActiveEdges) return true;
    try {
        BuildIntersectList(topY);
        // Each active edge is walked twice a scanbeam: for the crossings and at the top.
        CountSweepWork(ScanbeamWork + 2 * std::uint64_t { m_ActiveCount });
        if (m_IntersectList.empty()) return true;
        // A lone crossing can only be between neighbours, so it needs neither sorting nor an
        // adjacency check.
        if (m_IntersectList.size() == 1 || FixupIntersectionOrder()) {
            ProcessIntersectList();
        } else {
            m_IntersectList.clear();
            m_SortedEdges = nullptr;
            return false;
        }
    } catch (...) {
        // Both lists may be half built when something throws. They are emptied before the error is
        // passed on under one message.
        m_SortedEdges = nullptr;
        m_IntersectList.clear();
        throw clipperException("ProcessIntersections error");
    }
    // FixupIntersectionOrder leaves all active edges in the sorted list. They have to go, because
    // ProcessHorizontals would take each one for a waiting horizontal.
    m_SortedEdges = nullptr;
    return true;
}

void Clipper::BuildIntersectList(cInt topY)
{
    if (PrepareIntersectionSearch(topY)) return;
    if (m_ActiveCount <= BubbleSortLimit) {
        // Edges left of the window sit at or left of every edge after them, and edges
        // right of it at or right of every edge before them: no swap ever moves them,
        // so the swap search over the window alone makes the same swaps in the same
        // order. The prefix before the first edge out of order runs left to right, so
        // the window starts at the first of its edges right of the least X out of order.
        Edge* first = m_FirstOutOfOrder;
        // Example: X values 1, 5, 7, 3, 9 have 3 as the first and least one out of order. Stepping
        // back over 7 and 5 and stopping at 1 gives the window 5, 7, 3.
        while (first->PrevInAEL && first->PrevInAEL->Current.X > m_LeastOutOfOrderX)
            first = first->PrevInAEL;
        SearchBySwaps(topY, first, m_LastOutOfOrder);
    } else {
        SearchByMergeSort(topY);
    }
}

// One walk over the active edges: X at the top of the scanbeam, and whether the edges
// are still in order, so that nothing crosses (the common case, which then costs no
// more). An edge is out of order when some edge before it lies further right.
bool Clipper::PrepareIntersectionSearch(cInt topY)
{
    std::uint32_t pos = 0;
    cInt rightmost = 0;
    Edge* firstOut = nullptr;
    Edge* lastOut = nullptr;
    cInt leastOut = 0;
    for (Edge* e = m_ActiveEdges; e; e = e->NextInAEL) {
        const cInt x = TopX(*e, topY);
        // Only X moves to the top of the scanbeam. Current.Y stays at the bottom, which
        // IntersectPoint uses as its lower limit; ProcessEdgesAtTopOfScanbeam raises it later.
        e->Current.X = x;
        // The first edge sets the maximum itself, since the starting value 0 would make any
        // negative X look out of order. Equal X counts as in order.
        if (pos == 0 || x >= rightmost) {
            rightmost = x;
        } else {
            if (!firstOut) {
                firstOut = e;
                leastOut = x;
            }
            lastOut = e;
            leastOut = std::min(leastOut, x);
        }
        ++pos;
    }
    m_ActiveCount = pos;
    m_FirstOutOfOrder = firstOut;
    m_LastOutOfOrder = lastOut;
    m_LeastOutOfOrderX = leastOut;
    return !firstOut;
}

void Clipper::FindIntersectionsBySwaps(cInt topY)
{
    if (!m_ActiveEdges) return;
    PrepareIntersectionSearch(topY);
    // Searches the whole list and not just a window. The extra edges are never swapped, so the
    // same records come out in the same order.
    SearchBySwaps(topY, m_ActiveEdges, nullptr);
}

void Clipper::FindIntersections(cInt topY)
{
    if (m_ActiveEdges) BuildIntersectList(topY);
}

void Clipper::FindIntersectionsByMergeSort(cInt topY)
{
    // An empty list counts as in order and returns here, so the merge sort search, which reads the
    // first entry, always has some.
    if (PrepareIntersectionSearch(topY)) return;
    SearchByMergeSort(topY);
}

// A bubble sort of the active edges from first to last (to the end of the list when
// last is null) by X, recording each swap as a crossing.
void Clipper::SearchBySwaps(cInt topY, Edge* first, Edge* last)
{
    m_SortedEdges = first;
    for (Edge* e = first; e; e = e->NextInAEL) {
        // The links are cut at both ends of the window, so that swaps cannot reach beyond it. The
        // active list is not touched.
        e->PrevInSEL = e == first ? nullptr : e->PrevInAEL;
        e->NextInSEL = e == last ? nullptr : e->NextInAEL;
        if (e == last) break;
    }
    bool modified;
    do {
        modified = false;
        Edge* e = m_SortedEdges;
        while (e->NextInSEL) {
            Edge* next = e->NextInSEL;
            // The comparison is strict, so edges that merely meet at the top are not crossings.
            // Values 3, 2, 1 record 3 with 2 and 3 with 1 in the first pass, then 2 with 1 in the
            // second.
            if (e->Current.X > next->Current.X) {
                AddIntersection(e, next, topY);
                SwapPositionsInSEL(e, next);
                modified = true;
            } else {
                e = next;
            }
        }
        // The pass has carried the largest X to the end, so that edge is cut off and the next pass
        // is one shorter. Without a predecessor only one edge is left and the sort is done.
        if (e->PrevInSEL)
            e->PrevInSEL->NextInSEL = nullptr;
        else
            break;
    } while (modified);
    m_SortedEdges = nullptr;
}

// Needs at least one pair out of order, which its callers make sure of. In a fully sorted list lo
// would end above hi and the unsigned window length would wrap round.
void Clipper::SearchByMergeSort(cInt topY)
{
    m_SortEdges.clear();
    std::uint32_t pos = 0;
    for (Edge* e = m_ActiveEdges; e; e = e->NextInAEL)
        m_SortEdges.push_back(SortEntry { e, e->Current.X, pos++ });
    // Entries left of every smaller X and right of every larger X are already in place
    // and cross nothing: only the window between them is sorted.
    const std::size_t n = m_SortEdges.size();
    // hi becomes the last entry with a larger X before it, and lo below the first with a smaller X
    // after it. For 1, 5, 7, 3, 9 they are 3 and 1, a window of three entries.
    std::size_t hi = 0;
    cInt runningMax = m_SortEdges[0].X;
    for (std::size_t i = 1; i < n; ++i) {
        if (m_SortEdges[i].X < runningMax)
            hi = i;
        else
            runningMax = m_SortEdges[i].X;
    }
    std::size_t lo = n - 1;
    cInt runningMin = m_SortEdges[n - 1].X;
    for (std::size_t i = n - 1; i-- > 0;) {
        if (m_SortEdges[i].X > runningMin)
            lo = i;
        else
            runningMin = m_SortEdges[i].X;
    }
    m_SortScratch.resize(n);
    m_CrossingKeys.clear();
    // Records already in the list stay as they are. The crossing keys number only those added from
    // here on, so OrderLikeSwaps needs this offset.
    const std::size_t first = m_IntersectList.size();
    MergeSortRange(lo, hi - lo + 1, topY);
    if (m_IntersectList.size() - first > 1 && HeightsRepeat(first)) OrderLikeSwaps(first);
}

void Clipper::AddSortedCrossing(const SortEntry& left, const SortEntry& right, cInt topY)
{
    // A key and a record are added together, so the number of keys before the push is the index of
    // the record counted from the start of this search.
    m_CrossingKeys.push_back(
        CrossingKey { right.Pos, left.X, left.Pos, static_cast<std::uint32_t>(m_CrossingKeys.size()), 0 });
    AddIntersection(left.E, right.E, topY);
}

// Records at distinct heights have one processing order whatever order they were found
// in; only repeated heights need the order of the swap search.
bool Clipper::HeightsRepeat(std::size_t first)
{
    // The later sort by height is not stable, so among equal heights its outcome depends on the
    // order in which the records arrive.
    m_CrossingHeights.clear();
    for (std::size_t i = first; i < m_IntersectList.size(); ++i)
        m_CrossingHeights.push_back(m_IntersectList[i].Pt.Y);
    std::sort(m_CrossingHeights.begin(), m_CrossingHeights.end());
    return std::adjacent_find(m_CrossingHeights.begin(), m_CrossingHeights.end()) != m_CrossingHeights.end();
}

// Puts the records in the order in which the swap search would have made them, so
// that the results never depend on which search ran. In the swap search the smaller
// edge b of a crossing moves one place left in each of the first passes, meeting the
// larger edges before it in order of falling X (the later one first on equal X);
// within a pass the swaps run left to right.
void Clipper::OrderLikeSwaps(std::size_t first)
{
    // Groups the crossings by their smaller edge and, within a group, lists the larger edges in
    // the order in which the swap search meets them. The nth of a group then falls in pass n.
    std::sort(m_CrossingKeys.begin(), m_CrossingKeys.end(), [](const CrossingKey& a, const CrossingKey& b) {
        if (a.RightPos != b.RightPos) return a.RightPos < b.RightPos;
        if (a.LeftX != b.LeftX) return a.LeftX > b.LeftX;
        return a.LeftPos > b.LeftPos;
    });
    std::uint64_t pass = 0;
    for (std::size_t i = 0; i < m_CrossingKeys.size(); ++i) {
        CrossingKey& k = m_CrossingKeys[i];
        pass = (i > 0 && m_CrossingKeys[i - 1].RightPos == k.RightPos) ? pass + 1 : 1;
        // The pass goes in the high half and the place of the swap within it in the low half. For
        // X values 3, 2, 1 the crossings 3-2, 3-1 and 2-1 get (1,0), (1,1) and (2,0), just as the
        // swaps run. RightPos is at least pass, as only that many edges stand before it, so the
        // difference never wraps.
        k.Order = (pass << 32) | (k.RightPos - pass);
    }
    std::sort(m_CrossingKeys.begin(), m_CrossingKeys.end(),
        [](const CrossingKey& a, const CrossingKey& b) { return a.Order < b.Order; });
    // The records are copied first, because writing them back in the new order would overwrite
    // some that are still to be read.
    m_CrossingScratch.assign(
        m_IntersectList.begin() + static_cast<std::ptrdiff_t>(first), m_IntersectList.end());
    for (std::size_t i = 0; i < m_CrossingKeys.size(); ++i)
        m_IntersectList[first + i] = m_CrossingScratch[m_CrossingKeys[i].Record];
}

// Sorts the range by X and records every pair that changes order exactly once: within a half
// during the recursion, between halves during the merge. Entries with equal X keep their order and
// are not recorded.
void Clipper::MergeSortRange(std::size_t start, std::size_t count, cInt topY)
{
    SortEntry* a = m_SortEdges.data() + start;
    if (count <= BubbleSortLimit) {
        for (std::size_t i = 1; i < count; ++i) {
            const SortEntry moving = a[i];
            std::size_t j = i;
            while (j > 0 && a[j - 1].X > moving.X) {
                AddSortedCrossing(a[j - 1], moving, topY);
                a[j] = a[j - 1];
                --j;
            }
            a[j] = moving;
        }
        return;
    }
    const std::size_t half = count / 2;
    MergeSortRange(start, half, topY);
    MergeSortRange(start + half, count - half, topY);
    if (a[half - 1].X <= a[half].X) return; // the halves are already in order: nothing crosses

    SortEntry* out = m_SortScratch.data() + start;
    std::size_t l = 0, r = half, o = 0;
    while (l < half && r < count) {
        if (a[r].X < a[l].X) {
            // The right entry passes everything still waiting in the left half, since those are
            // all at least as large as a[l]. With 4, 8 on the left and 5 on the right, 4 goes out
            // first and 5 then crosses only 8.
            for (std::size_t k = l; k < half; ++k)
                AddSortedCrossing(a[k], a[r], topY);
            out[o++] = a[r++];
        } else {
            out[o++] = a[l++];
        }
    }
    // What is left over crosses nothing new: remaining left entries were recorded when smaller
    // right ones passed them, and remaining right entries stay behind all left ones.
    while (l < half)
        out[o++] = a[l++];
    while (r < count)
        out[o++] = a[r++];
    std::copy(out, out + count, a);
}

// Tries out the crossings on a copy of the active list and rearranges the records until each pair
// is adjacent when its turn comes. The active list itself is left alone.
bool Clipper::FixupIntersectionOrder()
{
    // Crossings must be processed between edges that are adjacent at that moment.
    CopyAELToSEL();
    // Larger Y comes first, as the sweep moves upwards.
    std::sort(m_IntersectList.begin(), m_IntersectList.end(),
        [](const IntersectionRecord& a, const IntersectionRecord& b) { return b.Pt.Y < a.Pt.Y; });
    auto adjacent = [](const IntersectionRecord& r) {
        return r.Edge1->NextInSEL == r.Edge2 || r.Edge1->PrevInSEL == r.Edge2;
    };
    const std::size_t cnt = m_IntersectList.size();
    for (std::size_t i = 0; i < cnt; ++i) {
        // At one shared point edges a, b, c may have a-c listed before a-b. As a and c are not
        // neighbours yet, the next record whose edges are adjacent is pulled forward, here a-b.
        if (!adjacent(m_IntersectList[i])) {
            std::size_t j = i + 1;
            while (j < cnt && !adjacent(m_IntersectList[j]))
                ++j;
            // Where thousands of crossings share a scanbeam this search is most of
            // the sweep's work.
            CountSweepWork(j - i);
            // No remaining pair can be crossed, so there is no valid order and the caller gives up
            // on the list.
            if (j == cnt) return false;
            std::swap(m_IntersectList[i], m_IntersectList[j]);
        }
        // Makes the same swap that ProcessIntersectList will make, so the next adjacency test sees
        // the order at that moment.
        SwapPositionsInSEL(m_IntersectList[i].Edge1, m_IntersectList[i].Edge2);
    }
    return true;
}

void Clipper::ProcessIntersectList()
{
    for (const IntersectionRecord& r : m_IntersectList) {
        // The search recorded the left edge first, and the two have not changed places since,
        // which is the order IntersectEdges expects.
        IntersectEdges(r.Edge1, r.Edge2, r.Pt);
        SwapPositionsInAEL(r.Edge1, r.Edge2);
    }
    m_IntersectList.clear();
}

// ---- horizontals and maxima ------------------------------------------------------

void Clipper::ProcessHorizontals()
{
    Edge* horz = nullptr;
    while (PopEdgeFromSEL(horz))
        ProcessHorizontal(horz);
}

// Moves a horizontal through the active list from its start to its end, crossing each edge on the
// way, and goes on through any horizontals that follow it in the same bound. It ends by meeting
// its partner at a maximum, by turning into the next rising edge, or by leaving the list.
void Clipper::ProcessHorizontal(Edge* horz)
{
    bool leftToRight;
    cInt horzLeft, horzRight;
    auto direction = [&]() {
        leftToRight = horz->Bottom.X < horz->Top.X;
        horzLeft = std::min(horz->Bottom.X, horz->Top.X);
        horzRight = std::max(horz->Bottom.X, horz->Top.X);
    };
    direction();

    Edge* eLastHorz = horz;
    Edge* eMaxPair = nullptr;
    // Only the last horizontal of the run can end in a maximum, so the partner is looked up there
    // and only if no further edge follows.
    while (eLastHorz->NextInLML && IsHorizontal(*eLastHorz->NextInLML))
        eLastHorz = eLastHorz->NextInLML;
    if (!eLastHorz->NextInLML) eMaxPair = GetMaximaPair(eLastHorz);

    // Maxima of this scanbeam (strictly simple output only) get a vertex where they
    // touch the horizontal.
    std::size_t maxIt = m_Maxima.size();
    std::ptrdiff_t maxRit = -1;
    if (!m_Maxima.empty()) {
        if (leftToRight) {
            // Starts at the first maximum strictly beyond the start point. If that one is at or
            // past the end of the whole run, none lies strictly within and the index is set to its
            // end value. The other direction does the same from the right.
            maxIt = 0;
            while (maxIt < m_Maxima.size() && m_Maxima[maxIt] <= horz->Bottom.X)
                ++maxIt;
            if (maxIt < m_Maxima.size() && m_Maxima[maxIt] >= eLastHorz->Top.X) maxIt = m_Maxima.size();
        } else {
            maxRit = static_cast<std::ptrdiff_t>(m_Maxima.size()) - 1;
            while (maxRit >= 0 && m_Maxima[maxRit] > horz->Bottom.X)
                --maxRit;
            if (maxRit >= 0 && m_Maxima[maxRit] <= eLastHorz->Top.X) maxRit = -1;
        }
    }

    OutputPoint* op1 = nullptr;
    for (;;) {
        const bool isLastHorz = horz == eLastHorz;
        Edge* e = leftToRight ? horz->NextInAEL : horz->PrevInAEL;
        while (e) {
            // Each edge the horizontal passes is a crossing made.
            CountSweepWork(CrossingWork);
            if (!m_Maxima.empty()) {
                if (leftToRight) {
                    // Emits vertices for the maxima passed before reaching e, so that the points
                    // of the ring stay in order along the horizontal.
                    while (maxIt < m_Maxima.size() && m_Maxima[maxIt] < e->Current.X) {
                        if (horz->OutIndex >= 0)
                            AddOutPt(horz, WithTag(m_Maxima[maxIt], horz->Bottom.Y, horz->Bottom));
                        ++maxIt;
                    }
                } else {
                    while (maxRit >= 0 && m_Maxima[maxRit] > e->Current.X) {
                        if (horz->OutIndex >= 0)
                            AddOutPt(horz, WithTag(m_Maxima[maxRit], horz->Bottom.Y, horz->Bottom));
                        --maxRit;
                    }
                }
            }
            // The next edge lies past the end of this segment, and the list is ordered by X, so no
            // later edge can be reached either.
            if ((leftToRight && e->Current.X > horzRight) || (!leftToRight && e->Current.X < horzLeft)) break;
            // Smaller Dx lies right of larger Dx above the horizontal: stop at the end of an
            // intermediate horizontal.
            if (e->Current.X == horz->Top.X && horz->NextInLML && e->Dx < horz->NextInLML->Dx) break;

            if (horz->OutIndex >= 0) {
                op1 = AddOutPt(horz, e->Current);
                // The sorted list holds the horizontals still waiting at this height. Those that
                // build output and overlap this one are marked for joining.
                for (Edge* eNextHorz = m_SortedEdges; eNextHorz; eNextHorz = eNextHorz->NextInSEL) {
                    CountSweepWork(1);
                    if (eNextHorz->OutIndex >= 0
                        && HorzSegmentsOverlap(
                            horz->Bottom.X, horz->Top.X, eNextHorz->Bottom.X, eNextHorz->Top.X)) {
                        OutputPoint* op2 = GetLastOutPt(eNextHorz);
                        AddJoin(op2, op1, eNextHorz->Top);
                    }
                }
                // Kept for local minima inserted later: InsertLocalMinimaIntoAEL compares a
                // horizontal right bound with these.
                AddGhostJoin(op1, horz->Bottom);
            }

            // The partner is reached on the last segment, so the maximum is complete: the ring
            // sides are closed if there is output, and both edges leave the list.
            if (e == eMaxPair && isLastHorz) {
                if (horz->OutIndex >= 0) AddLocalMaxPoly(horz, eMaxPair, horz->Top);
                DeleteFromAEL(horz);
                DeleteFromAEL(eMaxPair);
                return;
            }

            const IntPoint pt(e->Current.X, horz->Current.Y,
                IntPoint::MakeZ(
                    horz->Current.SourceTag() >= 0 ? horz->Current.SourceTag() : horz->Bottom.SourceTag(),
                    -1));
            // The first argument must be the edge that ends up on the right: the horizontal when
            // it moves right, the passed edge when it moves left.
            if (leftToRight)
                IntersectEdges(horz, e, pt);
            else
                IntersectEdges(e, horz, pt);
            // Read before the swap, which changes the links of e.
            Edge* eNext = leftToRight ? e->NextInAEL : e->PrevInAEL;
            SwapPositionsInAEL(horz, e);
            e = eNext;
        }

        if (!horz->NextInLML || !IsHorizontal(*horz->NextInLML)) break;
        // horz is replaced by the next edge of its bound, so the direction and the limits have to
        // be worked out again for the new segment.
        UpdateEdgeIntoAEL(horz);
        if (horz->OutIndex >= 0) AddOutPt(horz, horz->Bottom);
        direction();
    }

    // No edge was passed with output on, so no join has been looked for yet. The last point of the
    // ring stands in for the missing vertex.
    if (horz->OutIndex >= 0 && !op1) {
        op1 = GetLastOutPt(horz);
        for (Edge* eNextHorz = m_SortedEdges; eNextHorz; eNextHorz = eNextHorz->NextInSEL) {
            CountSweepWork(1);
            if (eNextHorz->OutIndex >= 0
                && HorzSegmentsOverlap(horz->Bottom.X, horz->Top.X, eNextHorz->Bottom.X, eNextHorz->Top.X)) {
                OutputPoint* op2 = GetLastOutPt(eNextHorz);
                AddJoin(op2, op1, eNextHorz->Top);
            }
        }
        AddGhostJoin(op1, horz->Top);
    }

    if (horz->NextInLML) {
        if (horz->OutIndex >= 0) {
            // The vertex is added while horz is still the horizontal. After the update horz is the
            // edge above it, and that one is compared with its neighbours for a shared line to
            // join.
            op1 = AddOutPt(horz, horz->Top);
            UpdateEdgeIntoAEL(horz);
            Edge* ePrev = horz->PrevInAEL;
            Edge* eNext = horz->NextInAEL;
            if (ePrev && ePrev->Current.X == horz->Bottom.X && ePrev->Current.Y == horz->Bottom.Y
                && ePrev->OutIndex >= 0 && ePrev->Current.Y > ePrev->Top.Y
                && SlopesEqual(*horz, *ePrev, m_UseFullRange)) {
                OutputPoint* op2 = AddOutPt(ePrev, horz->Bottom);
                AddJoin(op1, op2, horz->Top);
            } else if (eNext && eNext->Current.X == horz->Bottom.X && eNext->Current.Y == horz->Bottom.Y
                && eNext->OutIndex >= 0 && eNext->Current.Y > eNext->Top.Y
                && SlopesEqual(*horz, *eNext, m_UseFullRange)) {
                OutputPoint* op2 = AddOutPt(eNext, horz->Bottom);
                AddJoin(op1, op2, horz->Top);
            }
        } else {
            UpdateEdgeIntoAEL(horz);
        }
    } else {
        // The bound ends here without having met a partner, so the last vertex is written and the
        // edge leaves alone.
        if (horz->OutIndex >= 0) AddOutPt(horz, horz->Top);
        DeleteFromAEL(horz);
    }
}

// Runs after the crossings up to topY have been applied, and relies on Current.X already being at
// that height. Maxima are finished first, then horizontals, and only then do bending edges move on
// to their next edge.
void Clipper::ProcessEdgesAtTopOfScanbeam(cInt topY)
{
    // Edges that touch get a vertex each, so that strictly simple rings can be split
    // there.
    const auto splitTouching = [this](Edge* e) {
        Edge* ePrev = e->PrevInAEL;
        if (e->OutIndex >= 0 && ePrev && ePrev->OutIndex >= 0 && ePrev->Current.X == e->Current.X) {
            const IntPoint pt = e->Current;
            OutputPoint* op = AddOutPt(ePrev, pt);
            OutputPoint* op2 = AddOutPt(e, pt);
            AddJoin(op, op2, pt);
        }
    };
    Edge* e = m_ActiveEdges;
    while (e) {
        if (e->Top.Y != topY) {
            // Most edges go on through the top of the scanbeam: the walk stays short for them.
            e->Current.Y = topY;
            if (m_StrictlySimple) splitTouching(e);
            e = e->NextInAEL;
            continue;
        }
        // maxima are handled like bent horizontals, except those that end in a horizontal
        bool isMaximaEdge = !e->NextInLML;
        // A maximum whose partner is horizontal is left to ProcessHorizontal, which meets this
        // edge in the active list. It must therefore stay there for now.
        if (isMaximaEdge) {
            Edge* pair = GetMaximaPairEx(e);
            isMaximaEdge = !pair || !IsHorizontal(*pair);
        }
        if (isMaximaEdge) {
            if (m_StrictlySimple) m_Maxima.push_back(e->Top.X);
            // DoMaxima removes e and perhaps its partner, so the walk resumes from the left
            // neighbour, or from the new head if there was none.
            Edge* ePrev = e->PrevInAEL;
            DoMaxima(e);
            e = ePrev ? ePrev->NextInAEL : m_ActiveEdges;
            continue;
        }
        if (e->NextInLML) {
            if (IsHorizontal(*e->NextInLML)) {
                Edge* next = e;
                UpdateEdgeIntoAEL(next);
                e = next;
                if (e->OutIndex >= 0) AddOutPt(e, e->Bottom);
                AddEdgeToSEL(e);
            } else {
                // The crossing search left Current.X at the top of the scanbeam.
                e->Current.Y = topY;
                // Set aside until the horizontals are done, since those still have to cross this
                // edge as it stands at the top of the scanbeam.
                m_Intermediates.push_back(e);
            }
        } else {
            e->Current.Y = topY;
        }
        if (m_StrictlySimple) splitTouching(e);
        e = e->NextInAEL;
    }

    // ProcessHorizontal steps through the maxima with one moving index, which needs them in rising
    // order.
    std::sort(m_Maxima.begin(), m_Maxima.end());
    ProcessHorizontals();
    m_Maxima.clear();

    // The edges that go on into a next edge here, in list order: horizontals and
    // maxima change nobody else's order, and nothing new ends at this height.
    for (Edge* next : m_Intermediates) {
        OutputPoint* op = nullptr;
        // Must come before the update, after which next is the edge above and Top is its far end.
        if (next->OutIndex >= 0) op = AddOutPt(next, next->Top);
        UpdateEdgeIntoAEL(next);
        Edge* ePrev = next->PrevInAEL;
        Edge* eNext = next->NextInAEL;
        // The new edge starts on a neighbour that also builds output, still rises and has the same
        // slope. Both get a vertex at the bend and are marked for joining.
        if (ePrev && ePrev->Current.X == next->Bottom.X && ePrev->Current.Y == next->Bottom.Y && op
            && ePrev->OutIndex >= 0 && ePrev->Current.Y > ePrev->Top.Y
            && SlopesEqual(ePrev->Current, ePrev->Top, next->Current, next->Top, m_UseFullRange)) {
            OutputPoint* op2 = AddOutPt(ePrev, next->Bottom);
            AddJoin(op, op2, next->Top);
        } else if (eNext && eNext->Current.X == next->Bottom.X && eNext->Current.Y == next->Bottom.Y && op
            && eNext->OutIndex >= 0 && eNext->Current.Y > eNext->Top.Y
            && SlopesEqual(eNext->Current, eNext->Top, next->Current, next->Top, m_UseFullRange)) {
            OutputPoint* op2 = AddOutPt(eNext, next->Bottom);
            AddJoin(op, op2, next->Top);
        }
    }
    m_Intermediates.clear();
}

// Ends an edge at its top together with its partner. Edges still standing between the two pass
// through the same point, so e is crossed with each until the partner is next to it.
void Clipper::DoMaxima(Edge* e)
{
    Edge* eMaxPair = GetMaximaPairEx(e);
    if (!eMaxPair) {
        if (e->OutIndex >= 0) AddOutPt(e, e->Top);
        DeleteFromAEL(e);
        return;
    }
    Edge* eNext = e->NextInAEL;
    while (eNext && eNext != eMaxPair) {
        IntersectEdges(e, eNext, e->Top);
        SwapPositionsInAEL(e, eNext);
        // Read again from e, since the swap has moved e one place to the right.
        eNext = e->NextInAEL;
    }
    // Both edges bound the same region below the maximum, so either both build output or neither
    // does. A mix means that the counts or rings have gone out of step, and the sweep stops with
    // an error.
    if (e->OutIndex == Unassigned && eMaxPair->OutIndex == Unassigned) {
        DeleteFromAEL(e);
        DeleteFromAEL(eMaxPair);
    } else if (e->OutIndex >= 0 && eMaxPair->OutIndex >= 0) {
        AddLocalMaxPoly(e, eMaxPair, e->Top);
        DeleteFromAEL(e);
        DeleteFromAEL(eMaxPair);
    } else {
        throw clipperException("DoMaxima error");
    }
}

} // namespace qm
} // namespace ClipperLib
