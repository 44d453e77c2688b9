#include "geometry/JoinShapes.h"

#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

PathShape* Line(Point2 a, Point2 b, Layer* layer = nullptr)
{
    auto* p = new PathShape;
    p->AddVert(a);
    p->AddVert(b);
    p->AddPrim(Prim::Line, 0, 1);
    p->SetLayer(layer);
    return p;
}

PathShape* Polyline(std::initializer_list<Point2> pts, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

// The four sides of a rectangle as separate lines, some drawn backwards.
QList<Shape*> RectangleSides(float x0, float y0, float x1, float y1)
{
    return { Line({ x0, y0 }, { x1, y0 }), Line({ x1, y1 }, { x1, y0 }), Line({ x1, y1 }, { x0, y1 }),
        Line({ x0, y1 }, { x0, y0 }) };
}

QList<Shape*> NonNull(const QList<Shape*>& list)
{
    QList<Shape*> out;
    for (Shape* s : list) {
        if (s) out.append(s);
    }
    return out;
}

Point2 WorldPoint(Shape* s, int vertex)
{
    return s->GetWorldTransform().Map(s->GetPath()->verts()[vertex].pos);
}

struct RecordingUndo : ShapeCommandUndo
{
    void BeginGroup(const QString& name) override { calls << "begin " + name; }
    void AddNewShapes(const QList<Shape*>& shapes, Shape*) override
    {
        calls << "add";
        added = shapes;
    }
    void AddNewShapesToGroup(const QList<Shape*>& shapes, GroupShape* parent) override
    {
        calls << "add to group";
        added = shapes;
        addedTo = parent;
        for (Shape* s : shapes) {
            if (parent) parent->AddChild(s, false);
        }
    }
    void DeleteShapes(const QList<Shape*>& shapes) override
    {
        calls << "delete";
        deleted = shapes;
    }
    void ChangeSelection(const QList<Shape*>& shapes) override
    {
        calls << "select";
        selection = shapes;
    }
    void EndGroup() override { calls << "end"; }

    QStringList calls;
    QList<Shape*> added, deleted, selection;
    GroupShape* addedTo = nullptr;
};

struct FakeSource;

struct FakeTask : ProgressTask
{
    explicit FakeTask(FakeSource& s)
        : source(s)
    {
    }
    void SetValue(int value) override;
    bool WasCanceled() override;
    void SetMaximum(int maximum) override;
    FakeSource& source;
};

struct FakeSource : ProgressSource
{
    struct Opened
    {
        QString label;
        int maximum;
        int minimumDuration;
        bool cancellable;
    };
    std::unique_ptr<ProgressTask> Begin(
        const QString& label, int maximum, int duration, bool cancellable) override
    {
        opened.append(Opened { label, maximum, duration, cancellable });
        return std::make_unique<FakeTask>(*this);
    }
    QList<Opened> opened;
    QList<int> maxima;
    int updates = 0;
    int cancelAfter = -1;
    int liveAtCancel = -1;
};

void FakeTask::SetValue(int)
{
    ++source.updates;
}
bool FakeTask::WasCanceled()
{
    const bool cancel = source.cancelAfter >= 0 && source.updates >= source.cancelAfter;
    if (cancel) source.liveAtCancel = Shape::LiveShapeCount();
    return cancel;
}
void FakeTask::SetMaximum(int maximum)
{
    source.maxima.append(maximum);
}

// Runs a job without undo; the test owns what comes back.
struct Headless
{
    explicit Headless(const QList<Shape*>& input, float tolerance = 0.25f)
    {
        job.createUndo = false;
        job.showProgress = false;
        job.tolerance = tolerance;
        job.setShapes(input);
    }
    ~Headless() { qDeleteAll(NonNull(job.result)); }
    QList<Shape*> Run()
    {
        EXPECT_TRUE(job.Run());
        return NonNull(job.result);
    }
    JoinShapes job;
};

// Joins as a pass made them when every join copied its whole path: every
// open end weighed against every other, nearest first and then the
// straightest, each join made by PathShape::Join on the path joined so far.
// The job must give the same paths node for node, however it gets there.
struct ReferenceEnds
{
    Point2 point[2] {};
    Point2 outward[2] {};
    const Layer* layer = nullptr;
    bool open = false;
};

Point2 Outward(const Point2& from, const Point2& to)
{
    const Point2 v = from - to;
    const float len = std::hypot(v.x, v.y);
    return len > 0 ? Point2(v.x / len, v.y / len) : Point2();
}

ReferenceEnds EndsOf(Shape* shape)
{
    ReferenceEnds e;
    if (!shape || shape->IsClosed()) return e;
    PathShape* path = shape->GetPath();
    int start = 0, end = 0;
    if (!path || path->prims().isEmpty() || !path->FindBreak(start, end)) return e;
    const Matrix2 w = shape->GetWorldTransform();
    const QList<Vert>& v = path->verts();
    const Prim& last = path->prims()[end];
    const Prim& first = path->prims()[start];
    e.point[0] = w.Map(v[last.p1].pos);
    e.outward[0] = Outward(e.point[0], w.Map(last.type == Prim::Bezier ? v[last.p1].c1 : v[last.p0].pos));
    e.point[1] = w.Map(v[first.p0].pos);
    e.outward[1] = Outward(e.point[1], w.Map(first.type == Prim::Bezier ? v[first.p1].c1 : v[first.p1].pos));
    e.layer = shape->GetLayer();
    e.open = true;
    return e;
}

QList<Shape*> ReferencePass(QList<Shape*> out, float tolerance, std::vector<std::unique_ptr<Shape>>& made)
{
    for (int slot = 0; slot < out.size(); ++slot) {
        for (;;) {
            const ReferenceEnds mine = EndsOf(out[slot]);
            if (!mine.open) break;
            float bestDistance = tolerance, bestTurn = 1e23f;
            int partner = -1;
            for (int e = 0; e < 2; ++e) {
                for (int k = 0; k < out.size(); ++k) {
                    const ReferenceEnds theirs = k == slot ? ReferenceEnds() : EndsOf(out[k]);
                    if (!theirs.open || theirs.layer != mine.layer) continue;
                    for (int w = 0; w < 2; ++w) {
                        const Point2 d = mine.point[e] - theirs.point[w];
                        const float distance = std::hypot(d.x, d.y);
                        if (!(distance <= bestDistance)) continue;
                        const float turn = 1.0f + mine.outward[e].Dot(theirs.outward[w]);
                        if (distance < bestDistance || turn < bestTurn) {
                            bestDistance = distance;
                            bestTurn = turn;
                            partner = k;
                        }
                    }
                }
            }
            if (partner < 0) break;
            PathShape* joined = out[slot]->GetPath()->Join(out[partner]->GetPath(), bestDistance, 0.0025f);
            if (!joined) break;
            made.emplace_back(joined);
            out[partner] = nullptr;
            out[slot] = joined;
        }
    }
    return out;
}

bool SameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePoint(const Point2& a, const Point2& b)
{
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y);
}

