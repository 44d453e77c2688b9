#include "geometry/JoinShapes.h"

#include "shapes/GroupShape.h"
#include "shapes/PathJoinChain.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float DuplicateTolerance = 0.025f;
constexpr float ClosingTolerance = 0.0025f;

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Point2 Unit(const Point2& v)
{
    const float len = std::hypot(v.x, v.y);
    return len > 0 ? Point2(v.x / len, v.y / len) : Point2();
}

void AppendFlat(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        AppendFlat(static_cast<Shape*>(n), out);
}

// An open end of a path in world coordinates, and the unit direction in
// which the path leaves through it.
struct End
{
    Point2 point {};
    Point2 outward {};
};

// The end of the end primitive and the start of the start primitive. The
// direction comes from the primitive's other end for a line; for a curve from
// its second control point, at either end. Each primitive is given by its
// type and its two nodes.
void OpenEnds(const Matrix2& w, int firstType, const Vert& firstFrom, const Vert& firstTo, int lastType,
    const Vert& lastFrom, const Vert& lastTo, End& atEnd, End& atStart)
{
    atEnd.point = w.Map(lastTo.pos);
    const Point2 endNeighbour = w.Map(lastType == Prim::Bezier ? lastTo.c1 : lastFrom.pos);
    atEnd.outward = Unit(atEnd.point - endNeighbour);
    atStart.point = w.Map(firstFrom.pos);
    const Point2 startNeighbour = w.Map(firstType == Prim::Bezier ? firstTo.c1 : firstTo.pos);
    atStart.outward = Unit(atStart.point - startNeighbour);
}

// A copy of the path in world coordinates, standing on its own.
PathShape* WorldPathCopy(PathShape& path)
{
    auto* copy = static_cast<PathShape*>(path.Clone(nullptr));
    const Matrix2 w = path.GetWorldTransform();
    QList<Vert> verts = path.verts();
    for (Vert& v : verts) {
        v.pos = w.Map(v.pos);
        v.c0 = w.Map(v.c0);
        v.c1 = w.Map(v.c1);
    }
    for (Point2& t : copy->AutoTabs)
        t = w.Map(t);
    for (Point2& t : copy->ManualTabs)
        t = w.Map(t);
    copy->Verts.Replace(std::move(verts));
    copy->Prims.Replace(path.prims());
    copy->Transform = Matrix2();
    copy->InvalidateAll();
    return copy;
}

// Maps a world-coordinate path into the frame of the group it will join.
void MoveIntoGroupFrame(PathShape& path, const Matrix2& toLocal)
{
    QList<Vert> verts = path.verts();
    for (Vert& v : verts) {
        v.pos = toLocal.Map(v.pos);
        v.c0 = toLocal.Map(v.c0);
        v.c1 = toLocal.Map(v.c1);
    }
    for (Point2& t : path.AutoTabs)
        t = toLocal.Map(t);
    for (Point2& t : path.ManualTabs)
        t = toLocal.Map(t);
    path.Verts.Replace(std::move(verts));
    path.InvalidateAll();
}

// What a pass knows of the path in one slot: its open ends and its layer,
// kept together so that weighing a candidate reads no shape.
struct SlotEnds
{
    End ends[2]; // at the end primitive, then at the start primitive
    const Layer* layer = nullptr;
    bool open = false;
};

SlotEnds DescribeSlot(Shape* shape)
{
    SlotEnds d;
    if (!shape || shape->IsClosed()) return d;
    PathShape* path = shape->GetPath();
    if (!path || path->prims().isEmpty()) return d;
    int startPrim = 0, endPrim = 0;
    if (!path->FindBreak(startPrim, endPrim)) return d;
    const QList<Vert>& v = path->verts();
    const Prim& first = path->prims()[startPrim];
    const Prim& last = path->prims()[endPrim];
    OpenEnds(shape->GetWorldTransform(), first.type, v[first.p0], v[first.p1], last.type, v[last.p0],
        v[last.p1], d.ends[0], d.ends[1]);
    d.layer = shape->GetLayer();
    d.open = true;
    return d;
}

