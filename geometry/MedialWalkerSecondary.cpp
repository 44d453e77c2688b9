/*
 * Walks the medial axis out from one step, cuts what it meets at two radius levels into a tree of
 * pieces, and appends one there-and-back path over that tree to an island that already has points.
 * The step walk builds the records, a pass from the leaves upward measures reach, and a recursive
 * pass trims, emits and retraces them. One vector owns the records and raw pointers link them, so
 * the links hold until the function returns.
 */
#include "geometry/MedialWalker.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

using namespace medialmath;

namespace {

// One piece of one step in the tree of an excursion.
struct STEPRECORD
{
    int edge = -1;
    int from = -1;
    int to = -1;
    double length = 0.0;
    double reach = 0.0; // longest path from the first point down to a leaf
    QList<DPoint2> points;
    STEPRECORD* parent = nullptr;
    STEPRECORD* firstChild = nullptr;
    STEPRECORD* nextSibling = nullptr;
    STEPRECORD* lastChild = nullptr;
};

// Works in single precision. The record lengths and the later trimming both use it, so what
// trimming subtracts matches what was summed.
double segLength(const DPoint2& a, const DPoint2& b)
{
    const float dx = float(b.x - a.x), dy = float(b.y - a.y);
    return double(std::sqrt(dx * dx + dy * dy));
}

} // namespace