// What differs between two paths, bit for bit; empty when nothing does.
std::string Difference(Shape* a, Shape* b)
{
    if (!a || !b) return a == b ? "" : "one is missing";
    PathShape* p = a->GetPath();
    PathShape* q = b->GetPath();
    if (p->verts().size() != q->verts().size() || p->prims().size() != q->prims().size())
        return "sizes " + std::to_string(p->verts().size()) + "/" + std::to_string(p->prims().size())
            + " and " + std::to_string(q->verts().size()) + "/" + std::to_string(q->prims().size());
    for (qsizetype i = 0; i < p->verts().size(); ++i) {
        const Vert& v = p->verts()[i];
        const Vert& w = q->verts()[i];
        if (!SamePoint(v.pos, w.pos) || !SamePoint(v.c0, w.c0) || !SamePoint(v.c1, w.c1)
            || v.flags != w.flags)
            return "node " + std::to_string(i);
    }
    if (p->prims() != q->prims()) return "primitives";
    const Rect2 r = a->GetBounds(), s = b->GetBounds();
    if (!SameFloat(r.x, s.x) || !SameFloat(r.y, s.y) || !SameFloat(r.width, s.width)
        || !SameFloat(r.height, s.height))
        return "bounds";
    if (a->IsClosed() != b->IsClosed()) return "closed";
    if (p->StartV != q->StartV || a->GetLayer() != b->GetLayer()) return "start or layer";
    const Matrix2 m = a->GetWorldTransform(), n = b->GetWorldTransform();
    if (std::memcmp(&m, &n, sizeof m) != 0) return "transform";
    return "";
}