// The same for a path that a chain is growing, as the path would hold it.
SlotEnds DescribeChain(const PathJoinChain& chain, PathShape& path)
{
    SlotEnds d;
    if (chain.IsClosed()) return d;
    const int last = chain.Nodes() - 1;
    OpenEnds(path.GetWorldTransform(), chain.TypeInto(1), chain.Node(0), chain.Node(1), chain.TypeInto(last),
        chain.Node(last - 1), chain.Node(last), d.ends[0], d.ends[1]);
    d.layer = path.GetLayer();
    d.open = true;
    return d;
}

// The open ends of a pass filed by cell: a grid of square cells over the
// ends, as many cells as paths, about two ends a cell however many paths
// there are and however long and thin the drawing. Each cell lists its
// ends with what weighing them needs, so a query reads no shape and no
// other slot.
class EndIndex
{
public:
    struct Entry
    {
        int slot;
        int which; // 0 the end, 1 the start
        End end;
        const Layer* layer;
    };

    explicit EndIndex(const std::vector<SlotEnds>& described)
    {
        bool any = false;
        Rect2 box;
        for (const SlotEnds& d : described) {
            if (!d.open) continue;
            for (const End& e : d.ends) {
                if (!any) {
                    box = Rect2::FromPoint(e.point);
                    any = true;
                } else {
                    box.AddPoint(e.point);
                }
            }
        }
        // Square cells, as many as there are paths: a drawing long and thin
        // (a chain of lines along one edge) gets a row of them, which keeps
        // each cell to its few ends as a square drawing's grid does.
        const double width = double(box.width) + 1.0, height = double(box.height) + 1.0;
        const double wanted = std::clamp(double(described.size()), 1.0, double(MaxCells));
        const double cell = std::sqrt(width * height / wanted);
        if (cell > 0 && std::isfinite(cell)) {
            columns = int(std::clamp(std::ceil(width / cell), 1.0, wanted));
            rows = int(std::clamp(std::floor(wanted / columns), 1.0, wanted));
        }
        originX = box.x;
        originY = box.y;
        cellWidth = float(width / columns);
        cellHeight = float(height / rows);
        cells.resize(size_t(columns) * size_t(rows));
        for (int slot = 0; slot < int(described.size()); ++slot)
            Add(slot, described[size_t(slot)]);
    }

    void Add(int slot, const SlotEnds& d)
    {
        if (!d.open) return;
        for (int which = 0; which < 2; ++which)
            cells[CellOf(d.ends[which].point)].push_back(Entry { slot, which, d.ends[which], d.layer });
    }

    void Remove(int slot, const SlotEnds& d)
    {
        if (!d.open) return;
        for (const End& e : d.ends) {
            std::vector<Entry>& cell = cells[CellOf(e.point)];
            cell.erase(
                std::remove_if(cell.begin(), cell.end(), [slot](const Entry& x) { return x.slot == slot; }),
                cell.end());
        }
    }

    // The ends filed in the cells around p, by slot and then end first.
    void Near(const Point2& p, float radius, std::vector<Entry>& out) const
    {
        out.clear();
        const int c0 = std::max(0, Column(p.x - radius)), c1 = std::min(columns - 1, Column(p.x + radius));
        const int r0 = std::max(0, Row(p.y - radius)), r1 = std::min(rows - 1, Row(p.y + radius));
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const std::vector<Entry>& cell = cells[size_t(r) * size_t(columns) + size_t(c)];
                out.insert(out.end(), cell.begin(), cell.end());
            }
        }
        std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
            return a.slot != b.slot ? a.slot < b.slot : a.which < b.which;
        });
    }

private:
    static int Truncate(float v)
    {
        if (!(v > -2e9f)) return -2000000000;
        if (v > 2e9f) return 2000000000;
        return int(v);
    }
    int Column(float x) const { return Truncate((x - originX) / cellWidth); }
    int Row(float y) const { return Truncate((y - originY) / cellHeight); }
    size_t CellOf(const Point2& p) const
    {
        const int c = std::clamp(Column(p.x), 0, columns - 1);
        const int r = std::clamp(Row(p.y), 0, rows - 1);
        return size_t(r) * size_t(columns) + size_t(c);
    }

    static constexpr int MaxCells = 1 << 20;
    int columns = 1, rows = 1;
    float originX = 0, originY = 0, cellWidth = 1, cellHeight = 1;
    std::vector<std::vector<Entry>> cells;
};

} // namespace

JoinShapes::JoinShapes() = default;

