/*
 * Keeps outline segments in a height-balanced tree and finds the smallest gap from other segments
 * to them along the direction of travel. Insert links a node into both the tree and the prev/next
 * thread and returns the root, which the caller must store. MinGap asks GapTo for each query
 * segment; GapTo gets a start from FirstCandidate, then follows next and measures the nodes that
 * OverlapsAcross accepts. Nodes and queries must share one direction, because it decides which
 * coordinate counts as across.
 */
#include "geometry/DockSegment.h"

#include "core/LineIntersections.h"

#include <algorithm>
#include <utility>

namespace {

constexpr float NoGap = 3.4028235e38f;

bool ValidDirection(int32_t d)
{
    return d >= 0 && d <= 3;
}

} // namespace

DockSegment::DockSegment(const Point2& a, const Point2& b, int32_t dir, bool incl)
    : p0(a)
    , p1(b)
    , inclusive(incl)
    , direction(dir)
{
    // Orders the ends across the travel, so p0 is the lower and p1 the upper one. Key and
    // OverlapsAcross rely on this; along the travel the ends stay unordered.
    if (AcrossX() ? p0.x > p1.x : p0.y > p1.y) std::swap(p0, p1);
}

int DockSegment::Height(const DockSegment* node)
{
    return node ? node->height : 0;
}

void DockSegment::UpdateHeight(DockSegment* node)
{
    node->height = 1 + std::max(Height(node->left), Height(node->right));
}

int DockSegment::Balance(const DockSegment* node)
{
    return Height(node->left) - Height(node->right);
}

DockSegment* DockSegment::RotateLeft(DockSegment* node)
{
    // Needs a right child. The node that sinks gets its height first, because the new top's height
    // is computed from it. The thread stays valid, since a rotation keeps the in-order sequence.
    DockSegment* r = node->right;
    node->right = r->left;
    r->left = node;
    UpdateHeight(node);
    UpdateHeight(r);
    return r;
}

DockSegment* DockSegment::RotateRight(DockSegment* node)
{
    DockSegment* l = node->left;
    node->left = l->right;
    l->right = node;
    UpdateHeight(node);
    UpdateHeight(l);
    return l;
}

DockSegment* DockSegment::Insert(DockSegment* node, DockSegment* n)
{
    if (!node) return n;
    // Equal keys go left, so a duplicate lands before the node already there.
    const bool goRight = ValidDirection(node->direction) && n->Key() > node->Key();
    if (goRight) {
        if (!node->right) {
            node->right = n;
            n->prev = node;
            // Without a right subtree, the in-order successor of node is node->next, so n is
            // spliced in between them. No rebalancing is needed here: the left side is at most one
            // level high.
            n->next = node->next;
            if (node->next) node->next->prev = n;
            node->next = n;
            UpdateHeight(node);
            return node;
        }
        node->right = Insert(node->right, n);
        UpdateHeight(node);
        if (Balance(node) < -1) {
            // Keys 1, 2, 3 take the single rotation and put 2 on top. For 1, 3, 2 the new key lies
            // left of the right child, so that child is turned first.
            if (n->Key() > node->right->Key()) return RotateLeft(node);
            node->right = RotateRight(node->right);
            return RotateLeft(node);
        }
        return node;
    }
    if (!node->left) {
        node->left = n;
        n->next = node;
        n->prev = node->prev;
        if (node->prev) node->prev->next = n;
        node->prev = n;
        UpdateHeight(node);
        return node;
    }
    node->left = Insert(node->left, n);
    UpdateHeight(node);
    if (Balance(node) > 1) {
        if (n->Key() > node->left->Key()) {
            node->left = RotateLeft(node->left);
            return RotateRight(node);
        }
        return RotateRight(node);
    }
    return node;
}