// One piece of a drawing: its nodes, the type of each primitive, and where
// it stands.
struct Piece
{
    std::vector<Point2> points;
    std::vector<int> types;
    Point2 moved {};
    int layer = 0;
    bool plainNodes = false; // controls (1, 0), as files that draw no curves leave them
    bool tabbed = false; // a tab at its first node
    bool twoChains = false; // a second chain beside it, in the same path
};

Layer pieceLayers[2];

QList<Shape*> Make(const std::vector<Piece>& pieces)
{
    QList<Shape*> out;
    for (const Piece& piece : pieces) {
        auto* p = new PathShape;
        for (size_t k = 0; k < piece.points.size(); ++k) {
            const Point2 at = piece.points[k];
            if (piece.plainNodes) {
                p->AddVert(Vert(at));
            } else {
                // Curves get controls that leave their ends.
                Vert v(at, Point2(at.x + 1.5f, at.y - 2.0f), Point2(at.x - 1.0f, at.y + 2.5f));
                p->AddVert(v);
            }
        }
        for (size_t k = 0; k + 1 < piece.points.size(); ++k)
            p->AddPrim(piece.types.empty() ? Prim::Line : piece.types[k], int(k), int(k + 1));
        if (piece.twoChains) {
            const Point2 at = piece.points.back() + Point2(3, 3);
            const int a = p->AddVert(Vert(at));
            const int b = p->AddVert(Vert(at + Point2(2, 0)));
            p->AddPrim(Prim::Line, a, b);
        }
        if (piece.tabbed) p->AutoTabs.append(piece.points.front());
        p->SetLayer(&pieceLayers[piece.layer]);
        if (!(piece.moved == Point2())) p->SetTransform(Matrix2(piece.moved));
        out.append(p);
    }
    return out;
}

// A zig-zag of n lines from x0, each starting where the last ended.
std::vector<Piece> Zigzag(int n, float x0 = 0, float step = 0.5f)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < n; ++i)
        pieces.push_back({ { { x0 + float(i) * step, float(i % 2) * step },
                               { x0 + float(i + 1) * step, float((i + 1) % 2) * step } },
            {} });
    return pieces;
}

// A random walk cut into pieces of one to three primitives, some curves,
// some drawn backwards, some repeated, with gaps up to and past the
// tolerance, shuffled.
std::vector<Piece> Walk(unsigned seed, float tolerance, float scale, float offset)
{
    std::mt19937 random(seed);
    const auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    std::vector<Point2> points { { offset + u(-scale, scale), u(-scale, scale) } };
    const int n = std::uniform_int_distribution<int>(2, 120)(random);
    for (int k = 0; k < n; ++k) {
        // Now and then the walk comes back to a node it passed.
        if (k > 4 && chance(0.05)) {
            points.push_back(points[size_t(std::uniform_int_distribution<int>(0, k - 2)(random))]);
            continue;
        }
        points.push_back(points.back() + Point2(u(-scale, scale), u(-scale, scale)) * 0.1f);
    }
    if (chance(0.3)) points.push_back(points.front());
    std::vector<Piece> pieces;
    for (size_t at = 0; at + 1 < points.size();) {
        const size_t len = std::min<size_t>(
            size_t(std::uniform_int_distribution<int>(1, 3)(random)), points.size() - 1 - at);
        Piece piece;
        piece.points.assign(points.begin() + long(at), points.begin() + long(at + len + 1));
        for (size_t k = 0; k < len; ++k)
            piece.types.push_back(chance(0.2) ? Prim::Bezier : Prim::Line);
        if (chance(0.2)) {
            const float gap = tolerance * (chance(0.5) ? u(0, 1) : chance(0.5) ? 1.0f : u(1, 1.2f));
            piece.points.front() = piece.points.front() + Point2(gap * 0.6f, gap * 0.8f);
        }
        if (chance(0.4)) {
            std::reverse(piece.points.begin(), piece.points.end());
            std::reverse(piece.types.begin(), piece.types.end());
        }
        piece.layer = chance(0.05) ? 1 : 0;
        piece.plainNodes = chance(0.5);
        pieces.push_back(piece);
        if (chance(0.05)) pieces.push_back(piece);
        at += len;
    }
    std::shuffle(pieces.begin(), pieces.end(), random);
    return pieces;
}

} // namespace

