// Output side of the clipper: rings built during the sweep, their hole states, joins
// along shared edges, cleaning and the final paths.

#include "geometry/Clipper.h"

#include "geometry/ClipperMath.h"

#include <algorithm>
#include <cmath>

namespace ClipperLib {
inline namespace qm {

namespace {

double RingArea(const OutputPoint* op)
{
    const OutputPoint* start = op;
    if (!op) return 0;
    double a = 0;
    do {
        a += static_cast<double>(op->Prev->Pt.X + op->Pt.X) * static_cast<double>(op->Prev->Pt.Y - op->Pt.Y);
        op = op->Next;
    } while (op != start);
    return a * 0.5;
}

void ReverseRing(OutputPoint* pp)
{
    if (!pp) return;
    OutputPoint* p = pp;
    do {
        std::swap(p->Next, p->Prev);
        p = p->Prev; // the old Next
    } while (p != pp);
}

double GetDx(const IntPoint& a, const IntPoint& b)
{
    return a.Y == b.Y ? HorizontalDx : static_cast<double>(b.X - a.X) / static_cast<double>(b.Y - a.Y);
}

bool FirstIsBottomPt(const OutputPoint* b1, const OutputPoint* b2)
{
    const OutputPoint* p = b1->Prev;
    while (p->Pt == b1->Pt && p != b1)
        p = p->Prev;
    const double dx1p = std::fabs(GetDx(b1->Pt, p->Pt));
    p = b1->Next;
    while (p->Pt == b1->Pt && p != b1)
        p = p->Next;
    const double dx1n = std::fabs(GetDx(b1->Pt, p->Pt));
    p = b2->Prev;
    while (p->Pt == b2->Pt && p != b2)
        p = p->Prev;
    const double dx2p = std::fabs(GetDx(b2->Pt, p->Pt));
    p = b2->Next;
    while (p->Pt == b2->Pt && p != b2)
        p = p->Next;
    const double dx2n = std::fabs(GetDx(b2->Pt, p->Pt));

    if (std::max(dx1p, dx1n) == std::max(dx2p, dx2n) && std::min(dx1p, dx1n) == std::min(dx2p, dx2n))
        return RingArea(b1) > 0;
    return (dx1p >= dx2p && dx1p >= dx2n) || (dx1n >= dx2p && dx1n >= dx2n);
}

OutputPoint* GetBottomPt(OutputPoint* pp)
{
    OutputPoint* dups = nullptr;
    OutputPoint* p = pp->Next;
    while (p != pp) {
        if (p->Pt.Y > pp->Pt.Y) {
            pp = p;
            dups = nullptr;
        } else if (p->Pt.Y == pp->Pt.Y && p->Pt.X <= pp->Pt.X) {
            if (p->Pt.X < pp->Pt.X) {
                dups = nullptr;
                pp = p;
            } else if (p->Next != pp && p->Prev != pp) {
                dups = p;
            }
        }
        p = p->Next;
    }
    if (dups) {
        // several vertices share the bottom position: take the one whose edges lie lowest
        while (dups != p) {
            if (!FirstIsBottomPt(p, dups)) pp = dups;
            dups = dups->Next;
            while (dups->Pt != pp->Pt)
                dups = dups->Next;
        }
    }
    return pp;
}

// (Y, X) lower in the clipper's sense: larger Y, then smaller X.
bool Lower(const IntPoint& a, const IntPoint& b)
{
    return a.Y > b.Y || (a.Y == b.Y && a.X < b.X);
}

// The bottom point as GetBottomPt finds it. While the sweep runs, a ring that holds
// one point alone at its lowest position knows that point without a walk.
OutputPoint* BottomOf(const OutputPolygon& rec, bool useLowest)
{
    if (useLowest && rec.Lowest && rec.LowestCount == 1) return rec.Lowest;
    return GetBottomPt(rec.RingStart);
}

OutputPolygon* GetLowermostRec(OutputPolygon* a, OutputPolygon* b, bool useLowest)
{
    if (!a->BottomPoint) a->BottomPoint = BottomOf(*a, useLowest);
    if (!b->BottomPoint) b->BottomPoint = BottomOf(*b, useLowest);
    const OutputPoint* p1 = a->BottomPoint;
    const OutputPoint* p2 = b->BottomPoint;
    if (p1->Pt.Y > p2->Pt.Y) return a;
    if (p1->Pt.Y < p2->Pt.Y) return b;
    if (p1->Pt.X < p2->Pt.X) return a;
    if (p1->Pt.X > p2->Pt.X) return b;
    if (p1->Next == p1) return b;
    if (p2->Next == p2) return a;
    return FirstIsBottomPt(p1, p2) ? a : b;
}

bool OnFirstLeftChain(OutputPolygon* from, const OutputPolygon* target)
{
    do {
        from = from->FirstLeft;
        if (from == target) return true;
    } while (from);
    return false;
}

// 0 outside, 1 inside, -1 on the boundary
int PointInRing(const IntPoint& pt, const OutputPoint* op)
{
    int result = 0;
    const OutputPoint* start = op;
    for (;;) {
        if (op->Next->Pt.Y == pt.Y) {
            if (op->Next->Pt.X == pt.X
                || (op->Pt.Y == pt.Y && ((op->Next->Pt.X > pt.X) == (op->Pt.X < pt.X))))
                return -1;
        }
        if ((op->Pt.Y < pt.Y) != (op->Next->Pt.Y < pt.Y)) {
            auto crossing = [&]() {
                const double d
                    = static_cast<double>(op->Pt.X - pt.X) * static_cast<double>(op->Next->Pt.Y - pt.Y)
                    - static_cast<double>(op->Next->Pt.X - pt.X) * static_cast<double>(op->Pt.Y - pt.Y);
                if (d == 0) return false;
                if ((d > 0) == (op->Next->Pt.Y > op->Pt.Y)) result = 1 - result;
                return true;
            };
            if (op->Pt.X >= pt.X) {
                if (op->Next->Pt.X > pt.X)
                    result = 1 - result;
                else if (!crossing())
                    return -1;
            } else if (op->Next->Pt.X > pt.X) {
                if (!crossing()) return -1;
            }
        }
        op = op->Next;
        if (op == start) break;
    }
    return result;
}

// Ring inner inside ring outer: the first vertex off the boundary decides.
bool RingContainsRing(const OutputPoint* inner, const OutputPoint* outer)
{
    const OutputPoint* op = inner;
    do {
        const int res = PointInRing(op->Pt, outer);
        if (res >= 0) return res > 0;
        op = op->Next;
    } while (op != inner);
    return true;
}

bool GetOverlap(cInt a1, cInt a2, cInt b1, cInt b2, cInt& left, cInt& right)
{
    if (a1 < a2) {
        if (b1 < b2) {
            left = std::max(a1, b1);
            right = std::min(a2, b2);
        } else {
            left = std::max(a1, b2);
            right = std::min(a2, b1);
        }
    } else {
        if (b1 < b2) {
            left = std::max(a2, b1);
            right = std::min(a1, b2);
        } else {
            left = std::max(a2, b2);
            right = std::min(a1, b1);
        }
    }
    return left < right;
}

void UpdateOutPtIdxs(OutputPolygon& rec)
{
    OutputPoint* op = rec.RingStart;
    do {
        op->Index = rec.Index;
        op = op->Prev;
    } while (op != rec.RingStart);
}

} // namespace

OutputPolygon* Clipper::CreateOutRec()
{
    auto* rec = new OutputPolygon;
    m_PolyOuts.push_back(rec);
    rec->Index = static_cast<int>(m_PolyOuts.size()) - 1;
    return rec;
}

OutputPolygon* Clipper::GetOutRec(int index) const
{
    OutputPolygon* rec = m_PolyOuts[index];
    while (rec != m_PolyOuts[rec->Index])
        rec = m_PolyOuts[rec->Index];
    return rec;
}

OutputPoint* Clipper::DupOutPt(OutputPoint* p, bool insertAfter)
{
    OutputPoint* r = NewPoint();
    r->Pt = p->Pt;
    r->Index = p->Index;
    if (insertAfter) {
        r->Next = p->Next;
        r->Prev = p;
        p->Next->Prev = r;
        p->Next = r;
    } else {
        r->Prev = p->Prev;
        r->Next = p;
        p->Prev->Next = r;
        p->Prev = r;
    }
    return r;
}

// The ring's other active edge, from the ring's edge hints; null when the hint is
// stale (no longer active, or building another ring).
Edge* Clipper::RingPartner(Edge* e) const
{
    const OutputPolygon* ring = m_PolyOuts[e->OutIndex];
    Edge* partner = e->Side == EdgeSide::Left ? ring->RightEdge : ring->LeftEdge;
    if (!partner || partner == e || partner->OutIndex != e->OutIndex
        || (!partner->PrevInAEL && !partner->NextInAEL && partner != m_ActiveEdges))
        return nullptr;
    return partner;
}

bool Clipper::Straddles(const OutputPolygon* ring, const Edge* e) const
{
    const auto active = [&](const Edge* x) {
        return x && x->OutIndex == ring->Index && (x->PrevInAEL || x->NextInAEL || x == m_ActiveEdges);
    };
    const Edge* l = ring->LeftEdge;
    const Edge* r = ring->RightEdge;
    if (!active(l) || !active(r)) return false;
    return std::min(l->AelKey, r->AelKey) < e->AelKey && e->AelKey < std::max(l->AelKey, r->AelKey);
}

// The stretch that holds what a closed stretch held, shortening the way there.
RingNest* Clipper::OpenNest(RingNest* n)
{
    RingNest* open = n;
    while (open && open->Closed)
        open = open->Forward;
    while (n && n->Closed && n->Forward != open) {
        RingNest* next = n->Forward;
        n->Forward = open;
        n = next;
    }
    return open;
}

RingNest* Clipper::NewNest(RingNest* parent, OutputPolygon* ring)
{
    m_Nests.push_back(RingNest { parent, nullptr, ring, false });
    return &m_Nests.back();
}

// Every active ring's enclosure afresh, in one pass along the active list, exactly as
// the full walk would find it from the ring's left edge. Needed only after rings
// crossed on the line, where the nesting the merges keep up no longer holds.
bool Clipper::RebuildNests()
{
    RingNest* enclosure = nullptr; // of the stretch right of the last ring edge passed
    for (Edge* x = m_ActiveEdges; x; x = x->NextInAEL) {
        if (x->OutIndex < 0) continue;
        OutputPolygon* ring = m_PolyOuts[x->OutIndex];
        const Edge* partner = RingPartner(x);
        if (!partner) return false;
        if (partner->AelKey > x->AelKey) {
            if (!ring->Nest || ring->Nest->Closed) ring->Nest = NewNest(nullptr, ring);
            ring->Nest->Parent = enclosure;
            ring->Nest->Ring = ring;
            enclosure = ring->Nest;
        } else {
            if (!ring->Nest) return false;
            enclosure = ring->Nest->Parent;
        }
    }
    m_NestsStale = false;
    return true;
}

// The enclosure of the stretch right of e, from its nearest ring edge on the left:
// if that edge opens its ring, that ring; if it closes it, whatever encloses it.
bool Clipper::EnclosureAt(Edge* e, RingNest*& enclosure)
{
    Edge* left = e->PrevInAEL;
    while (left && left->OutIndex < 0)
        left = left->PrevInAEL;
    enclosure = nullptr;
    if (!left) return true;
    const OutputPolygon* ring = m_PolyOuts[left->OutIndex];
    const Edge* partner = RingPartner(left);
    if (!partner || !ring->Nest) return false;
    enclosure = partner->AelKey > left->AelKey ? ring->Nest : OpenNest(ring->Nest->Parent);
    return true;
}

// The ring a new ring starts in. Rings don't cross, so their stretches of the
// scanline nest, and the enclosure kept up through the merges gives the answer in one
// look-up, whatever the number of rings on the line. Degenerate input can make rings
// cross for a moment; that is seen at a merge or here (an enclosure that doesn't hold
// the new ring), and the enclosures are then rebuilt from the active list.
void Clipper::SetHoleState(Edge* e, OutputPolygon* rec)
{
    RingNest* parent = nullptr;
    bool found = m_NestsTrusted && (!m_NestsStale || RebuildNests()) && EnclosureAt(e, parent);
    if (found && parent && !Straddles(parent->Ring, e)) found = RebuildNests() && EnclosureAt(e, parent);
    if (!found) {
        // Hints this far out of step don't happen in a sound sweep; walk from here on.
        m_NestsTrusted = false;
        SetHoleStateByScan(e, rec);
        return;
    }
    rec->Nest = NewNest(parent, rec);
    rec->FirstLeft = parent ? parent->Ring : nullptr;
    rec->IsHole = parent && !parent->Ring->IsHole;
}

// Ring a (edge e1, other edge pa) takes in ring b (e2, pb) where e1 and e2 meet.
// Side by side, the joined stretch holds what both held. One inside the other, the
// outer ring's stretch goes on between the two remaining edges and the inner one's
// rings are now outside it, so they move to the outer ring's own enclosure.
void Clipper::MergeNests(Edge* e1, Edge* e2, OutputPolygon* a, OutputPolygon* b, Edge* pa, Edge* pb)
{
    RingNest* kept = nullptr;
    RingNest* gone = nullptr;
    if (pa && pb && a->Nest && b->Nest) {
        const bool aLeft = e1->AelKey < e2->AelKey;
        const std::int64_t l = (aLeft ? e1 : e2)->AelKey;
        const std::int64_t r = (aLeft ? e2 : e1)->AelKey;
        const std::int64_t pl = (aLeft ? pa : pb)->AelKey;
        const std::int64_t pr = (aLeft ? pb : pa)->AelKey;
        RingNest* leftNest = (aLeft ? a : b)->Nest;
        RingNest* rightNest = (aLeft ? b : a)->Nest;
        if (pl < l && pr > r) {
            kept = a->Nest;
            gone = b->Nest;
            gone->Forward = kept;
        } else if (pl > r && pr > r && pr < pl) {
            kept = leftNest;
            gone = rightNest;
            gone->Forward = OpenNest(kept->Parent);
        } else if (pl < l && pr < l && pr < pl) {
            kept = rightNest;
            gone = leftNest;
            gone->Forward = OpenNest(kept->Parent);
        }
    }
    if (!kept) {
        // Crossing rings: the survivor keeps a stretch of its own and the next new ring
        // rebuilds the lot.
        m_NestsStale = true;
        if (b->Nest) {
            b->Nest->Closed = true;
            b->Nest->Forward = a->Nest;
        }
        b->Nest = nullptr;
        return;
    }
    gone->Closed = true;
    kept->Ring = a;
    a->Nest = kept;
    b->Nest = nullptr;
}

void Clipper::CloseNest(OutputPolygon* rec)
{
    if (!rec->Nest) return;
    rec->Nest->Forward = OpenNest(rec->Nest->Parent);
    rec->Nest->Closed = true;
    rec->Nest = nullptr;
}

// The full walk to the head of the active list, for when a ring's edge hints are
// stale.
void Clipper::SetHoleStateByScan(Edge* e, OutputPolygon* rec)
{
    Edge* e2 = e->PrevInAEL;
    Edge* eTmp = nullptr;
    while (e2) {
        if (e2->OutIndex >= 0) {
            if (!eTmp)
                eTmp = e2;
            else if (eTmp->OutIndex == e2->OutIndex)
                eTmp = nullptr;
        }
        e2 = e2->PrevInAEL;
    }
    if (!eTmp) {
        rec->FirstLeft = nullptr;
        rec->IsHole = false;
    } else {
        rec->FirstLeft = m_PolyOuts[eTmp->OutIndex];
        rec->IsHole = !rec->FirstLeft->IsHole;
    }
}

void Clipper::NoteRingEdge(Edge* e)
{
    if (e->OutIndex < 0) return;
    OutputPolygon* rec = m_PolyOuts[e->OutIndex];
    (e->Side == EdgeSide::Left ? rec->LeftEdge : rec->RightEdge) = e;
}

OutputPoint* Clipper::AddOutPt(Edge* e, const IntPoint& pt)
{
    if (e->OutIndex < 0) {
        OutputPolygon* rec = CreateOutRec();
        OutputPoint* p = NewPoint();
        rec->RingStart = p;
        p->Index = rec->Index;
        p->Pt = pt;
        p->Next = p;
        p->Prev = p;
        rec->Lowest = p;
        rec->LowestCount = 1;
        SetHoleState(e, rec);
        e->OutIndex = rec->Index;
        return p;
    }
    OutputPolygon* rec = m_PolyOuts[e->OutIndex];
    OutputPoint* op = rec->RingStart;
    const bool toFront = e->Side == EdgeSide::Left;
    if (toFront && pt == op->Pt) return op;
    if (!toFront && pt == op->Prev->Pt) return op->Prev;
    OutputPoint* p = NewPoint();
    p->Index = rec->Index;
    p->Pt = pt;
    p->Next = op;
    p->Prev = op->Prev;
    p->Prev->Next = p;
    op->Prev = p;
    if (toFront) rec->RingStart = p;
    if (rec->Lowest) {
        if (Lower(pt, rec->Lowest->Pt)) {
            rec->Lowest = p;
            rec->LowestCount = 1;
        } else if (pt == rec->Lowest->Pt) {
            ++rec->LowestCount;
        }
    }
    return p;
}

OutputPoint* Clipper::GetLastOutPt(Edge* e)
{
    OutputPolygon* rec = m_PolyOuts[e->OutIndex];
    return e->Side == EdgeSide::Left ? rec->RingStart : rec->RingStart->Prev;
}

OutputPoint* Clipper::AddLocalMinPoly(Edge* e1, Edge* e2, const IntPoint& pt)
{
    OutputPoint* result;
    Edge* e;
    Edge* prevE;
    if (IsHorizontal(*e2) || e1->Dx > e2->Dx) {
        result = AddOutPt(e1, pt);
        e2->OutIndex = e1->OutIndex;
        e1->Side = EdgeSide::Left;
        e2->Side = EdgeSide::Right;
        e = e1;
        prevE = e->PrevInAEL == e2 ? e2->PrevInAEL : e->PrevInAEL;
    } else {
        result = AddOutPt(e2, pt);
        e1->OutIndex = e2->OutIndex;
        e1->Side = EdgeSide::Right;
        e2->Side = EdgeSide::Left;
        e = e2;
        prevE = e->PrevInAEL == e1 ? e1->PrevInAEL : e->PrevInAEL;
    }
    if (prevE && prevE->OutIndex >= 0 && prevE->Top.Y < pt.Y && e->Top.Y < pt.Y) {
        const cInt xPrev = TopX(*prevE, pt.Y);
        const cInt xE = TopX(*e, pt.Y);
        if (xPrev == xE
            && SlopesEqual(IntPoint(xPrev, pt.Y), prevE->Top, IntPoint(xE, pt.Y), e->Top, m_UseFullRange)) {
            OutputPoint* op = AddOutPt(prevE, pt);
            AddJoin(result, op, e->Top);
        }
    }
    NoteRingEdge(e1);
    NoteRingEdge(e2);
    return result;
}

void Clipper::AddLocalMaxPoly(Edge* e1, Edge* e2, const IntPoint& pt)
{
    AddOutPt(e1, pt);
    if (e1->OutIndex == e2->OutIndex) {
        CloseNest(m_PolyOuts[e1->OutIndex]);
        e1->OutIndex = Unassigned;
        e2->OutIndex = Unassigned;
    } else if (e1->OutIndex < e2->OutIndex) {
        AppendPolygon(e1, e2);
    } else {
        AppendPolygon(e2, e1);
    }
}

void Clipper::AppendPolygon(Edge* e1, Edge* e2)
{
    OutputPolygon* a = m_PolyOuts[e1->OutIndex];
    OutputPolygon* b = m_PolyOuts[e2->OutIndex];
    Edge* bRest = RingPartner(e2);
    if (m_NestsTrusted) MergeNests(e1, e2, a, b, RingPartner(e1), bRest);
    OutputPolygon* holeStateRec;
    if (OnFirstLeftChain(a, b))
        holeStateRec = b;
    else if (OnFirstLeftChain(b, a))
        holeStateRec = a;
    else
        holeStateRec = GetLowermostRec(a, b, true);

    OutputPoint* p1Left = a->RingStart;
    OutputPoint* p1Right = p1Left->Prev;
    OutputPoint* p2Left = b->RingStart;
    OutputPoint* p2Right = p2Left->Prev;

    if (e1->Side == EdgeSide::Left) {
        if (e2->Side == EdgeSide::Left) {
            ReverseRing(p2Left);
            p2Left->Next = p1Left;
            p1Left->Prev = p2Left;
            p1Right->Next = p2Right;
            p2Right->Prev = p1Right;
            a->RingStart = p2Right;
        } else {
            p2Right->Next = p1Left;
            p1Left->Prev = p2Right;
            p2Left->Prev = p1Right;
            p1Right->Next = p2Left;
            a->RingStart = p2Left;
        }
    } else {
        if (e2->Side == EdgeSide::Right) {
            ReverseRing(p2Left);
            p1Right->Next = p2Right;
            p2Right->Prev = p1Right;
            p2Left->Next = p1Left;
            p1Left->Prev = p2Left;
        } else {
            p1Right->Next = p2Left;
            p2Left->Prev = p1Right;
            p1Left->Prev = p2Right;
            p2Right->Next = p1Left;
        }
    }

    a->BottomPoint = nullptr;
    if (a->Lowest && b->Lowest) {
        if (Lower(b->Lowest->Pt, a->Lowest->Pt)) {
            a->Lowest = b->Lowest;
            a->LowestCount = b->LowestCount;
        } else if (b->Lowest->Pt == a->Lowest->Pt) {
            a->LowestCount += b->LowestCount;
        }
    } else {
        a->Lowest = nullptr;
    }
    b->Lowest = nullptr;
    if (holeStateRec == b) {
        if (b->FirstLeft != a) a->FirstLeft = b->FirstLeft;
        a->IsHole = b->IsHole;
    }
    b->RingStart = nullptr;
    b->BottomPoint = nullptr;
    b->FirstLeft = a;

    const int okIdx = e1->OutIndex;
    const int obsoleteIdx = e2->OutIndex;
    e1->OutIndex = Unassigned;
    e2->OutIndex = Unassigned;
    if (!bRest)
        for (Edge* e = m_ActiveEdges; e && !bRest; e = e->NextInAEL)
            if (e->OutIndex == obsoleteIdx) bRest = e;
    if (bRest) {
        bRest->OutIndex = okIdx;
        bRest->Side = e1->Side;
        NoteRingEdge(bRest);
    }
    b->Index = a->Index;
}

void Clipper::AddJoin(OutputPoint* p1, OutputPoint* p2, const IntPoint& off)
{
    m_Joins.push_back(EdgeJoin { p1, p2, off });
}

void Clipper::AddGhostJoin(OutputPoint* p, const IntPoint& off)
{
    m_GhostJoins.push_back(EdgeJoin { p, nullptr, off });
}

void Clipper::FixOrientations()
{
    for (OutputPolygon* rec : m_PolyOuts) {
        if (!rec->RingStart) continue;
        if ((rec->IsHole ^ m_ReverseSolution) == (RingArea(rec->RingStart) > 0)) ReverseRing(rec->RingStart);
    }
}

void Clipper::JoinCommonEdges()
{
    for (std::size_t i = 0; i < m_Joins.size(); ++i) {
        EdgeJoin& join = m_Joins[i];
        OutputPolygon* a = GetOutRec(join.Point1->Index);
        OutputPolygon* b = GetOutRec(join.Point2->Index);
        if (!a->RingStart || !b->RingStart) continue;

        OutputPolygon* holeStateRec;
        if (a == b)
            holeStateRec = a;
        else if (OnFirstLeftChain(a, b))
            holeStateRec = b;
        else if (OnFirstLeftChain(b, a))
            holeStateRec = a;
        else
            holeStateRec = GetLowermostRec(a, b, false);

        if (!JoinPoints(join, a, b)) continue;

        if (a == b) {
            // the join cut one ring in two
            a->RingStart = join.Point1;
            a->BottomPoint = nullptr;
            OutputPolygon* c = CreateOutRec();
            c->RingStart = join.Point2;
            UpdateOutPtIdxs(*c);
            if (RingContainsRing(c->RingStart, a->RingStart)) {
                c->IsHole = !a->IsHole;
                c->FirstLeft = a;
                if ((c->IsHole ^ m_ReverseSolution) == (RingArea(c->RingStart) > 0))
                    ReverseRing(c->RingStart);
            } else if (RingContainsRing(a->RingStart, c->RingStart)) {
                c->IsHole = a->IsHole;
                a->IsHole = !c->IsHole;
                c->FirstLeft = a->FirstLeft;
                a->FirstLeft = c;
                if ((a->IsHole ^ m_ReverseSolution) == (RingArea(a->RingStart) > 0))
                    ReverseRing(a->RingStart);
            } else {
                c->IsHole = a->IsHole;
                c->FirstLeft = a->FirstLeft;
            }
        } else {
            b->RingStart = nullptr;
            b->BottomPoint = nullptr;
            b->Index = a->Index;
            a->IsHole = holeStateRec->IsHole;
            if (holeStateRec == b) a->FirstLeft = b->FirstLeft;
            b->FirstLeft = a;
        }
    }
}

bool Clipper::JoinPoints(EdgeJoin& j, OutputPolygon* a, OutputPolygon* b)
{
    OutputPoint* op1 = j.Point1;
    OutputPoint* op1b;
    OutputPoint* op2 = j.Point2;
    OutputPoint* op2b;
    const bool isHorizontal = j.Point1->Pt.Y == j.OffPoint.Y;

    auto linkCrosswise = [&](bool reverse) {
        if (reverse) {
            op1b = DupOutPt(op1, false);
            op2b = DupOutPt(op2, true);
            op1->Prev = op2;
            op2->Next = op1;
            op1b->Next = op2b;
            op2b->Prev = op1b;
        } else {
            op1b = DupOutPt(op1, true);
            op2b = DupOutPt(op2, false);
            op1->Next = op2;
            op2->Prev = op1;
            op1b->Prev = op2b;
            op2b->Next = op1b;
        }
        j.Point1 = op1;
        j.Point2 = op1b;
        return true;
    };

    if (isHorizontal && j.OffPoint == j.Point1->Pt && j.OffPoint == j.Point2->Pt) {
        // edges that only touch (strictly simple output)
        if (a != b) return false;
        op1b = j.Point1->Next;
        while (op1b != op1 && op1b->Pt == j.OffPoint)
            op1b = op1b->Next;
        const bool reverse1 = op1b->Pt.Y > j.OffPoint.Y;
        op2b = j.Point2->Next;
        while (op2b != op2 && op2b->Pt == j.OffPoint)
            op2b = op2b->Next;
        const bool reverse2 = op2b->Pt.Y > j.OffPoint.Y;
        if (reverse1 == reverse2) return false;
        return linkCrosswise(reverse1);
    }
    if (isHorizontal) {
        // the join points may lie anywhere along the collinear horizontals
        op1b = op1;
        while (op1->Prev->Pt.Y == op1->Pt.Y && op1->Prev != op1b && op1->Prev != op2)
            op1 = op1->Prev;
        while (op1b->Next->Pt.Y == op1b->Pt.Y && op1b->Next != op1 && op1b->Next != op2)
            op1b = op1b->Next;
        if (op1b->Next == op1 || op1b->Next == op2) return false; // flat
        op2b = op2;
        while (op2->Prev->Pt.Y == op2->Pt.Y && op2->Prev != op2b && op2->Prev != op1b)
            op2 = op2->Prev;
        while (op2b->Next->Pt.Y == op2b->Pt.Y && op2b->Next != op2 && op2b->Next != op1)
            op2b = op2b->Next;
        if (op2b->Next == op2 || op2b->Next == op1) return false; // flat

        cInt left, right;
        if (!GetOverlap(op1->Pt.X, op1b->Pt.X, op2->Pt.X, op2b->Pt.X, left, right)) return false;

        IntPoint pt;
        bool discardLeft;
        if (op1->Pt.X >= left && op1->Pt.X <= right) {
            pt = op1->Pt;
            discardLeft = op1->Pt.X > op1b->Pt.X;
        } else if (op2->Pt.X >= left && op2->Pt.X <= right) {
            pt = op2->Pt;
            discardLeft = op2->Pt.X > op2b->Pt.X;
        } else if (op1b->Pt.X >= left && op1b->Pt.X <= right) {
            pt = op1b->Pt;
            discardLeft = op1b->Pt.X > op1->Pt.X;
        } else {
            pt = op2b->Pt;
            discardLeft = op2b->Pt.X > op2->Pt.X;
        }
        j.Point1 = op1;
        j.Point2 = op2;
        return JoinHorz(op1, op1b, op2, op2b, pt, discardLeft);
    }

    // op1 and op2 share a position at the bottom of the common edge; OffPoint lies above
    op1b = op1->Next;
    while (op1b->Pt == op1->Pt && op1b != op1)
        op1b = op1b->Next;
    const bool reverse1
        = op1b->Pt.Y > op1->Pt.Y || !SlopesEqual(op1->Pt, op1b->Pt, j.OffPoint, m_UseFullRange);
    if (reverse1) {
        op1b = op1->Prev;
        while (op1b->Pt == op1->Pt && op1b != op1)
            op1b = op1b->Prev;
        if (op1b->Pt.Y > op1->Pt.Y || !SlopesEqual(op1->Pt, op1b->Pt, j.OffPoint, m_UseFullRange))
            return false;
    }
    op2b = op2->Next;
    while (op2b->Pt == op2->Pt && op2b != op2)
        op2b = op2b->Next;
    const bool reverse2
        = op2b->Pt.Y > op2->Pt.Y || !SlopesEqual(op2->Pt, op2b->Pt, j.OffPoint, m_UseFullRange);
    if (reverse2) {
        op2b = op2->Prev;
        while (op2b->Pt == op2->Pt && op2b != op2)
            op2b = op2b->Prev;
        if (op2b->Pt.Y > op2->Pt.Y || !SlopesEqual(op2->Pt, op2b->Pt, j.OffPoint, m_UseFullRange))
            return false;
    }
    if (op1b == op1 || op2b == op2 || op1b == op2b || (a == b && reverse1 == reverse2)) return false;
    return linkCrosswise(reverse1);
}

bool Clipper::JoinHorz(OutputPoint* op1, OutputPoint* op1b, OutputPoint* op2, OutputPoint* op2b,
    const IntPoint& pt, bool discardLeft)
{
    const bool dir1LeftToRight = !(op1->Pt.X > op1b->Pt.X);
    const bool dir2LeftToRight = !(op2->Pt.X > op2b->Pt.X);
    if (dir1LeftToRight == dir2LeftToRight) return false;

    // Put the copy on the discarded side of pt, so that the spike the join leaves is the
    // part that cleaning removes.
    auto prepare = [&](OutputPoint*& p, OutputPoint*& pb, bool leftToRight) {
        if (leftToRight) {
            while (p->Next->Pt.X <= pt.X && p->Next->Pt.X >= p->Pt.X && p->Next->Pt.Y == pt.Y)
                p = p->Next;
            if (discardLeft && p->Pt.X != pt.X) p = p->Next;
            pb = DupOutPt(p, !discardLeft);
            if (pb->Pt != pt) {
                p = pb;
                p->Pt = pt;
                pb = DupOutPt(p, !discardLeft);
            }
        } else {
            while (p->Next->Pt.X >= pt.X && p->Next->Pt.X <= p->Pt.X && p->Next->Pt.Y == pt.Y)
                p = p->Next;
            if (!discardLeft && p->Pt.X != pt.X) p = p->Next;
            pb = DupOutPt(p, discardLeft);
            if (pb->Pt != pt) {
                p = pb;
                p->Pt = pt;
                pb = DupOutPt(p, discardLeft);
            }
        }
    };
    prepare(op1, op1b, dir1LeftToRight);
    prepare(op2, op2b, dir2LeftToRight);

    if (dir1LeftToRight == discardLeft) {
        op1->Prev = op2;
        op2->Next = op1;
        op1b->Next = op2b;
        op2b->Prev = op1b;
    } else {
        op1->Next = op2;
        op2->Prev = op1;
        op1b->Prev = op2b;
        op2b->Next = op1b;
    }
    return true;
}

void Clipper::FixupOutPolygon(OutputPolygon& rec)
{
    OutputPoint* lastOK = nullptr;
    rec.BottomPoint = nullptr;
    OutputPoint* pp = rec.RingStart;
    const bool preserveCol = m_PreserveCollinear || m_StrictlySimple;
    for (;;) {
        if (pp->Prev == pp || pp->Prev == pp->Next) {
            rec.RingStart = nullptr; // the points go back to the arena with the execution
            return;
        }
        if (pp->Pt == pp->Next->Pt || pp->Pt == pp->Prev->Pt
            || (SlopesEqual(pp->Prev->Pt, pp->Pt, pp->Next->Pt, m_UseFullRange)
                && (!preserveCol || !Pt2IsBetweenPt1AndPt3(pp->Prev->Pt, pp->Pt, pp->Next->Pt)))) {
            lastOK = nullptr;
            pp->Prev->Next = pp->Next;
            pp->Next->Prev = pp->Prev;
            pp = pp->Prev;
        } else if (pp == lastOK) {
            break;
        } else {
            if (!lastOK) lastOK = pp;
            pp = pp->Next;
        }
    }
    rec.RingStart = pp;
}

void Clipper::DoSimplePolygons()
{
    std::size_t i = 0;
    while (i < m_PolyOuts.size()) {
        OutputPolygon* rec = m_PolyOuts[i++];
        OutputPoint* op = rec->RingStart;
        if (!op) continue;
        do {
            OutputPoint* op2 = op->Next;
            while (op2 != rec->RingStart) {
                if (op->Pt == op2->Pt && op2->Next != op && op2->Prev != op) {
                    OutputPoint* op3 = op->Prev;
                    OutputPoint* op4 = op2->Prev;
                    op->Prev = op4;
                    op4->Next = op;
                    op2->Prev = op3;
                    op3->Next = op2;

                    rec->RingStart = op;
                    OutputPolygon* c = CreateOutRec();
                    c->RingStart = op2;
                    UpdateOutPtIdxs(*c);
                    if (RingContainsRing(c->RingStart, rec->RingStart)) {
                        c->IsHole = !rec->IsHole;
                        c->FirstLeft = rec;
                    } else if (RingContainsRing(rec->RingStart, c->RingStart)) {
                        c->IsHole = rec->IsHole;
                        rec->IsHole = !c->IsHole;
                        c->FirstLeft = rec->FirstLeft;
                        rec->FirstLeft = c;
                    } else {
                        c->IsHole = rec->IsHole;
                        c->FirstLeft = rec->FirstLeft;
                    }
                    op2 = op;
                }
                op2 = op2->Next;
            }
            op = op->Next;
        } while (op != rec->RingStart);
    }
}

void Clipper::BuildResult(Paths& solution) const
{
    solution.reserve(m_PolyOuts.size());
    for (const OutputPolygon* rec : m_PolyOuts) {
        if (!rec->RingStart) continue;
        // One walk: large rings are scattered over the point blocks, and walking
        // them costs far more than growing the path.
        const OutputPoint* start = rec->RingStart->Prev;
        if (start->Prev == start) continue; // a single point
        Path pg;
        const OutputPoint* p = start;
        do {
            pg.push_back(p->Pt);
            p = p->Prev;
        } while (p != start);
        solution.push_back(std::move(pg));
    }
}

} // namespace qm
} // namespace ClipperLib
