#include "geometry/JoinShapes.h"

#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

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