TEST(JoinShapes, FacingEndsExactlyToleranceApartJoinAndFartherDoNot)
{
    for (float tolerance : { 0.25f, 0.0625f }) {
        {
            Headless h({ Line({ 0, 0 }, { 10, 0 }), Line({ 10 + tolerance, 0 }, { 20, 0 }) }, tolerance);
            const QList<Shape*> out = h.Run();
            ASSERT_EQ(out.size(), 1) << tolerance;
            EXPECT_EQ(out[0]->GetPath()->prims().size(), 2);
        }
        {
            Headless h(
                { Line({ 0, 0 }, { 10, 0 }), Line({ 10 + tolerance * 1.01f, 0 }, { 20, 0 }) }, tolerance);
            EXPECT_EQ(h.Run().size(), 2) << tolerance;
        }
    }
}

TEST(JoinShapes, OfThreeEndsAtOnePointTheStraightestContinuationWins)
{
    // The path examined first ends where a straight and a turning path start;
    // the turning one is listed first so that order alone would pick it.
    PathShape* first = Line({ 0, 0 }, { 10, 0 });
    PathShape* turning = Line({ 10, 0 }, { 10, 10 });
    PathShape* straight = Line({ 10, 0 }, { 20, 0 });
    Headless h({ first, turning, straight });
    const QList<Shape*> out = h.Run();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[1], turning) << "the turning path is left alone";
    const PathShape* joined = out[0]->GetPath();
    ASSERT_EQ(joined->prims().size(), 2);
    EXPECT_EQ(joined->verts()[joined->prims().last().p1].pos, Point2(20, 0));
}

TEST(JoinShapes, PathsOnDifferentLayersNeverJoin)
{
    Layer red, blue;
    red.index = 1;
    blue.index = 2;
    Headless h({ Line({ 0, 0 }, { 10, 0 }, &red), Line({ 10, 0 }, { 20, 0 }, &blue) });
    EXPECT_EQ(h.Run().size(), 2);
}

TEST(JoinShapes, ARingOfSegmentsBecomesOneClosedPathAndGoesNoFurther)
{
    QList<Shape*> input = RectangleSides(0, 0, 10, 10);
    // A stroke leaving the ring's first corner that no side continues well.
    PathShape* stray = Line({ 0, 0 }, { 0.5f, 9.5f });
    input.append(stray);
    Headless h(input);
    const QList<Shape*> out = h.Run();
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0]->IsClosed());
    EXPECT_EQ(out[0]->GetPath()->prims().size(), 4);
    EXPECT_EQ(out[1], stray);
    EXPECT_EQ(stray->prims().size(), 1);
}

TEST(JoinShapes, ARectangleDrawnTwiceGivesTwoClosedRectangles)
{
    QList<Shape*> input = RectangleSides(0, 0, 10, 5);
    input += RectangleSides(0, 0, 10, 5);
    Headless h(input);
    const QList<Shape*> out = h.Run();
    ASSERT_EQ(out.size(), 2);
    for (Shape* s : out) {
        EXPECT_TRUE(s->IsClosed());
        EXPECT_EQ(s->GetPath()->prims().size(), 4);
    }
}

