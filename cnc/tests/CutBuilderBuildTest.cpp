/*
 * Runs whole builds through the fixture and checks what they leave behind: results held by the
 * operations, the tool position, progress values, messages and dialog answers. Many tests use the
 * recording generator, whose list of calls tells fresh work from reuse; the end-of-build dialog
 * tests install generators that merely add messages. Results outlive a builder reset because the
 * operations hold them, and the reuse and array clean-up tests rely on that. Where a test builds
 * more than once, the builder is reset in between.
 */
#include "CutBuildTestSupport.h"

#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/Cut_Pocket.h"
#include "core/ShapeServices.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

#include <QJsonObject>

namespace {

// The first vertex names no X or Y, so the move starts wherever the tool stands. The second is
// checked for its height alone, so a match says nothing of where the move ends in X and Y.
bool IsRetract(const Toolpath& path, float z)
{
    return path.verts.size() == 2 && path.lines.size() == 1 && path.verts[0].x == Toolpath::NotGiven
        && path.verts[0].y == Toolpath::NotGiven && path.verts[0].z == z && path.verts[0].feed == 0
        && path.verts[1].z == z;
}

// The four operations take job positions 0 to 3. One is skipped for its output switch and one for
// having no shapes, yet they keep their positions, so the second result carries order index 3.
TEST_F(CutBuildTest, CommitsOneResultPerOutputOperationStartingWithTheRetract)
{
    Record({ OpType_Pocket });
    auto* first = AddOp<Cut_Pocket>({ Rect(0, 0), Rect(20, 0) });
    auto* off = AddOp<Cut_Pocket>({ Rect(40, 0) });
    off->doOutput = false;
    auto* empty = AddOp<Cut_Pocket>({});
    auto* last = AddOp<Cut_Pocket>({ Rect(0, 30, 5, 5) });
    Build();

    ASSERT_EQ(builder.results.size(), 2);
    EXPECT_EQ(generated, (QList<CutSetting*> { first, last }));
    const float safe = setup.SafeHeight;
    for (const auto& info : builder.results) {
        SCOPED_TRACE(info->orderIndex);
        EXPECT_TRUE(info->committed);
        EXPECT_EQ(static_cast<Cut_Cnc*>(info->operation)->result, info);
        ASSERT_FALSE(info->toolpaths.isEmpty());
        EXPECT_TRUE(IsRetract(info->toolpaths.first(), safe));
        // A plain rectangle is a single run and gives one working path. workingSources must lead
        // each of them back to a shape of the same operation.
        EXPECT_EQ(info->workingShapes.size(), info->shapes.size());
        for (Shape* w : info->workingShapes)
            EXPECT_TRUE(info->shapes.contains(builder.workingSources.value(w)));
    }
    EXPECT_EQ(builder.results[0]->toolpaths.size(), 3) << "the retract and one path per shape";
    EXPECT_EQ(builder.results[1]->orderIndex, 3);
    EXPECT_EQ(off->result, nullptr);
    EXPECT_EQ(empty->result, nullptr);
    EXPECT_EQ(off->buildIndex, 1) << "index and label are written for every operation";
    EXPECT_FALSE(off->label.isEmpty());
    EXPECT_FALSE(empty->label.isEmpty());

    // The outlines cover x 0 to 10 and 20 to 30 at y 0 to 10, and x 0 to 5 at y 30 to 35, which
    // together span 30 by 35.
    EXPECT_EQ(builder.GetPathBounds(), QRectF(0, 0, 30, 35)) << "the retracts are not counted";
    const ToolpathVert end = builder.results[1]->toolpaths.last().verts.last();
    EXPECT_EQ(builder.currentPoint.x, end.x) << "the last point of the last toolpath";
    EXPECT_EQ(builder.currentPoint.y, end.y);
    EXPECT_GE(end.y, 30.0f) << "on the last operation's shape";
    EXPECT_EQ(builder.jobShapes.size(), 3);

    // An operation that is generated is worth 2000 progress units, so two of them give 4000;
    // skipped ones add nothing.
    EXPECT_EQ(reporter.maximum, 4000);
    EXPECT_EQ(reporter.values.mid(0, 2), (QList<int> { 0, 2000 }));
    EXPECT_EQ(reporter.values.last(), 4000);
    EXPECT_TRUE(reporter.labels.contains(QStringLiteral("Computing operation paths...")));
    EXPECT_TRUE(reporter.labels.contains(QStringLiteral("Computing Pocket...")));
    EXPECT_EQ(reporter.finishes, 1);
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_FALSE(builder.cancelled);
    EXPECT_EQ(builder.progress, nullptr);
}

// The job takes every operation that has shapes, in job order; its use count
// and a job order index that a release put to -1 do not keep it out.
TEST_F(CutBuildTest, AnOperationWithShapesIsBuiltWhateverItsCountAndIndexSay)
{
    Record({ OpType_Pocket });
    auto* first = AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* second = AddOp<Cut_Pocket>({ Rect(20, 0) });
    second->useCount = 0;
    second->buildIndex = -1;
    Build();
    ASSERT_EQ(builder.results.size(), 2);
    EXPECT_EQ(generated, (QList<CutSetting*> { first, second }));
    EXPECT_EQ(second->buildIndex, 1);
}

TEST_F(CutBuildTest, NothingToBuildGivesNoResultNoMessageAndEmptyBounds)
{
    AddOp<Cut_Pocket>({ Rect(0, 0) })->doOutput = false;
    Build();
    EXPECT_TRUE(builder.results.isEmpty());
    EXPECT_EQ(reporter.maximum, 0);
    EXPECT_TRUE(reporter.boxes.isEmpty());
    EXPECT_EQ(builder.GetPathBounds(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(builder.cancelled);
}

TEST_F(CutBuildTest, RunsHeadlessWithoutReporterOrSetup)
{
    Record({ OpType_Pocket });
    auto* op = AddOp<Cut_Pocket>({ Rect(0, 0) });
    op->passDepth = 20; // a warning: nobody is asked, the build goes on
    builder.Build(&registry, origin, nullptr, nullptr, nullptr);
    ASSERT_TRUE(op->result);
    // With no setup passed in, the builder provides one itself, and the result takes its safe
    // height from there.
    ASSERT_TRUE(builder.projectSetup);
    EXPECT_EQ(op->result->safeZ, builder.projectSetup->SafeHeight);
    EXPECT_FALSE(builder.cancelled);

    op->passDepth = 0; // an error still stops the job
    builder.Reset();
    // Reset leaves a committed result in its operation, so it is cleared by hand here. Otherwise
    // the null check below could be looking at the result of the first build.
    op->ClearResults();
    builder.Build(&registry, origin, nullptr, nullptr, nullptr);
    EXPECT_EQ(op->result, nullptr);
    EXPECT_TRUE(builder.cancelled);
}

// The generator notes the call but writes no path. A retract is put in front of existing
// toolpaths, so the empty list stays empty, while the result is still committed and handed to the
// operation.
TEST_F(CutBuildTest, AnOperationWithoutToolpathsIsCommittedWithoutARetract)
{
    builder.generatorOverrides[OpType_Pocket]
        = [this](const std::shared_ptr<OP_INFO>& info, Shape*) { generated.append(info->operation); };
    auto* op = AddOp<Cut_Pocket>({ Rect(0, 0) });
    Build();
    ASSERT_EQ(builder.results.size(), 1);
    EXPECT_TRUE(builder.results[0]->toolpaths.isEmpty());
    EXPECT_EQ(op->result, builder.results[0]);
    EXPECT_EQ(builder.currentPoint.x, origin.x) << "nothing moved the tool";
}

TEST_F(CutBuildTest, UnchangedProjectReusesEveryResult)
{
    Record({ OpType_Pocket });
    auto* a = AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* b = AddOp<Cut_Pocket>({ Rect(20, 0) });
    Build();
    const auto firstA = a->result, firstB = b->result;
    ASSERT_TRUE(firstA && firstB);

    // Rebuild clears the recorded calls, so an empty list afterwards means that no generator ran.
    // The operations still hold the first results, which come back as the same objects, and with
    // no work left the progress maximum is 0.
    Rebuild();
    EXPECT_TRUE(generated.isEmpty());
    EXPECT_EQ(reporter.maximum, 0);
    EXPECT_EQ(a->result, firstA);
    EXPECT_EQ(b->result, firstB);
    EXPECT_EQ(builder.results, (QList<std::shared_ptr<OP_INFO>> { firstA, firstB }));
    EXPECT_EQ(builder.currentPoint.x, origin.x) << "reused results do not move the tool";
    EXPECT_EQ(builder.currentPoint.y, origin.y);
    EXPECT_EQ(builder.jobShapes.size(), 2);
}

TEST_F(CutBuildTest, HeightsAndShapeChangesInvalidateTheCachedResult)
{
    struct Case
    {
        const char* label;
        std::function<void(CutBuildTest&, Cut_Pocket*)> change;
        bool regenerates;
    } cases[] = {
        { "nothing", [](CutBuildTest&, Cut_Pocket*) {}, false },
        { "safe height", [](CutBuildTest& t, Cut_Pocket*) { t.setup.SafeZ += 1; }, true },
        { "retract height", [](CutBuildTest& t, Cut_Pocket*) { t.setup.RetractZ += 1; }, true },
        { "stock thickness", [](CutBuildTest& t, Cut_Pocket*) { t.setup.MaxDepth += 1; }, true },
        { "shape added", [](CutBuildTest& t, Cut_Pocket* op) { t.registry.AssignShape(t.Rect(50, 50), op); },
            true },
        { "shape edited",
            [](CutBuildTest& t, Cut_Pocket* op) {
                // The shape stays the same object, so a cache that compared pointers alone would
                // miss this edit.
                t.registry.ShapesOf(op).first()->Translate({ 1, 0 });
            },
            true },
    };
    // The setup is not restored between cases and its heights add up. That does no harm, because a
    // case builds once under the current heights and then looks at the change made between its two
    // builds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        builder.Reset();
        registry.Clear();
        Record({ OpType_Pocket });
        auto* op = AddOp<Cut_Pocket>({ Rect(0, 0) });
        Build();
        const auto first = op->result;
        ASSERT_TRUE(first);
        c.change(*this, op);
        Rebuild();
        EXPECT_EQ(generated.size(), c.regenerates ? 1 : 0);
        EXPECT_EQ(op->result != first, c.regenerates);
        EXPECT_EQ(reporter.maximum, c.regenerates ? 2000 : 0);
    }
}

TEST_F(CutBuildTest, CancelKeepsEarlierResultsAndDropsTheCancelledOne)
{
    Record({ OpType_Pocket });
    auto* a = AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* b = AddOp<Cut_Pocket>({ Rect(20, 0) });
    auto* c = AddOp<Cut_Pocket>({ Rect(40, 0) });
    a->passDepth = 20; // longer than the flute: a warning to show at the end
    // The first poll passes and the second cancels. By then the generator has run for a and b, but
    // b is not yet committed and c has not been started.
    reporter.cancelAtPoll = 2;
    Build();

    EXPECT_TRUE(builder.cancelled);
    EXPECT_EQ(generated, (QList<CutSetting*> { a, b }));
    ASSERT_TRUE(a->result);
    EXPECT_TRUE(a->result->committed);
    EXPECT_EQ(b->result, nullptr);
    // The list has an entry for all three operations although c was never generated, so code that
    // reads results must look at committed.
    ASSERT_EQ(builder.results.size(), 3);
    EXPECT_FALSE(builder.results[1]->committed);
    // The retract is added on commit, so the abandoned entry still begins with the path its
    // generator wrote.
    EXPECT_FALSE(IsRetract(builder.results[1]->toolpaths.first(), setup.SafeHeight)) << "not prefixed";
    EXPECT_EQ(c->result, nullptr);
    const ToolpathVert end = a->result->toolpaths.last().verts.last();
    EXPECT_EQ(builder.currentPoint.x, end.x) << "left where the committed operation ended";
    EXPECT_LE(end.x, 10.0f);
    EXPECT_EQ(reporter.finishes, 1);
    ASSERT_EQ(reporter.boxes.size(), 1) << "the end-of-build messages still appear";
    EXPECT_EQ(reporter.boxes[0].kind, QStringLiteral("twoButtons"));

    // The cancelled operation is generated again next time, the first is reused.
    reporter = FakeReporter();
    Rebuild();
    EXPECT_EQ(generated, (QList<CutSetting*> { b, c }));
}

TEST_F(CutBuildTest, AnErrorStopsLaterGeneratorsWhileEveryCheckRuns)
{
    Record({ OpType_Pocket });
    auto* fine = AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* broken = AddOp<Cut_Pocket>({ Rect(20, 0) });
    broken->passDepth = 0;
    auto* later = AddOp<Cut_Pocket>({ Rect(40, 0) });
    // Checks go on after the first error, so this operation collects its own messages although it
    // follows the broken one and is never generated.
    later->startDepth = 50; // below the bottom of the stock: a warning
    later->spindleSpeed = 0; // and an error
    Build();

    EXPECT_EQ(generated, (QList<CutSetting*> { fine }));
    EXPECT_TRUE(fine->result);
    EXPECT_EQ(broken->result, nullptr);
    EXPECT_EQ(later->result, nullptr);
    EXPECT_TRUE(broken->messages.errors.contains(QStringLiteral("Has a zero Pass Depth")));
    EXPECT_TRUE(later->messages.warnings.contains(
        QStringLiteral("Has the Start Depth set below the bottom of the workpiece")));
    EXPECT_EQ(later->messages.errors.size(), 1);
    EXPECT_TRUE(builder.cancelled);

    ASSERT_EQ(reporter.boxes.size(), 1);
    const FakeReporter::Box& box = reporter.boxes[0];
    EXPECT_EQ(box.kind, QStringLiteral("critical"));
    EXPECT_EQ(box.title, QStringLiteral("Error while generating cuts"));
    // The box lists errors alone, grouped under the operation labels in job order; the warning of
    // the last operation is left out.
    EXPECT_EQ(box.text,
        QStringLiteral("<em>") + broken->label
            + QStringLiteral("</em><ul><li>Has a zero Pass Depth<br/></li></ul>") + QStringLiteral("<em>")
            + later->label + QStringLiteral("</em><ul><li>") + later->messages.errors.first()
            + QStringLiteral("<br/></li></ul>"));
}

TEST_F(CutBuildTest, EndOfBuildDialogsFollowTheTroubleshootMark)
{
    struct Case
    {
        const char* label;
        bool error;
        bool mark;
        // Counts the buttons in the order they are passed to the reporter: 0 ignores the warnings,
        // 1 troubleshoots and 2 cancels.
        int choice; // answer of the three-button box
        bool accept; // answer of the two-button and yes/no boxes
        const char* kind;
        // Errors leave the build cancelled whatever the answer. With warnings, choosing the
        // troubleshooter cancels as well, as the escape row shows.
        bool cancelled;
        bool troubleshoot;
    } cases[] = {
        { "warnings, continue", false, false, 0, true, "twoButtons", false, false },
        { "warnings, cancel", false, false, 0, false, "twoButtons", true, false },
        { "marked warnings, continue", false, true, 0, true, "choice", false, false },
        { "marked warnings, escape", false, true, 1, true, "choice", true, true },
        { "marked warnings, cancel", false, true, 2, true, "choice", true, false },
        { "errors", true, false, 0, true, "critical", true, false },
        { "marked errors, yes", true, true, 0, true, "askCritical", true, true },
        { "marked errors, no", true, true, 0, false, "askCritical", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        builder.Reset();
        registry.Clear();
        reporter = FakeReporter();
        reporter.choiceAnswer = c.choice;
        reporter.twoButtonAnswer = c.accept;
        reporter.criticalAnswer = c.accept;
        // The case is captured by reference, which holds because the build runs within the same
        // turn of the loop and the next turn installs a new generator.
        builder.generatorOverrides[OpType_Pocket] = [&c](const std::shared_ptr<OP_INFO>& info, Shape*) {
            OperationMessages& m = info->operation->messages;
            for (const char* text : { "one", "two", "three" })
                c.error ? AddOperationError(m, QString::fromLatin1(text), c.mark)
                        : AddOperationWarning(m, QString::fromLatin1(text), c.mark);
        };
        AddOp<Cut_Pocket>({ Rect(0, 0) });
        Build();
        ASSERT_EQ(reporter.boxes.size(), 1);
        const FakeReporter::Box& box = reporter.boxes[0];
        EXPECT_EQ(box.kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(builder.cancelled, c.cancelled);
        EXPECT_EQ(builder.troubleshootRequested, c.troubleshoot);
        if (c.error) {
            EXPECT_EQ(
                box.text.endsWith(QStringLiteral("<em>Would you like to run the troubleshooter?</em><ul>")),
                c.mark);
            continue;
        }
        EXPECT_EQ(box.title, QStringLiteral("Troubleshooting"));
        EXPECT_TRUE(box.text.contains(QStringLiteral("<li>three<br/></li></ul>")));
        // The padding is part of the button text: 8 spaces on both sides of the long label, 24 on
        // both sides of the short ones. Comparing the whole list also fixes the order, with the
        // troubleshooter in the middle when it is offered.
        const QString ignore
            = QString(8, ' ') + QStringLiteral("Ignore Warnings and Continue") + QString(8, ' ');
        const QString cancel = QString(24, ' ') + QStringLiteral("Cancel") + QString(24, ' ');
        const QString troubleshoot = QString(24, ' ') + QStringLiteral("Troubleshoot") + QString(24, ' ');
        EXPECT_EQ(box.buttons,
            (c.mark ? QStringList { ignore, troubleshoot, cancel } : QStringList { ignore, cancel }));
    }
}

TEST_F(CutBuildTest, TroubleshooterNotOfferedWhenSwitchedOff)
{
    builder.troubleshooterOffered = false;
    // The warning is marked, which would bring up the three-button box if the troubleshooter were
    // offered. Getting the two-button box shows that the switch wins over the mark.
    builder.generatorOverrides[OpType_Pocket] = [](const std::shared_ptr<OP_INFO>& info, Shape*) {
        AddOperationWarning(info->operation->messages, QStringLiteral("w"), true);
    };
    AddOp<Cut_Pocket>({ Rect(0, 0) });
    Build();
    ASSERT_EQ(reporter.boxes.size(), 1);
    EXPECT_EQ(reporter.boxes[0].kind, QStringLiteral("twoButtons"));
}

TEST_F(CutBuildTest, ToolChangerRefusesTwoToolsWithOneNumber)
{
    Record({ OpType_Pocket });
    auto* a = AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* b = AddOp<Cut_Pocket>({ Rect(20, 0) });
    a->ToolDef.index = 3;
    b->ToolDef.index = 3;
    const QJsonObject atc { { QStringLiteral("HasATC"), true } };
    Build(&atc);
    EXPECT_FALSE(builder.cancelled) << "the same tool twice passes";
    EXPECT_EQ(builder.results.size(), 2);

    // Both operations keep number 3 but now differ in diameter, so the number no longer stands for
    // one tool. The table shows that the refusal needs a device whose setting is present and true.
    b->ToolDef.diameter = 6;
    struct Case
    {
        const char* label;
        QJsonObject device;
        bool withDevice;
        bool refused;
    } cases[] = {
        { "changer", atc, true, true },
        { "no changer", QJsonObject { { QStringLiteral("HasATC"), false } }, true, false },
        { "setting missing", QJsonObject {}, true, false },
        { "no device", QJsonObject {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        builder.Reset();
        reporter = FakeReporter();
        Build(c.withDevice ? &c.device : nullptr);
        EXPECT_EQ(builder.cancelled, c.refused);
        if (!c.refused) continue;
        // The refusal comes before a result is made or progress is started, so there is nothing to
        // roll back or to finish.
        EXPECT_TRUE(builder.results.isEmpty());
        EXPECT_EQ(reporter.starts, 0) << "no progress dialog";
        ASSERT_EQ(reporter.boxes.size(), 1);
        EXPECT_EQ(reporter.boxes[0].kind, QStringLiteral("critical"));
        EXPECT_EQ(reporter.boxes[0].title, QStringLiteral("Automatic Tool Changer Issue"));
        EXPECT_EQ(reporter.boxes[0].text,
            QStringLiteral("Your device has an ATC enabled but at least 2 tools use the same tool number. "
                           "Unable to proceed."));
    }
}

TEST_F(CutBuildTest, ToolLayerShapesAndDisallowedShapesAreIgnored)
{
    Record({ OpType_Pocket });
    Layer toolLayer;
    toolLayer.type = 2;
    PathShape* onToolLayer = Rect(0, 0);
    onToolLayer->SetLayer(&toolLayer);
    PathShape* kept = Rect(20, 0);
    PathShape* notAllowed = Rect(40, 0);
    auto* op = AddOp<Cut_Pocket>({ onToolLayer, kept, notAllowed });
    auto* toolOnly = AddOp<Cut_Pocket>({ Rect(60, 0) });
    registry.ShapesOf(toolOnly).first()->SetLayer(&toolLayer);
    builder.restrictToAllowed = true;
    // The tool-layer shapes are listed as allowed too, so the layer alone can be what keeps them
    // out. The third rectangle tests the other rule: it is on no tool layer but is missing from
    // this list.
    builder.allowedShapes = { onToolLayer, kept, registry.ShapesOf(toolOnly).first() };
    Build();
    ASSERT_EQ(builder.results.size(), 1);
    EXPECT_EQ(builder.results[0]->operation, op);
    EXPECT_EQ(builder.results[0]->shapes, QList<Shape*> { kept });
    EXPECT_EQ(toolOnly->result, nullptr);
}

// This type gets its working paths one at a time, so three shapes mean three generator calls that
// write into one shared result. The retract and three paths make four toolpaths.
TEST_F(CutBuildTest, DogboneGeneratorRunsOncePerWorkingPath)
{
    Record({ OpType_DogBoneSlot });
    AddOp<Cut_DogBoneSlot>({ Rect(0, 0), Rect(20, 0), Rect(40, 0) });
    Build();
    EXPECT_EQ(generated.size(), 3);
    ASSERT_EQ(builder.results.size(), 1);
    EXPECT_EQ(builder.results[0]->toolpaths.size(), 4);
    EXPECT_TRUE(reporter.labels.contains(QStringLiteral("Computing Dogbone...")));
}

TEST_F(CutBuildTest, ATinyGapAtTheEndIsClosedWithoutAStrayVertex)
{
    // A slot drawn as an open outline whose end stops just short of its start.
    auto* outline = new PathShape;
    const int a = outline->AddVert(Point2 { 0, 0 });
    const int b = outline->AddVert(Point2 { 20, 0 });
    const int c = outline->AddVert(Point2 { 20, 8 });
    const int d = outline->AddVert(Point2 { 0, 8 });
    // This point lies 0.0001 from the start, close enough to be merged with it. Five vertices and
    // four lines go in and four of each must come out, with the lines renumbered to indices 0 to
    // 3.
    const int e = outline->AddVert(Point2 { 0, 0.0001f });
    outline->AddPrim(Prim::Line, a, b);
    outline->AddPrim(Prim::Line, b, c);
    outline->AddPrim(Prim::Line, c, d);
    outline->AddPrim(Prim::Line, d, e);
    Own(outline);
    // No recording generator is installed in this test, so the builder's own one has to cut the
    // merged outline, with a tool of 6 in a slot 8 wide.
    auto* slot = AddOp<Cut_DogBoneSlot>({ outline });
    slot->ToolDef.diameter = 6;
    slot->ToolDef.length = 20;
    slot->stepOver = 0.5f;
    Build();

    ASSERT_EQ(builder.results.size(), 1);
    const auto& info = builder.results[0];
    ASSERT_EQ(info->workingShapes.size(), 1);
    auto* working = static_cast<PathShape*>(info->workingShapes[0]);
    EXPECT_TRUE(working->IsClosed());
    EXPECT_EQ(working->prims().size(), 4);
    EXPECT_EQ(working->verts().size(), 4) << "the start merged into the end leaves no unused vertex";
    for (const Prim& p : working->prims()) {
        EXPECT_LT(p.p0, 4);
        EXPECT_LT(p.p1, 4);
    }
    EXPECT_EQ(info->toolpaths.size(), 2) << "the retract and the slot";
}

TEST_F(CutBuildTest, PathsOfSeveralRunsBecomeOneWorkingPathPerRun)
{
    Record({ OpType_Pocket });
    PathShape* both = Rect(0, 0);
    std::unique_ptr<PathShape> inner(MakeRect(2, 2, 4, 4));
    both->AppendPath(*inner);
    Shape* single = Rect(20, 0);
    AddOp<Cut_Pocket>({ both, single });
    Build();
    ASSERT_EQ(builder.results.size(), 1);
    const auto& info = builder.results[0];
    // The first shape holds two separate runs, an outline and one inside it, and yields two
    // working paths; the single rectangle adds the third. Both of the first two map back to the
    // same design shape.
    ASSERT_EQ(info->workingShapes.size(), 3);
    int fromBoth = 0;
    for (Shape* w : info->workingShapes) {
        EXPECT_EQ(w->GetType(), ShapeType::Path);
        EXPECT_TRUE(w->IsWorldCopy());
        EXPECT_EQ(static_cast<PathShape*>(w)->prims().size(), 4);
        fromBoth += builder.workingSources.value(w) == both;
    }
    EXPECT_EQ(fromBoth, 2);
}

TEST_F(CutBuildTest, ArrayCopiesJoinTheOperationsOfTheirSource)
{
    Record({ OpType_Pocket });
    PathShape* source = Rect(0, 0);
    auto* array = Own(new ArrayShape);
    array->Params.Columns = 3;
    array->AddSourceShapes({ source });
    auto* op = AddOp<Cut_Pocket>({ source });
    builder.restrictToAllowed = true;
    // The source is not listed itself; it gets in through the array that owns it.
    builder.allowedShapes = { array };
    Build();

    ASSERT_EQ(builder.results.size(), 1);
    EXPECT_EQ(builder.results[0]->shapes.size(), 3) << "the source and two copies";
    EXPECT_EQ(builder.ownedArrayCopies.size(), 2);
    EXPECT_EQ(builder.arrayLeafShapes.size(), 2);
    EXPECT_EQ(registry.ShapesOf(op).size(), 1) << "the registry keeps only the design shapes";
    // Three outlines 10 wide that span 40 leave gaps of 10 in total, so the copies were moved into
    // place and not just counted.
    EXPECT_FLOAT_EQ(float(builder.GetPathBounds().width()), 40.0f);

    // Copies are always new, so an arrayed operation is built again.
    Rebuild();
    EXPECT_EQ(generated.size(), 1);
    EXPECT_EQ(builder.ownedArrayCopies.size(), 2);
    builder.Reset();
    EXPECT_TRUE(builder.ownedArrayCopies.isEmpty());
    // Reset deletes the copies while the operation still holds the result. The result's shape list
    // therefore has to shrink from three entries to the source, or it would keep dangling
    // pointers.
    EXPECT_EQ(op->result->shapes, QList<Shape*> { source }) << "no pointer to a deleted copy is kept";
    source->OwnerArray = nullptr;
}

TEST_F(CutBuildTest, DeletedArrayCopiesLeaveNoLinksInCommittedWorkingShapes)
{
    Record({ OpType_Pocket });
    // The leaf sits in a group inside the arrayed group.
    auto* sourceGroup = Own(new GroupShape);
    auto* innerGroup = new GroupShape;
    PathShape* leaf = MakeRect(0, 0, 5, 5);
    innerGroup->AddChild(leaf, true);
    sourceGroup->AddChild(innerGroup, true);
    auto* array = Own(new ArrayShape);
    array->Params.Columns = 2;
    array->AddSourceShapes({ sourceGroup });
    auto* op = AddOp<Cut_Pocket>({ leaf });
    Build();
    ASSERT_TRUE(op->result);
    ASSERT_EQ(op->result->workingShapes.size(), 2) << "the leaf and its copy";

    // Must be filled before Reset, while the copies can still be walked. From a leaf the climb
    // through Parent adds the leaf and the groups between it and the top copy, which is already in
    // the set. The null test ends the climb if a chain does not reach that copy.
    QSet<const Shape*> copies;
    for (Shape* copy : std::as_const(builder.ownedArrayCopies)) {
        copies.insert(copy);
        for (Shape* s : CollectLeafShapes(copy))
            for (; s && s != copy; s = s->Parent)
                copies.insert(s);
    }
    // Establishes that there is a link to remove. Without one, the checks after Reset would pass
    // without proving anything.
    bool linked = false;
    for (Shape* w : std::as_const(op->result->workingShapes))
        linked = linked || copies.contains(w->OriginGroup) || copies.contains(w->UsedBy);
    ASSERT_TRUE(linked) << "a copy's working path is linked to the copied group";

    // From here on the pointers in the set are dangling. They serve as addresses to compare and
    // must not be dereferenced.
    builder.Reset();
    ASSERT_TRUE(op->result) << "the result lives on in its operation";
    for (Shape* w : std::as_const(op->result->workingShapes)) {
        EXPECT_FALSE(copies.contains(w->OriginGroup)) << "no link to a deleted copy";
        EXPECT_FALSE(copies.contains(w->UsedBy));
    }
    sourceGroup->OwnerArray = nullptr;
}

TEST_F(CutBuildTest, ArraysAreFoundThroughParentsAndInsideGroups)
{
    auto* sourceGroup = Own(new GroupShape);
    PathShape* leaf = MakeRect(0, 0, 5, 5);
    sourceGroup->AddChild(leaf, true);
    auto* owner = Own(new ArrayShape);
    owner->AddSourceShapes({ sourceGroup });
    auto* holder = Own(new GroupShape);
    auto* inner = new ArrayShape;
    holder->AddChild(inner, true);

    QList<ArrayShape*> found;
    // With true the search also climbs, so the leaf leads to its group and on to the array that
    // owns it. With false it looks inside the given shape, where the holder has the second array.
    // The third call meets the first array again and must not add it twice.
    builder.CollectArrays(leaf, found, true);
    builder.CollectArrays(holder, found, false);
    builder.CollectArrays(sourceGroup, found, true);
    EXPECT_EQ(found, (QList<ArrayShape*> { owner, inner })) << "each once, in first-seen order";
    found.clear();
    builder.CollectArrays(leaf, found, false);
    EXPECT_TRUE(found.isEmpty()) << "without walking up a leaf names no array";

    EXPECT_FALSE(builder.IsShapeAllowed(nullptr));
    EXPECT_FALSE(builder.IsShapeAllowed(leaf));
    builder.allowedShapes = { owner };
    EXPECT_TRUE(builder.IsShapeAllowed(leaf)) << "allowed through the array that owns its group";
    // The array is taken off the list so that the next check can pass through arrayLeafShapes
    // alone.
    builder.allowedShapes.clear();
    builder.arrayLeafShapes = { leaf };
    EXPECT_TRUE(builder.IsShapeAllowed(leaf));
    sourceGroup->OwnerArray = nullptr;
}

TEST_F(CutBuildTest, BuildNeverRewritesAStoredOperationSetting)
{
    Record({ OpType_Pocket });
    auto* op = AddOp<Cut_Pocket>({ Rect(0, 0) });
    // These values contradict one another: the start lies deeper than the end, one pass is longer
    // than either depth, and there is no step-over. A build that corrected them in the operation
    // instead of in values of its own would change the JSON compared at the end.
    op->passDepth = 40;
    op->startDepth = 30;
    op->finalDepth = 20;
    op->stepOver = 0;
    const QJsonObject before = op->ToJson(false);
    Build();
    EXPECT_FALSE(op->messages.warnings.isEmpty());
    EXPECT_EQ(op->ToJson(false), before);
}

} // namespace