void MedialWalker::SecondaryWalk(int s0, double tol, double a, double e, double f, ISLAND& island)
{
    if (!axis || island.points.isEmpty() || walkedEdges.contains(axis->steps.at(s0).edge)) return;
    std::vector<std::unique_ptr<STEPRECORD>> records;
    QHash<int, STEPRECORD*> endedAt;
    QSet<int> startedFrom;
    // Kept apart from walkedEdges until the end, because the walk consults walkedEdges when it
    // picks the next step and must not meet its own edges there.
    QSet<int> marked;
    const int stop = axis->steps.at(s0).twin;
    DPoint2 p = island.points.last();

    // Adds the part t0 to t1 of step n as a record ending at q, under the record that ended at the
    // vertex where this step starts. A step leading to a vertex that some record started from is a
    // return: only p moves to q, and the false result keeps the walk from turning round again.
    auto addStepRecord = [&](int n, double t0, double t1, const DPoint2& q) {
        const MedialStep& st = axis->steps.at(n);
        if (startedFrom.contains(st.to)) {
            // Back up a branch that is already in the tree.
            p = q;
            return false;
        }
        auto rec = std::make_unique<STEPRECORD>();
        rec->edge = st.edge;
        rec->from = st.from;
        rec->to = st.to;
        ISLAND piece;
        piece.points.append(p);
        AppendSpan(n, t0, t1, tol, piece, false);
        piece.points.append(q);
        rec->points = std::move(piece.points);
        for (qsizetype i = 1; i < rec->points.size(); ++i)
            rec->length += segLength(rec->points.at(i - 1), rec->points.at(i));
        if (STEPRECORD* parent = endedAt.value(st.from, nullptr)) {
            rec->parent = parent;
            if (parent->lastChild)
                parent->lastChild->nextSibling = rec.get();
            else
                parent->firstChild = rec.get();
            parent->lastChild = rec.get();
        }
        endedAt.insert(st.to, rec.get());
        startedFrom.insert(st.from);
        records.push_back(std::move(rec));
        p = q;
        return true;
    };

    const int ns = axis->steps.size();
    int n = s0;
    int moves = 0;
    // Ends on the twin of the first step, on a step without a successor, or after about twice ns
    // moves, which bounds the walk if the links never lead back.
    while (n >= 0) {
        LevelCrossing ca[4], ce[4];
        const int na = LevelCrossings(n, a, ca);
        const int ne = LevelCrossings(n, e, ce);
        const MedialStep& st = axis->steps.at(n);
        const bool branching = axis->vertices.at(st.from).edges.size() > 2;
        const DPoint2 tpos = axis->vertices.at(st.to).pos;
        bool turn = false;
        if (na > 0) {
            if (ne > 0) {
                const double lo = std::min(ca[0].t, ce[0].t), hi = std::max(ca[0].t, ce[0].t);
                // With both levels on one step the record covers the stretch between them and ends
                // at the farther crossing: crossings at 0.7 and 0.2 give the span 0.2 to 0.7.
                turn = addStepRecord(n, lo, hi, ca[0].t <= ce[0].t ? ce[0].point : ca[0].point);
            } else if (!ca[0].rising) {
                addStepRecord(n, ca[0].t, 1.0, tpos);
            } else if (addStepRecord(n, 0.0, ca[0].t, ca[0].point)) {
                if (branching) marked.insert(st.edge);
                turn = true;
            }
        } else if (ne > 0) {
            if (ce[0].rising) {
                addStepRecord(n, ce[0].t, 1.0, tpos);
            } else if (addStepRecord(n, 0.0, ce[0].t, ce[0].point)) {
                turn = true;
                if (branching) marked.insert(st.edge);
            }
        } else {
            addStepRecord(n, 0.0, 1.0, tpos);
            marked.insert(st.edge);
        }
        if (n == stop || ++moves > 2 * ns) break;
        if (turn) {
            n = st.twin;
        } else {
            const int m = st.next;
            if (m < 0) break;
            // For an edge walked earlier the twin is taken, the same edge run the other way, so
            // the walk does not go out along it again.
            n = walkedEdges.contains(axis->steps.at(m).edge) ? axis->steps.at(m).twin : m;
        }
    }
    if (records.empty()) return;

    // Each leaf pushes its length up to the root and a parent keeps the greatest sum: a length of
    // 5 above leaves of 3 and 8 gives a reach of 13.
    for (const auto& rec : records) {
        if (rec->firstChild) continue;
        rec->reach = rec->length;
        for (STEPRECORD* c = rec.get(); c->parent; c = c->parent)
            c->parent->reach = std::max(c->parent->reach, c->reach + c->parent->length);
    }

    const double cut = f * 0.99;
    std::function<void(STEPRECORD*)> emitRecord = [&](STEPRECORD* r) {
        const bool skip = r->reach < cut;
        if (skip) {
            // The path leaves this edge out, so it must not count as walked.
            marked.remove(r->edge);
        } else {
            // Stops the path short of the farthest leaf by cut. With reach and length 10 and cut
            // 4, a single segment gets u = 0.6 and ends at 6. Children of a trimmed piece have a
            // reach below cut, so they are skipped and the retrace starts from the new end.
            if (cut > r->reach - r->length) {
                double remaining = r->reach;
                for (qsizetype i = 1; i < r->points.size(); ++i) {
                    const double g = segLength(r->points.at(i - 1), r->points.at(i));
                    // remaining never drops below cut, so a segment that passes this test has g
                    // above zero and can be divided by.
                    if (cut > remaining - g) {
                        const double u = (remaining - cut) / g;
                        if (u != 0.0) {
                            const DPoint2 a0 = r->points.at(i - 1);
                            r->points[i] = add(a0, mul(sub(r->points.at(i), a0), u));
                            r->points.resize(i + 1);
                        } else {
                            r->points.resize(i);
                        }
                        break;
                    }
                    remaining -= g;
                }
            }
            island.points.append(r->points);
        }
        if (r->firstChild) emitRecord(r->firstChild);
        // Retracing brings the path back to the start of this piece, from which its siblings go
        // on.
        if (!skip)
            for (qsizetype i = r->points.size() - 2; i >= 0; --i)
                island.points.append(r->points.at(i));
        if (r->nextSibling) emitRecord(r->nextSibling);
    };
    emitRecord(records.front().get());
    walkedEdges.unite(marked);
}