TEST(JoinShapes, WithoutUndoConsumedInputsAreDeletedAndLeaveNulls)
{
    PathShape* a = Line({ 0, 0 }, { 10, 0 });
    PathShape* b = Line({ 10, 0 }, { 20, 0 });
    PathShape* apart = Line({ 50, 0 }, { 60, 0 });
    const int before = Shape::LiveShapeCount();
    Headless h({ a, b, apart });
    EXPECT_TRUE(h.job.Run());
    ASSERT_EQ(h.job.result.size(), 3);
    EXPECT_NE(h.job.result[0], nullptr);
    EXPECT_NE(h.job.result[0], a);
    EXPECT_EQ(h.job.result[1], nullptr);
    EXPECT_EQ(h.job.result[2], apart);
    EXPECT_EQ(Shape::LiveShapeCount(), before - 1) << "two inputs gone, one joined path made";
    EXPECT_TRUE(h.job.created.isEmpty());
}

TEST(JoinShapes, NearlyClosedResultsAreClosedAtTheirMidpoint)
{
    Headless h({ Polyline({ { 0, 0.1f }, { 0, 10 }, { 10, 10 } }, false),
        Polyline({ { 10, 10 }, { 10, 0 }, { 0, -0.1f } }, false) });
    const QList<Shape*> out = h.Run();
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0]->IsClosed());
    const PathShape* p = out[0]->GetPath();
    EXPECT_EQ(p->prims().size(), 4);
    EXPECT_EQ(p->verts()[p->prims().first().p0].pos, Point2(0, 0));
}

TEST(JoinShapes, CancelLeavesEverythingAsItWasAndFreesWhatWasMade)
{
    QList<Shape*> input = RectangleSides(0, 0, 10, 10);
    input += RectangleSides(20, 0, 30, 10);
    const int before = Shape::LiveShapeCount();
    FakeSource source;
    // One update ends the comparison; the join pass updates before each slot,
    // so the first slot is joined and the next update cancels.
    source.cancelAfter = 3;
    RecordingUndo undo;
    {
        JoinShapes job;
        job.undo = &undo;
        job.progressSource = &source;
        job.progressInterval = -1;
        job.tolerance = 0.05f;
        job.setShapes(input);
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.created.isEmpty());
    }
    EXPECT_EQ(source.liveAtCancel, before + 1) << "the first rectangle was joined when the user cancelled";
    EXPECT_EQ(Shape::LiveShapeCount(), before);
    EXPECT_TRUE(undo.calls.isEmpty());
    for (Shape* s : input)
        EXPECT_EQ(s->GetPath()->prims().size(), 1);
    qDeleteAll(input);
}

TEST(JoinShapes, RecordsOneUndoGroupIntoTheCommonGroup)
{
    GroupShape group;
    group.Transform = Matrix2(Point2(5, 5));
    PathShape* a = Line({ 0, 0 }, { 10, 0 });
    PathShape* b = Line({ 10, 0 }, { 10, 10 });
    group.AddChild(a, false);
    group.AddChild(b, false);

    FakeSource source;
    RecordingUndo undo;
    JoinShapes job;
    job.undo = &undo;
    job.progressSource = &source;
    job.tolerance = 0.05f;
    job.setShapes({ a, b });
    ASSERT_TRUE(job.Run());

    EXPECT_EQ(undo.calls, (QStringList { "begin Join shapes", "select", "add to group", "delete", "end" }));
    EXPECT_EQ(undo.addedTo, &group);
    ASSERT_EQ(undo.added.size(), 1);
    EXPECT_EQ(undo.selection, undo.added);
    EXPECT_EQ(undo.deleted, (QList<Shape*> { a, b }));
    // Made in world coordinates, the path lands in the group where its
    // inputs were.
    Shape* joined = undo.added[0];
    EXPECT_EQ(joined->Parent, &group);
    EXPECT_EQ(WorldPoint(joined, joined->GetPath()->prims().first().p0), Point2(5, 5));
    EXPECT_EQ(WorldPoint(joined, joined->GetPath()->prims().last().p1), Point2(15, 15));

    ASSERT_GE(source.opened.size(), 2);
    EXPECT_EQ(source.opened[0].label, "Comparing shapes...");
    EXPECT_FALSE(source.opened[0].cancellable);
    EXPECT_EQ(source.opened[1].label, "Join Lines");
    EXPECT_EQ(source.opened[1].maximum, 2);
    EXPECT_EQ(source.opened[1].minimumDuration, 100);
    EXPECT_TRUE(source.opened[1].cancellable);
}