JoinShapes::~JoinShapes()
{
    progressDialog.reset();
    qDeleteAll(created);
    created.clear();
    consumed.clear();
}

void JoinShapes::setShapes(const QList<Shape*>& list)
{
    shapes = list;
}

bool JoinShapes::JoinPass(QList<Shape*> list, int progressOffset, QList<Shape*>& out)
{
    out = list;
    const int n = int(out.size());
    if (!Spend(n)) return false;
    std::vector<SlotEnds> described;
    described.reserve(size_t(n));
    for (int k = 0; k < n; ++k)
        described.push_back(DescribeSlot(out[k]));
    EndIndex index(described);
    QElapsedTimer clock;
    clock.start();
    qint64 lastUpdate = 0;
    std::vector<EndIndex::Entry> near;
    const auto progressed = [&](int slot) {
        if (!progressDialog || clock.elapsed() - lastUpdate <= progressInterval) return true;
        lastUpdate = clock.elapsed();
        progressDialog->SetValue(progressOffset + slot);
        return !progressDialog->WasCanceled();
    };

    for (int slot = 0; slot < n; ++slot) {
        if (!progressed(slot)) return false;
        // A path joined here grows as a chain, which each join extends by
        // what it adds; the slot's path holds it once the slot is done.
        std::unique_ptr<PathJoinChain> chain;
        const auto finishChain = [&]() {
            if (!chain) return true;
            chain->Finish();
            const qint64 steps = chain->TakeWork();
            chain.reset();
            return Spend(steps);
        };
        // A joined path takes the slot and is examined again: it may reach
        // further, or it has closed.
        // A long chain is one slot: the progress is asked within it too.
        int joins = 0;
        while (described[size_t(slot)].open) {
            if (++joins % 1024 == 0 && !progressed(slot)) return false;
            const SlotEnds& mine = described[size_t(slot)];
            float bestDistance = tolerance;
            float bestTurn = 1e23f;
            int partner = -1;
            for (const End& end : mine.ends) {
                // Ends farther than the tolerance never count, so the ends in
                // the cells around this one are all the candidates there are.
                index.Near(end.point, tolerance, near);
                for (const EndIndex::Entry& theirs : near) {
                    if (theirs.slot == slot || theirs.layer != mine.layer) continue;
                    const float distance = Distance(end.point, theirs.end.point);
                    if (!(distance <= bestDistance)) continue;
                    // The other path continues inwards from its end.
                    const float turn = 1.0f + end.outward.Dot(theirs.end.outward);
                    if (distance < bestDistance || turn < bestTurn) {
                        bestDistance = distance;
                        bestTurn = turn;
                        partner = theirs.slot;
                    }
                }
            }
            if (partner < 0) break;
            Shape* shape = out[slot];
            Shape* other = out[partner];
            // Only a path this job made grows in place.
            if (!chain && created.contains(shape) && shape->GetType() == ShapeType::Path
                && PathJoinChain::CanTake(*static_cast<PathShape*>(shape)))
                chain = std::make_unique<PathJoinChain>(*static_cast<PathShape*>(shape));
            if (chain) {
                const PathJoinChain::Outcome outcome
                    = chain->Join(*other->GetPath(), bestDistance, ClosingTolerance);
                if (!Spend(chain->TakeWork())) return false;
                if (outcome == PathJoinChain::Outcome::NotJoined) break;
                if (outcome == PathJoinChain::Outcome::Joined) {
                    index.Remove(partner, described[size_t(partner)]);
                    index.Remove(slot, described[size_t(slot)]);
                    out[partner] = nullptr;
                    described[size_t(partner)] = SlotEnds();
                    if (created.remove(other))
                        delete other;
                    else
                        consumed.insert(other);
                    described[size_t(slot)] = DescribeChain(*chain, *static_cast<PathShape*>(shape));
                    index.Add(slot, described[size_t(slot)]);
                    continue;
                }
                // A join the chain leaves to Join, made from what it holds.
                if (!finishChain()) return false;
            }
            PathShape* joined = shape->GetPath()->Join(other->GetPath(), bestDistance, ClosingTolerance);
            if (!Spend(shape->GetPath()->prims().size() + other->GetPath()->prims().size())) {
                delete joined;
                return false;
            }
            if (!joined) break;

            index.Remove(partner, described[size_t(partner)]);
            index.Remove(slot, described[size_t(slot)]);
            created.insert(joined);
            out[partner] = nullptr;
            described[size_t(partner)] = SlotEnds();
            for (Shape* s : { shape, other }) {
                if (created.remove(s))
                    delete s;
                else
                    consumed.insert(s);
            }
            out[slot] = joined;
            described[size_t(slot)] = DescribeSlot(joined);
            index.Add(slot, described[size_t(slot)]);
        }
        if (!finishChain()) return false;
    }
    return true;
}

