/*
 * Settles which spans on rows and walls survive, and links the survivors. CheckTabSpanConflicts
 * and FilterWallSpans mark the spans to go, taking the one with the most overlaps per round, and
 * then remove them. ChainWallSpans links wall spans into closed cycles through next and can have
 * RotateTrochoidRow shift a row's start. Since next serves as both link and deletion mark, and
 * removal shifts the list, filtering has to come before chaining.
 */
#include "cnc/trochoid/TrochoidSpans.h"

#include "cnc/trochoid/TrochoidProfile.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// next holds the index of the following span when it is 0 or more; these two negative values mean
// marked for removal and not linked.
constexpr int32_t Deleted = -2;
constexpr int32_t Unlinked = -1;

// Only Q's ends are tested against P.
bool Overlaps(const PathSpan& p, const PathSpan& q)
{
    return p.Contains(q.Start()) || p.Contains(q.End());
}

void AddOnce(QStringList& warnings, const QString& text)
{
    if (!warnings.contains(text)) warnings.append(text);
}

void RemoveMarked(QList<PathSpan>& spans)
{
    spans.removeIf([](const PathSpan& s) { return s.next == Deleted; });
}

} // namespace

void CheckTabSpanConflicts(QStringList& warnings, const QList<int>* corners, int row)
{
    TrochoidState& T = Trochoid();
    QList<PathSpan>& tabs = T.tabSpans;
    if (tabs.isEmpty() || (corners && corners->isEmpty())) return;
    for (PathSpan& t : tabs) {
        // For tab spans corner is borrowed as a score: 1 for covering a corner, plus 2 for each
        // overlap. The overlap count thus outweighs the corner: two overlaps score 4, one overlap
        // and a corner 3.
        t.corner = 0;
        t.next = Unlinked;
    }
    for (PathSpan& t : tabs) {
        if (corners) {
            if (t.row != row) continue;
            for (int c : *corners)
                if (t.Contains(float(c))) {
                    t.corner = 1;
                    break;
                }
        } else {
            for (const PathSpan& w : std::as_const(T.cornerSpans))
                if (w.row == t.row && w.next != Unlinked && t.Contains(float(w.corner))) {
                    t.corner = 1;
                    break;
                }
        }
    }
    const qsizetype before = tabs.size();
    for (bool overlapped = true; overlapped;) {
        overlapped = false;
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            if (tabs[i].next == Deleted) continue;
            for (qsizetype j = i + 1; j < tabs.size(); ++j) {
                if (tabs[j].next == Deleted || tabs[j].row != tabs[i].row) continue;
                if (!Overlaps(tabs[i], tabs[j])) continue;
                tabs[i].corner += 2;
                tabs[j].corner += 2;
                overlapped = true;
            }
        }
        if (!overlapped) break;
        // One tab goes per round, because its loss may settle the other overlaps. If B overlaps
        // both A and C, B scores 4 against 2 and 2, and A and C stay.
        qsizetype worst = -1;
        for (qsizetype i = 0; i < tabs.size(); ++i)
            if (tabs[i].next != Deleted && (worst < 0 || tabs[i].corner > tabs[worst].corner)) worst = i;
        if (worst >= 0) tabs[worst].next = Deleted;
        for (PathSpan& t : tabs)
            t.corner %= 2;
    }
    // Half the length of a tab span, so walking this far from its start gives back the tab's
    // centre: a tab of 6 with radii 3 and 2 gives 8. This has to run before the marked spans are
    // removed.
    const float half = 0.5f * T.tabLength + T.toolRadius + T.loopRadius;
    for (const PathSpan& t : std::as_const(tabs))
        if (t.next == Deleted && t.row >= 0 && t.row < T.rows.size() && T.rows[t.row].path)
            T.droppedTabs.append(WalkRow(T.rows[t.row], t.startSegment, t.startFraction, half, true).point);
    RemoveMarked(tabs);
    bool cornerConflict = false;
    for (PathSpan& t : tabs) {
        cornerConflict = cornerConflict || t.corner != 0;
        t.corner = 0;
        t.next = Unlinked;
    }
    if (tabs.size() < before)
        AddOnce(warnings,
            QCoreApplication::translate("CutBuilder", "Deleted %1 overlapped tab.")
                .arg(before - tabs.size()));
    if (cornerConflict && T.tabType == 2)
        AddOnce(warnings,
            QCoreApplication::translate("CutBuilder",
                "Due to shape offsetting, some ramp tabs will not work at their current location and will be "
                "changed to Partial Retract tabs."));
}