TEST(JoinShapes, NothingOpenRecordsNothing)
{
    std::unique_ptr<PathShape> square(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, true));
    std::unique_ptr<GroupShape> noPath(new GroupShape);
    RecordingUndo undo;
    JoinShapes job;
    job.undo = &undo;
    job.setShapes({ square.get(), noPath.get() });
    EXPECT_TRUE(job.Run());
    EXPECT_TRUE(undo.calls.isEmpty());

    JoinShapes empty;
    empty.undo = &undo;
    EXPECT_TRUE(empty.Run());
    EXPECT_TRUE(undo.calls.isEmpty());
}

TEST(JoinShapes, AnUnjoinedInputClosedByItsGapIsReplacedNotEdited)
{
    // Closing the input in place could not be undone: a closed copy is
    // recorded in its place.
    PathShape* nearlyClosed = Polyline({ { 0, 0.01f }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }, false);
    RecordingUndo undo;
    JoinShapes job;
    job.undo = &undo;
    job.tolerance = 0.05f;
    job.setShapes({ nearlyClosed });
    ASSERT_TRUE(job.Run());
    EXPECT_FALSE(nearlyClosed->IsClosed());
    EXPECT_EQ(nearlyClosed->prims().size(), 4);
    ASSERT_EQ(undo.added.size(), 1);
    EXPECT_TRUE(undo.added[0]->IsClosed());
    EXPECT_EQ(undo.deleted, (QList<Shape*> { nearlyClosed }));
    qDeleteAll(undo.added);
    delete nearlyClosed;
}