bool JoinShapes::Spend(qint64 steps)
{
    return !spend || spend(steps);
}

bool JoinShapes::Run()
{
    result.clear();
    if (createUndo && !undo) {
        qWarning() << "JoinShapes: asked to record undo steps without a history";
        return false;
    }
    const QList<Shape*> input = shapes;
    QList<Shape*> flat;
    for (Shape* s : input)
        AppendFlat(s, flat);

    QList<Shape*> duplicates, masters;
    FindDuplicateShapes(flat, DuplicateTolerance, duplicates, masters, progressSource);

    GroupShape* parent = nullptr;
    if (createUndo) {
        for (Shape* s : input) {
            if (!s->Parent) continue;
            if (!parent) {
                parent = s->Parent;
            } else if (s->Parent != parent) {
                parent = nullptr;
                break;
            }
        }
    }

    progressDialog.reset();
    if (showProgress && progressSource)
        progressDialog = progressSource->Begin(
            QCoreApplication::translate("JoinShapes", "Join Lines"), int(input.size()), 100, true);
    created.clear();
    consumed.clear();

    auto cancelled = [this]() {
        qDeleteAll(created);
        created.clear();
        consumed.clear();
        progressDialog.reset();
        return false;
    };
    auto appendJoined = [](const QList<Shape*>& from, QList<Shape*>& to) {
        for (Shape* s : from) {
            if (s) to.append(s);
        }
    };

    QList<Shape*> work;
    QList<Shape*> out;
    if (duplicates.isEmpty()) {
        work = input;
    } else {
        // Copies lying on top of each other are joined copy by copy, so each
        // closes on itself instead of interleaving with the other: a batch
        // takes at most one duplicate of each master, the masters come last.
        QSet<Shape*> handedOver;
        QList<Shape*> restD = duplicates, restM = masters;
        int taken = 0;
        for (;;) {
            QList<Shape*> batch;
            QSet<Shape*> mastersUsed;
            QList<Shape*> keptD, keptM;
            for (qsizetype k = 0; k < restD.size(); ++k) {
                if (mastersUsed.contains(restM[k])) {
                    keptD.append(restD[k]);
                    keptM.append(restM[k]);
                    continue;
                }
                mastersUsed.insert(restM[k]);
                batch.append(restD[k]);
                handedOver.insert(restD[k]);
            }
            if (batch.isEmpty()) break;
            restD = keptD;
            restM = keptM;
            if (!JoinPass(batch, taken, out)) return cancelled();
            appendJoined(out, work);
            taken += int(batch.size());
        }
        QList<Shape*> distinctMasters;
        for (Shape* m : std::as_const(masters)) {
            if (handedOver.contains(m)) continue;
            handedOver.insert(m);
            distinctMasters.append(m);
        }
        if (!JoinPass(distinctMasters, taken, out)) return cancelled();
        appendJoined(out, work);
        for (Shape* s : input) {
            if (!handedOver.contains(s)) work.append(s);
        }
    }
    if (!JoinPass(work, 0, out)) return cancelled();
    work = out;

    QList<Shape*> selection;
    for (Shape*& s : work) {
        if (!s) continue;
        if (s->GetType() == ShapeType::Path) {
            auto* path = static_cast<PathShape*>(s);
            if (created.contains(s) || !createUndo) {
                path->CloseGaps(tolerance, true);
            } else {
                // Closing an input in place could not be undone: a closed
                // copy takes its place instead.
                std::unique_ptr<PathShape> copy(WorldPathCopy(*path));
                if (copy->CloseGaps(tolerance, true)) {
                    consumed.insert(s);
                    created.insert(copy.get());
                    s = copy.release();
                }
            }
        }
        selection.append(s);
    }
    QList<Shape*> madeList, usedList;
    for (Shape* s : std::as_const(work)) {
        if (s && created.remove(s)) madeList.append(s);
    }
    qDeleteAll(created); // nothing is left here; a path not in the output would be lost
    for (Shape* s : std::as_const(flat)) {
        if (consumed.contains(s)) usedList.append(s);
    }
    created.clear();
    consumed.clear();
    progressDialog.reset();

    if (!createUndo) {
        result = work;
        for (Shape* s : std::as_const(usedList)) {
            if (s->Parent) s->Parent->RemoveChild(s, true);
            delete s;
        }
        return true;
    }
    if (madeList.isEmpty() && usedList.isEmpty()) return true;
    if (parent) {
        const Matrix2 frame = parent->GetWorldTransform();
        if (!frame.IsIdentity()) {
            const Matrix2 toLocal = frame.Inverted();
            for (Shape* s : std::as_const(madeList))
                MoveIntoGroupFrame(*static_cast<PathShape*>(s), toLocal);
        }
    }
    undo->BeginGroup(QCoreApplication::translate("JoinShapes", "Join shapes"));
    undo->ChangeSelection(selection);
    undo->AddNewShapesToGroup(madeList, parent);
    undo->DeleteShapes(usedList);
    undo->EndGroup();
    return true;
}