void FilterWallSpans(QList<PathSpan>& spans, int first, PathShape& wall)
{
    if (first >= spans.size() || first < 0) return;
    const bool closed = wall.IsClosed();
    const int n = int(wall.prims().size());
    const qsizetype count = spans.size();
    const auto onVertex = [](double v) { return v - std::floor(v) < 1e-6; };
    for (qsizetype i = first; i < count; ++i) {
        PathSpan& p = spans[i];
        const int a = p.startSegment, b = p.endSegment;
        const float s = p.Start(), e = p.End();
        bool drop = a == b;
        drop = drop || (closed && int(s) == n && (b == 0 || e == 1.0f));
        // A start at fraction 1 of segment 3 reads as 4.0 and already lies on segment 4, so a span
        // ending there stays within one segment.
        drop = drop || int(s) == b || int(e) == a;
        drop = drop || (onVertex(s) && onVertex(e) && std::fabs(double(e) - double(s)) < 1.000001);
        // A start segment above the end segment means the span wraps over the wall's start. From b
        // + 1 round to b it would cover nearly the whole wall, so it goes; otherwise it stays only
        // if the other spans lie in its gap. For 9 to 2, a span from 4 to 6 fits and one from 1 to
        // 4 does not.
        if (!drop && a > b) {
            if (a == b + 1) {
                drop = true;
            } else if (count - first > 1) {
                for (qsizetype j = first; j < count && !drop; ++j) {
                    if (j == i) continue;
                    const PathSpan& q = spans[j];
                    const bool inGap = b <= q.startSegment && q.startSegment <= a && b <= q.endSegment
                        && q.endSegment <= a;
                    if (!inGap) drop = true;
                }
            }
        }
        if (drop) p.next = Deleted;
    }
    for (bool overlapped = true; overlapped;) {
        overlapped = false;
        QList<int> hits(count, 0);
        for (qsizetype i = first; i < count; ++i) {
            if (spans[i].next == Deleted) continue;
            for (qsizetype j = i + 1; j < count; ++j) {
                if (spans[j].next == Deleted || !Overlaps(spans[i], spans[j])) continue;
                ++hits[i];
                ++hits[j];
                overlapped = true;
            }
        }
        if (!overlapped) break;
        qsizetype worst = -1;
        for (qsizetype i = first; i < count; ++i)
            if (spans[i].next != Deleted && (worst < 0 || hits[i] > hits[worst])) worst = i;
        spans[worst].next = Deleted;
    }
    RemoveMarked(spans);
}

namespace {

struct SpanEnd
{
    float position;
    int span;
};

} // namespace