// Paths joined one after another come out as PathShape::Join makes them,
// join by join, node for node and in the same direction, however the
// pieces are ordered and wherever the joins land: chains grown from either
// end or from their middle, gaps up to the tolerance, curves whose
// controls leave the ends, nodes met twice, coordinates whose bounds round
// (far from the origin, on both sides of it), rings that close, pieces on
// other layers or moved by their own transform.
TEST(JoinShapes, APassJoinsAsJoinMakesEachJoinInTurn)
{
    struct Case
    {
        std::string name;
        std::vector<Piece> pieces;
        float tolerance;
    };
    std::vector<Case> cases;
    cases.push_back({ "a zig-zag of lines in order", Zigzag(300), 0.01f });
    std::vector<Piece> reversed = Zigzag(300);
    std::reverse(reversed.begin(), reversed.end());
    cases.push_back({ "the zig-zag listed backwards", reversed, 0.01f });
    std::vector<Piece> middle = Zigzag(300, -1234.5f, 3.3f);
    std::rotate(middle.begin(), middle.begin() + 150, middle.end());
    cases.push_back({ "a zig-zag across the origin grown from its middle", middle, 0.01f });
    std::vector<Piece> every = Zigzag(301, 5000.25f, 0.7f);
    for (size_t i = 0; i < every.size(); i += 2)
        std::reverse(every[i].points.begin(), every[i].points.end());
    cases.push_back({ "every other line drawn backwards, far from the origin", every, 0.01f });
    std::vector<Piece> ring;
    for (int i = 0; i < 64; ++i) {
        const float a = float(i) * 0.09817477f, b = float(i + 1) * 0.09817477f;
        ring.push_back({ { { 40 * std::cos(a), 40 * std::sin(a) }, { 40 * std::cos(b), 40 * std::sin(b) } },
            { Prim::Bezier } });
    }
    std::rotate(ring.begin(), ring.begin() + 20, ring.end());
    cases.push_back({ "a ring of curves that closes", ring, 0.01f });
    std::vector<Piece> star = Zigzag(40);
    star.push_back({ { { 10, 0 }, { 10, 30 } }, {} });
    star.push_back({ { { 10, 0 }, { 10.001f, -30 } }, {} });
    star.push_back({ { { 5, 0.5f }, { 5, 9 } }, {}, {}, 1 });
    cases.push_back({ "three ends at one node, and a piece on another layer", star, 0.01f });
    std::vector<Piece> moved = Zigzag(50, 100);
    for (size_t i = 0; i < moved.size(); i += 3) {
        moved[i].moved = Point2(0.001f, 0);
        moved[i].points[0].x -= 0.001f;
        moved[i].points[1].x -= 0.001f;
    }
    cases.push_back({ "pieces moved by their own transform", moved, 0.01f });
    std::vector<Piece> odd = Zigzag(120, 3);
    odd[40].tabbed = true;
    odd[80].twoChains = true;
    odd[100].tabbed = true;
    cases.push_back({ "pieces with tabs and a piece of two chains amid the lines", odd, 0.01f });
    for (unsigned seed = 0; seed < 160; ++seed) {
        const float tolerance = seed % 3 == 0 ? 0.25f : 0.01f;
        const float scale = seed % 4 == 0 ? 3000.0f : seed % 4 == 1 ? 40.0f : 1.0f;
        const float offset = seed % 5 == 0 ? -20000.0f : seed % 5 == 1 ? 777.7f : 0.0f;
        cases.push_back({ "walk " + std::to_string(seed), Walk(seed, tolerance, scale, offset), tolerance });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Shape*> plain = Make(c.pieces);
        const QList<Shape*> input = Make(c.pieces);
        std::vector<std::unique_ptr<Shape>> made;
        const QList<Shape*> expected = ReferencePass(plain, c.tolerance, made);
        QList<Shape*> got;
        {
            JoinShapes job;
            job.tolerance = c.tolerance;
            ASSERT_TRUE(job.JoinPass(input, 0, got));
            ASSERT_EQ(got.size(), expected.size());
            int differing = 0;
            for (qsizetype k = 0; k < got.size(); ++k) {
                // An input left alone comes back itself.
                if (expected[k] == plain[k]) {
                    EXPECT_EQ(got[k], input[k]) << k;
                    continue;
                }
                const std::string difference = Difference(expected[k], got[k]);
                if (!difference.empty() && ++differing <= 3)
                    ADD_FAILURE() << "slot " << k << ": " << difference;
            }
        }
        qDeleteAll(plain);
        qDeleteAll(input);
    }
}

// A chain of n lines, whatever their order, joins in work that grows with
// n: counted by what the job spends, ten times the lines cost some ten
// times the work. Each join used to copy and normalise the whole path made
// so far, n^2 / 2 nodes for the chain.
TEST(JoinShapes, AChainJoinsInWorkThatGrowsWithItsLength)
{
    const auto work = [](int n, int order) {
        std::vector<Piece> pieces = Zigzag(n, 7.25f, 0.5f);
        if (order == 1) std::reverse(pieces.begin(), pieces.end());
        if (order == 2) std::rotate(pieces.begin(), pieces.begin() + n / 2, pieces.end());
        if (order == 3) std::shuffle(pieces.begin(), pieces.end(), std::mt19937(n));
        const QList<Shape*> input = Make(pieces);
        qint64 spent = 0;
        JoinShapes job;
        job.createUndo = false;
        job.showProgress = false;
        job.tolerance = 0.01f;
        job.spend = [&spent](qint64 steps) {
            spent += steps;
            return true;
        };
        job.setShapes(input);
        EXPECT_TRUE(job.Run());
        const QList<Shape*> out = NonNull(job.result);
        EXPECT_EQ(out.size(), 1);
        if (!out.isEmpty()) {
            EXPECT_EQ(out[0]->GetPath()->prims().size(), n);
        }
        qDeleteAll(out);
        return spent;
    };
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        const qint64 small = work(1000, order);
        const qint64 large = work(10'000, order);
        EXPECT_GT(small, 1000);
        EXPECT_LT(large, 13 * small) << "the work grows faster than the chain";
    }
}