bool DockSegment::OverlapsAcross(const DockSegment* node, const DockSegment& q)
{
    if (!ValidDirection(node->direction)) return false;
    const bool ax = node->AcrossX();
    const float qLo = ax ? q.p0.x : q.p0.y;
    const float qHi = ax ? q.p1.x : q.p1.y;
    const float nLo = ax ? node->p0.x : node->p0.y;
    const float nHi = ax ? node->p1.x : node->p1.y;
    if (qLo < nHi && qHi > nLo) return true;
    // Ranges that only touch count for inclusive nodes alone: 0..10 against 10..20 passes here but
    // fails the strict test above.
    if (node->inclusive && qLo <= nHi) return qHi >= nLo;
    return false;
}

DockSegment* DockSegment::FirstCandidate(DockSegment* node, const DockSegment& q)
{
    while (node) {
        const float qLo = node->AcrossX() ? q.p0.x : q.p0.y;
        // Keys to the left are no greater than this one, so once the query starts above it, every
        // segment there ends too low to overlap.
        if (!(qLo > node->Key())) {
            if (DockSegment* found = FirstCandidate(node->left, q)) return found;
        }
        if (OverlapsAcross(node, q)) return node;
        node = node->right;
    }
    return nullptr;
}

bool DockSegment::GapTo(DockSegment* root, const DockSegment& s, float& gap)
{
    gap = NoGap;
    if (!root) return false;
    bool any = false;
    const int32_t dir = root->direction;
    for (DockSegment* p = FirstCandidate(root, s); p; p = p->next) {
        // The walk runs to the end of the thread: keys order the upper ends only, so a later node
        // may still start low enough to overlap.
        if (!OverlapsAcross(p, s)) continue;
        const float sLo = dir < 2 ? std::min(s.p0.x, s.p1.x) : std::min(s.p0.y, s.p1.y);
        const float sHi = dir < 2 ? std::max(s.p0.x, s.p1.x) : std::max(s.p0.y, s.p1.y);
        const float pLo = dir < 2 ? std::min(p->p0.x, p->p1.x) : std::min(p->p0.y, p->p1.y);
        const float pHi = dir < 2 ? std::max(p->p0.x, p->p1.x) : std::max(p->p0.y, p->p1.y);
        // Obstacles beyond the segment, against the travel, can never be met.
        if ((dir == TowardMinusX || dir == TowardMinusY) && pLo > sHi) continue;
        if ((dir == TowardPlusX || dir == TowardPlusY) && pHi < sLo) continue;
        float g = NoGap;
        bool measured = false;
        switch (dir) {
        case TowardMinusX:
            measured = SegmentGapAlongX(s.p0, s.p1, p->p0, p->p1, g);
            break;
        case TowardPlusX:
            measured = SegmentGapAlongX(p->p0, p->p1, s.p0, s.p1, g);
            break;
        case TowardMinusY:
            measured = SegmentGapAlongY(s.p0, s.p1, p->p0, p->p1, g);
            break;
        case TowardPlusY:
            measured = SegmentGapAlongY(p->p0, p->p1, s.p0, s.p1, g);
            break;
        default:
            break;
        }
        if (measured && g >= 0.0f && g < gap) {
            gap = g;
            any = true;
        } else if (measured && g >= 0.0f) {
            any = true;
        }
    }
    return any;
}

// Takes the query segments by value, so they are destroyed on return and must not be nodes of the
// tree. The gap stays at NoGap when the result is false.
bool DockSegment::MinGap(DockSegment* root, std::vector<std::unique_ptr<DockSegment>> segments, float& gap)
{
    gap = NoGap;
    bool any = false;
    for (const auto& s : segments) {
        float g = NoGap;
        if (GapTo(root, *s, g)) {
            any = true;
            gap = std::min(gap, g);
        }
    }
    return any;
}

void DockSegment::Translate(DockSegment& s, const Point2& offset)
{
    s.p0 += offset;
    s.p1 += offset;
}

void DockSegment::DeleteTree(DockSegment* node, bool deleteSelf)
{
    if (!node) return;
    DeleteTree(node->left, true);
    DeleteTree(node->right, true);
    node->left = node->right = nullptr;
    if (deleteSelf) delete node;
}