// Builds the cycles from the order of span ends along the wall; spans that fit no closed cycle are
// removed. An order of rows comes back only with rotate set and at least two spans.
std::optional<QList<int>> ChainWallSpans(QList<PathSpan>& spans, int centrePathCount, bool rotate)
{
    if (spans.isEmpty()) return std::nullopt;
    if (spans.size() == 1) {
        spans[0].next = 0;
        return std::nullopt;
    }
    QList<SpanEnd> ends;
    for (int i = 0; i < spans.size(); ++i) {
        ends.append({ spans[i].Start(), i });
        ends.append({ spans[i].End(), i });
    }
    std::stable_sort(
        ends.begin(), ends.end(), [](const SpanEnd& l, const SpanEnd& r) { return l.position < r.position; });
    const auto wraps = [&](int i) { return spans[i].startSegment > spans[i].endSegment; };
    const auto linked = [&](int i) { return spans[i].next >= 0; };

    // Single-span chains.
    qsizetype from = 0;
    // The first and last ends are neighbours across the wall's start, so a wrapping span that owns
    // both is a cycle of its own.
    if (ends.first().span == ends.last().span) {
        if (wraps(ends.first().span)) spans[ends.first().span].next = ends.first().span;
        from = 1;
    }
    for (qsizetype k = from; k < ends.size();) {
        const int s = ends[k].span;
        if (k + 1 < ends.size() && ends[k + 1].span == s && spans[s].startSegment < spans[s].endSegment) {
            spans[s].next = s;
            k += 2;
        } else {
            ++k;
        }
    }

    const qsizetype m = ends.size();
    // With ends in the order 0, 1, 0, 1, span 0 links to 1, whose other end is the last, so the
    // walk wraps to the first end, finds 0 and closes the cycle.
    for (qsizetype r = 0; r < m; ++r) {
        const int i = ends[r].span;
        if (linked(i) || spans[i].next == Deleted) continue;
        qsizetype f = r + 1;
        while (f < m && (linked(ends[f].span) || spans[ends[f].span].next == Deleted))
            ++f;
        if (f >= m) {
            spans[i].next = Deleted;
            continue;
        }
        const bool firstWasOwn = ends[f].span == i;
        if (firstWasOwn) {
            ++f;
            if (f >= m || linked(ends[f].span)) {
                spans[i].next = Deleted;
                continue;
            }
        }
        int j = ends[f].span;
        spans[i].next = j;
        qsizetype cur = f;
        bool failed = false;
        while (true) {
            if (j == i) break;
            qsizetype other = -1;
            for (qsizetype q = cur + 1; q < m; ++q)
                if (ends[q].span == j) {
                    other = q;
                    break;
                }
            if (other < 0) {
                failed = true;
                break;
            }
            if (other == m - 1) {
                // The walk wraps to the first end: it closes when that is i's.
                if (ends.first().span == i)
                    spans[j].next = i;
                else
                    failed = true;
                break;
            }
            const int k = ends[other + 1].span;
            if (linked(k) && k != i) {
                failed = true;
                break;
            }
            spans[j].next = k;
            if (k == i) break;
            j = k;
            cur = other + 1;
        }
        if (failed) {
            // A walk that does not close costs only its first span; the others are set back to
            // unlinked so that a later r can try them again.
            int walk = spans[i].next;
            spans[i].next = Deleted;
            for (int guard = 0; walk >= 0 && walk != i && guard < spans.size(); ++guard) {
                const int nextWalk = spans[walk].next;
                spans[walk].next = Unlinked;
                walk = nextWalk;
            }
        }
    }

    for (int d = 0; d < spans.size();) {
        if (spans[d].next != Deleted) {
            ++d;
            continue;
        }
        spans.removeAt(d);
        // Removing a span moves later ones down, so links and ends pointing past it drop by one:
        // with d at 2, a next of 5 becomes 4.
        for (PathSpan& s : spans)
            if (s.next > d) --s.next;
        ends.removeIf([d](const SpanEnd& e) { return e.span == d; });
        for (SpanEnd& e : ends)
            if (e.span > d) --e.span;
    }

    if (!rotate) return std::nullopt;
    QList<int> order;
    order.reserve(centrePathCount);
    TrochoidState& T = Trochoid();
    for (const SpanEnd& e : std::as_const(ends)) {
        const PathSpan& s = spans[e.span];
        // A span linked to itself does not tie its row to another, so it sets no start. The first
        // other span met of a row decides, and the row then begins at that span's corner.
        if (s.next == e.span || order.contains(s.row)) continue;
        order.append(s.row);
        RotateTrochoidRow(s.corner, s.row, spans, T.tabSpans, T.rows);
    }
    return order;
}

void RotateTrochoidRow(
    int a, int row, QList<PathSpan>& wallSpans, QList<PathSpan>& tabSpans, QList<TrochoidRow>& rows)
{
    if (row < 0 || row >= rows.size() || !rows[row].path) return;
    TrochoidRow& R = rows[row];
    PathShape* P = R.path;
    const int m = int(P->prims().size());
    if (m == 0) return;
    a = ((a % m) + m) % m;
    if (a != 0) P->SetStartPrim(a);
    for (PathSpan& s : wallSpans)
        if (s.row == row) {
            // Spans must shift with the path to keep naming the same corners: rotating by 3 of 10
            // turns corner 3 into 0 and corner 1 into 8.
            s.corner -= a;
            if (s.corner < 0) s.corner += m;
        }
    for (PathSpan& s : tabSpans)
        if (s.row == row) {
            s.startSegment -= a;
            if (s.startSegment < 0) s.startSegment += m;
            s.endSegment -= a;
            if (s.endSegment < 0) s.endSegment += m;
        }
    if (a > 0 && a < R.segmentLengths.size()) {
        // Both lists are indexed by prim, so they have to turn together with the path.
        std::rotate(R.segmentLengths.begin(), R.segmentLengths.begin() + a, R.segmentLengths.end());
        std::rotate(R.segmentDirections.begin(), R.segmentDirections.begin() + a, R.segmentDirections.end());
    }
}