// The job spends as it goes, and a spend refused stops it as Cancel does:
// nothing made is left and the inputs stay as they were.
TEST(JoinShapes, ARefusedSpendStopsTheJobLeavingTheInputs)
{
    const QList<Shape*> input = Make(Zigzag(500));
    const int before = Shape::LiveShapeCount();
    for (const qint64 allowed : { qint64(0), qint64(100), qint64(2000) }) {
        SCOPED_TRACE(allowed);
        qint64 spent = 0;
        JoinShapes job;
        job.createUndo = false;
        job.showProgress = false;
        job.tolerance = 0.01f;
        job.spend = [&](qint64 steps) {
            spent += steps;
            return spent <= allowed;
        };
        job.setShapes(input);
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.created.isEmpty());
        EXPECT_EQ(Shape::LiveShapeCount(), before);
        for (Shape* s : input)
            EXPECT_EQ(s->GetPath()->prims().size(), 1);
    }
    qDeleteAll(input);
}

TEST(FindDuplicateShapes, FindsCopiesAtTheToleranceInEitherDirection)
{
    std::unique_ptr<PathShape> master(Line({ 0, 0 }, { 10, 0 }));
    std::unique_ptr<PathShape> copy(Line({ 0.02f, 0 }, { 10.02f, 0 }));
    std::unique_ptr<PathShape> reversed(Line({ 10, 0.01f }, { 0, 0.01f }));
    std::unique_ptr<PathShape> tooFar(Line({ 0.03f, 0 }, { 10.03f, 0 }));
    std::unique_ptr<PathShape> other(Line({ 0, 0 }, { 0, 10 }));
    QList<Shape*> duplicates, masters;
    FakeSource source;
    FindDuplicateShapes({ master.get(), other.get(), tooFar.get(), copy.get(), reversed.get() }, 0.025f,
        duplicates, masters, &source);
    EXPECT_EQ(duplicates.size(), 2);
    EXPECT_TRUE(duplicates.contains(copy.get()));
    EXPECT_TRUE(duplicates.contains(reversed.get()));
    EXPECT_EQ(masters, (QList<Shape*> { master.get(), master.get() }));
    ASSERT_EQ(source.opened.size(), 1);
    EXPECT_EQ(source.opened[0].maximum, 0);
    EXPECT_EQ(source.opened[0].minimumDuration, 200);
}

TEST(FindDuplicateShapes, IdenticalCopiesKeepTheFirstAsMasterAndDuplicatesAreNeverMasters)
{
    QList<Shape*> list;
    for (int k = 0; k < 3; ++k)
        list.append(Line({ 0, 0 }, { 5, 5 }));
    QList<Shape*> duplicates, masters;
    FindDuplicateShapes(list, 0.025f, duplicates, masters, nullptr);
    EXPECT_EQ(duplicates, (QList<Shape*> { list[1], list[2] }));
    EXPECT_EQ(masters, (QList<Shape*> { list[0], list[0] }));
    qDeleteAll(list);
}

TEST(FindDuplicateShapes, AColumnOfEqualLeftEdgesIsSweptPastWithoutMissingCopies)
{
    // Many paths share their left edge; copies far down the column are still
    // found after the sweep skips the ones far above.
    QList<Shape*> list;
    for (int k = 0; k < 50; ++k)
        list.append(Line({ 0, float(k) * 3 }, { 0, float(k) * 3 + 2 }));
    list.append(Line({ 0, 120 }, { 0, 122 }));
    list.append(Line({ 0, 3 }, { 0, 5 }));
    QList<Shape*> duplicates, masters;
    FindDuplicateShapes(list, 0.025f, duplicates, masters, nullptr);
    EXPECT_EQ(duplicates, (QList<Shape*> { list[51], list[50] }));
    EXPECT_EQ(masters, (QList<Shape*> { list[1], list[40] }));
    qDeleteAll(list);
}