void FindDuplicateShapes(const QList<Shape*>& list, float tolerance, QList<Shape*>& duplicates,
    QList<Shape*>& masters, ProgressSource* progress)
{
    duplicates.clear();
    masters.clear();
    struct Item
    {
        Rect2 bounds;
        Shape* shape;
    };
    std::vector<Item> items;
    items.reserve(size_t(list.size()));
    for (Shape* s : list)
        items.push_back(Item { s->GetBounds(), s });
    // Stable, so that of identical copies the first in the list is the master.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.bounds.x != b.bounds.x) return a.bounds.x < b.bounds.x;
        if (a.bounds.y != b.bounds.y) return a.bounds.y < b.bounds.y;
        if (a.bounds.width != b.bounds.width) return a.bounds.width < b.bounds.width;
        return a.bounds.height < b.bounds.height;
    });
    const int n = int(items.size());
    int count = n;
    std::unique_ptr<ProgressTask> task
        = progress ? progress->Begin(QStringLiteral("Comparing shapes..."), count / 8, 200, false) : nullptr;

    // Where the run of items with the same left edge ends: past an item of
    // that run lying too far above, the rest of the run lies farther still.
    std::vector<int> runEnd(static_cast<size_t>(n));
    for (int k = n - 1; k >= 0; --k) {
        const bool sameX = k + 1 < n && items[size_t(k + 1)].bounds.x == items[size_t(k)].bounds.x;
        runEnd[size_t(k)] = sameX ? runEnd[size_t(k + 1)] : k + 1;
    }
    std::vector<char> removed(size_t(n), 0);
    const float reach = 2 * tolerance;
    int passed = 0; // removed items the outer loop has gone by
    for (int i = 0; i < n; ++i) {
        if (removed[size_t(i)]) {
            ++passed;
            continue;
        }
        const Item& a = items[size_t(i)];
        PathShape* pa = a.shape->GetPath();
        for (int j = i + 1; j < n; ++j) {
            if (removed[size_t(j)]) continue;
            const Item& b = items[size_t(j)];
            if (std::fabs(a.bounds.x - b.bounds.x) >= reach) break;
            if (std::fabs(a.bounds.y - b.bounds.y) >= reach) {
                if (b.bounds.x == a.bounds.x) j = runEnd[size_t(j)] - 1;
                continue;
            }
            if (std::hypot(a.bounds.width - b.bounds.width, a.bounds.height - b.bounds.height) >= reach)
                continue;
            PathShape* pb = b.shape->GetPath();
            if (!pa || !pb || !pa->MatchesPath(*pb, tolerance)) continue;
            duplicates.append(b.shape);
            masters.append(a.shape);
            removed[size_t(j)] = 1;
            --count;
            if (task) task->SetMaximum(count / 8);
        }
        const int position = i - passed;
        if (task && (position + 1) % 16 == 0) task->SetValue((position + 1) / 8);
    }
    if (task) task->SetValue(count / 8);
}
