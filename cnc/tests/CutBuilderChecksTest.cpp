/*
 * Runs the builder over small, mostly valid operations and compares the messages, labels and
 * results it leaves behind with exact expectations. A test puts operations and shapes into the
 * fixture's registry, calls Build and then reads the warnings and errors from the operation
 * itself. Stubbed generators only note which operation reached them, so an empty list after an
 * error shows that the build stopped in time. Tests that loop over cases share one builder and one
 * registry, so these have to be emptied before the next case. The last test also swaps
 * application-wide pointers and puts them back.
 */
#include "CutBuildTestSupport.h"

#include "app/Preferences.h"
#include "cnc/Cut_Bore.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Face.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/Layer.h"

#include <functional>

namespace {

// Stand-ins for shape kinds that only differ here by their type.
class FakeRectShape : public PathShape
{
public:
    ShapeType GetType() const override { return ShapeType::Rect; }
};

class FakeEllipseShape : public PathShape
{
public:
    ShapeType GetType() const override { return ShapeType::Ellipse; }
};

// Takes path over: it is deleted here, so pass a freshly made one and use only the returned shape.
// Just the primitives and vertices are carried across; a layer or tabs set on path would be lost.
template<typename T> T* FromPath(PathShape* path)
{
    auto* shape = new T;
    shape->Prims = path->Prims;
    shape->Verts = path->Verts;
    delete path;
    return shape;
}

// A circle of four cubic arcs, as circles are drawn.
PathShape* MakeBezierCircle(float cx, float cy, float r)
{
    // Handle length for a quarter circle as a fraction of the radius, 4/3 * (sqrt(2) - 1).
    constexpr float k = 0.5522847498f;
    auto* path = new PathShape;
    const Point2 pts[4] = { { cx + r, cy }, { cx, cy + r }, { cx - r, cy }, { cx, cy - r } };
    // Unit directions of travel at the four points, in the same order as pts. The two arrays must
    // stay in step, or the handles would point off the circle.
    const Point2 tangents[4] = { { 0, 1 }, { -1, 0 }, { 0, -1 }, { 1, 0 } };
    for (int i = 0; i < 4; ++i) {
        Vert v;
        v.pos = pts[i];
        // c0 lies ahead of the vertex and c1 behind it, which gives an arc the handle leaving its
        // start and the one entering its end. For centre (30, 50) and radius 50 the first vertex
        // is (80, 50), with c0 at about (80, 77.6) and c1 at about (80, 22.4).
        v.c0 = { pts[i].x + k * r * tangents[i].x, pts[i].y + k * r * tangents[i].y };
        v.c1 = { pts[i].x - k * r * tangents[i].x, pts[i].y - k * r * tangents[i].y };
        path->AddVert(v);
    }
    // The modulo closes the outline: the last arc runs from vertex 3 back to vertex 0.
    for (int i = 0; i < 4; ++i)
        path->AddPrim(Prim::Bezier, i, (i + 1) % 4);
    return path;
}

// An operation of the kind with sound depths, pass and spindle speed, then changed by f.
template<typename T> std::function<Cut_Cnc*()> Make(std::function<void(T&)> f)
{
    // Gives back a factory, so an operation comes into being only when its case runs. Returning
    // the base pointer lets factories for different kinds share one table column. f is held by
    // value because the lambda passed in is a temporary, and it runs last so that its values win
    // over the ones set here.
    return [f]() -> Cut_Cnc* {
        auto* op = new T;
        op->startDepth = 0;
        op->finalDepth = 3;
        op->passDepth = 1;
        op->spindleSpeed = 5000;
        f(*op);
        return op;
    };
}

// Checks without generators: every kind's generator is switched off, so the
// real ones never run on these minimal operations.
class CutBuildChecks : public CutBuildTest
{
protected:
    void SetUp() override
    {
        // Relies on the kinds being numbered without gaps between these two ends, both included. A
        // kind numbered outside them would keep its real generator.
        for (int type = OpType_Profile; type <= OpType_VCarveInlayPocket; ++type)
            builder.generatorOverrides[type]
                = [this](const std::shared_ptr<OP_INFO>& info, Shape*) { generated.append(info->operation); };
    }
};

// Each case builds one operation on one rectangle and looks for one text in one list. Other
// messages are not looked at, so a case with present set to false says nothing about further
// warnings or errors.
TEST_F(CutBuildChecks, CheckTable)
{
    // The messages are HTML, where ordinary spaces in a row would collapse into one. The count
    // must match the builder's text exactly.
    const QString indent = QStringLiteral("&nbsp;").repeated(12);
    const QString flute = QStringLiteral("Has the Pass Depth set greater than the flute length of the tool");
    const QString depths = QStringLiteral("Has the Final Depth set less than or equal to Start Depth");
    const QString zeroPass = QStringLiteral("Has a zero Pass Depth");
    const QString zeroStep = QStringLiteral("Has a zero Stepover");
    const QString pierce = QStringLiteral("Will drill so the tip of the bit will pierce into the bed.");
    const QString spindle = QStringLiteral("Has a spindle speed set below 1 RPM<br>") + indent
        + QStringLiteral(" - 0 RPM is only allowed for a SCRIBE tool");
    enum List
    {
        Warning,
        Error
    };
    // list names where the text is looked for, and present says whether it has to be there. A
    // false entry mostly pairs with a true one that differs in a single setting, which pins down
    // the condition behind the message.
    struct Case
    {
        const char* label;
        std::function<Cut_Cnc*()> make;
        List list;
        QString text;
        bool present;
    };
    const auto pocket = [](std::function<void(Cut_Pocket&)> f) { return Make<Cut_Pocket>(f); };
    // The tool is made a drill with a 118 degree point before f runs, so a case can still change
    // either. The angle matters to the cases about the tip reaching the bed.
    const auto drill = [](std::function<void(Cut_Drill&)> f) {
        return Make<Cut_Drill>([f](Cut_Drill& d) {
            d.ToolDef.type = ToolKind_Drill;
            d.ToolDef.includedAngle = 118;
            f(d);
        });
    };
    const auto texturing = [](float minLength, float maxLength) {
        return Make<Cut_Texturing>([=](Cut_Texturing& t) {
            t.minLength = minLength;
            t.maxLength = maxLength;
        });
    };
    // A feed below the form's range, as only a file or a library holds it.
    const auto slow = [](const char* field, const char* value, const char* least) {
        return QStringLiteral("Has a %1 of %2, below the smallest the operation takes (%3)")
            .arg(QLatin1String(field), QLatin1String(value), QLatin1String(least));
    };
    // Both uses hold the same scale of 0.5 and differ only in the switch. The message prints it as
    // 0.5 %, so the field holds a percentage and not a fraction.
    const auto scaled = [pocket](bool used) {
        return pocket([used](Cut_Pocket& p) {
            p.useInitialFeedScale = used;
            p.initialFeedScale = 0.5f;
        });
    };
    const QString smallScale
        = QStringLiteral("Has an Initial Feed Scale of 0.5 %, below the smallest the operation takes (1 %)");
    // Limits are tested at the value and just beside it, and they do not all fall the same way. A
    // feed of exactly 0.1 is accepted and 0.099 is not; a pass depth equal to the flute, 12,
    // already warns and 11.9 does not; a stepover of 0.001 still counts as zero and 0.0011 does
    // not.
    const Case cases[] = {
        { "feed below the form's", pocket([](Cut_Pocket& p) { p.feedRate = 0.099f; }), Error,
            slow("Feed Rate", "0.099 mm/s", "0.1 mm/s"), true },
        { "a feed of almost nothing", pocket([](Cut_Pocket& p) { p.feedRate = 1e-7f / 60; }), Error,
            slow("Feed Rate", "1.667e-09 mm/s", "0.1 mm/s"), true },
        { "the form's least feed", pocket([](Cut_Pocket& p) { p.feedRate = 0.1f; }), Error,
            slow("Feed Rate", "0.1 mm/s", "0.1 mm/s"), false },
        { "plunge below the form's", pocket([](Cut_Pocket& p) { p.plungeRate = 0; }), Error,
            slow("Plunge", "0 mm/s", "0.1 mm/s"), true },
        { "ramp feed below the form's", pocket([](Cut_Pocket& p) { p.rampRate = 0.05f; }), Error,
            slow("Ramp Feed", "0.05 mm/s", "0.1 mm/s"), true },
        { "facing has no ramp feed", Make<Cut_Face>([](Cut_Face& f) { f.rampRate = 0; }), Error,
            slow("Ramp Feed", "0 mm/s", "0.1 mm/s"), false },
        { "drills have no cutting feed", drill([](Cut_Drill& d) { d.feedRate = 0; }), Error,
            slow("Feed Rate", "0 mm/s", "0.1 mm/s"), false },
        { "drill retract below the form's", drill([](Cut_Drill& d) { d.retractRate = 0.01f; }), Error,
            slow("Retract Rate", "0.01 mm/s", "0.1 mm/s"), true },
        { "initial feed scale below the form's", scaled(true), Error, smallScale, true },
        { "initial feed scale not used", scaled(false), Error, smallScale, false },
        { "pass depth equal to the flute", pocket([](Cut_Pocket& p) { p.passDepth = 12; }), Warning, flute,
            true },
        { "pass depth below the flute", pocket([](Cut_Pocket& p) { p.passDepth = 11.9f; }), Warning, flute,
            false },
        { "drills may pass the flute", drill([](Cut_Drill& d) { d.passDepth = 20; }), Warning, flute, false },
        { "zero chamfer width", Make<Cut_Chamfer>([](Cut_Chamfer& c) { c.chamferWidth = 0; }), Warning,
            QStringLiteral("Has zero chamfer width"), true },
        { "final depth at start depth", pocket([](Cut_Pocket& p) { p.finalDepth = p.startDepth; }), Warning,
            depths, true },
        { "spot drill has no depth range", drill([](Cut_Drill& d) {
             // With the start at 0, a final depth of 0 would warn for a plunge drill, as a later
             // case shows. Entry type 2 alone keeps the warning away.
             d.drillEntryType = 2;
             d.finalDepth = 0;
         }),
            Warning, depths, false },
        { "countersink has no depth range", drill([](Cut_Drill& d) {
             d.drillEntryType = 3;
             d.finalDepth = 0;
         }),
            Warning, depths, false },
        { "plunge drill has one", drill([](Cut_Drill& d) { d.finalDepth = 0; }), Warning, depths, true },
        { "v-carve has no depth range", Make<Cut_VCarve>([](Cut_VCarve& v) { v.finalDepth = 0; }), Warning,
            depths, false },
        { "zero max length", texturing(0, 0), Error, QStringLiteral("Has a zero Max Length"), true },
        { "max below min", texturing(5, 2), Warning,
            QStringLiteral("Has the Max Length set less than the Min Length"), true },
        { "max below min not told with zero max", texturing(5, 0), Warning,
            QStringLiteral("Has the Max Length set less than the Min Length"), false },
        { "v-carve limited to zero depth", Make<Cut_VCarve>([](Cut_VCarve& v) {
             // Both settings are needed for the error: the limit has to be switched on and its
             // depth has to be zero.
             v.useMaxDepth = true;
             v.maxDepth = 0;
         }),
            Error, QStringLiteral("Is set to limit the maximum depth, but has a zero Max Depth"), true },
        { "inlay plugs are not limited that way", Make<Cut_VCarveInlayPlug>([](Cut_VCarveInlayPlug& v) {
             // The same two settings as in the v-carve case above, so only the kind of operation
             // accounts for the missing error.
             v.useMaxDepth = true;
             v.maxDepth = 0;
         }),
            Error, QStringLiteral("Is set to limit the maximum depth, but has a zero Max Depth"), false },
        { "start below the stock", pocket([](Cut_Pocket& p) {
             // The final depth moves to 11 as well, so that the range stays the right way round
             // and the start depth is the only thing wrong.
             p.startDepth = 10.5f;
             p.finalDepth = 11;
         }),
            Warning, QStringLiteral("Has the Start Depth set below the bottom of the workpiece"), true },
        { "start at the stock bottom", pocket([](Cut_Pocket& p) {
             // A start exactly at the bottom, 10, does not count as below it; 10.5 in the case
             // above does.
             p.startDepth = 10;
             p.finalDepth = 11;
         }),
            Warning, QStringLiteral("Has the Start Depth set below the bottom of the workpiece"), false },
        { "end mill at 0.5 rpm", pocket([](Cut_Pocket& p) { p.spindleSpeed = 0.5f; }), Error, spindle, true },
        { "scribe at 0 rpm", pocket([](Cut_Pocket& p) {
             // Zero speed passes here only because of the tool type set next; the end mill above
             // is refused at 0.5.
             p.spindleSpeed = 0;
             p.ToolDef.type = ToolKind_Scribe;
         }),
            Error, spindle, false },
        { "zero pass depth", pocket([](Cut_Pocket& p) { p.passDepth = 0; }), Error, zeroPass, true },
        { "plunge drill needs no pass depth", drill([](Cut_Drill& d) { d.passDepth = 0; }), Error, zeroPass,
            false },
        { "peck drill needs a peck depth", drill([](Cut_Drill& d) {
             // For entry type 1 the pass depth serves as the peck depth, so zero is an error with
             // its own text. The plunge drill above has the same zero and gets none.
             d.drillEntryType = 1;
             d.passDepth = 0;
         }),
            Error, QStringLiteral("Is set to Peck drilling, but has a zero Peck Depth"), true },
        { "stepover 0.001", pocket([](Cut_Pocket& p) { p.stepOver = 0.001f; }), Error, zeroStep, true },
        { "stepover 0.0011", pocket([](Cut_Pocket& p) { p.stepOver = 0.0011f; }), Error, zeroStep, false },
        { "face is a pocket", Make<Cut_Face>([](Cut_Face& f) { f.stepOver = 0; }), Error, zeroStep, true },
        { "drill tip through the bed", drill([](Cut_Drill& d) {
             // The hole stops 0.5 short of the bottom at 10, but the point is not part of the
             // final depth here. A 118 degree point of radius r reaches r / tan(59 degrees), about
             // 0.6 r, further down.
             d.finalDepth = 9.5f;
             d.useBitTip = false;
         }),
            Warning, pierce, true },
        { "tip already counted", drill([](Cut_Drill& d) {
             // Same depth as above, but now the final depth is that of the tip itself, so the
             // deepest point is 9.5 and stays inside the stock.
             d.finalDepth = 9.5f;
             d.useBitTip = true;
         }),
            Warning, pierce, false },
        { "counted tip through the bed", drill([](Cut_Drill& d) {
             // With the tip counted, 0.02 past the bottom is enough for the warning.
             d.finalDepth = 10.02f;
             d.useBitTip = true;
         }),
            Warning, pierce, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The results refer to operations, so they are dropped before the registry that holds
        // those operations is emptied.
        builder.Reset();
        registry.Clear();
        reporter = FakeReporter();
        generated.clear();
        Cut_Cnc* op = c.make();
        registry.AddCut(op);
        registry.AssignShape(Rect(0, 0), op);
        Build();
        const QStringList& list = c.list == Warning ? op->messages.warnings : op->messages.errors;
        // contains compares whole entries, not parts of them, so a changed word or space fails the
        // case. The joined list in the failure output shows what was reported instead.
        EXPECT_EQ(list.contains(c.text), c.present) << list.join(QStringLiteral(" | ")).toStdString();
        // Cancelling is checked only where an error is expected. A warning case makes no statement
        // about whether the build went on.
        if (c.present && c.list == Error) {
            EXPECT_TRUE(builder.cancelled);
            EXPECT_TRUE(generated.isEmpty()) << "no generator runs after an error";
        }
    }
}

TEST_F(CutBuildChecks, EachTextIsAddedOnce)
{
    auto* op = AddOp<Cut_Pocket>({ Rect(0, 0) });
    op->passDepth = 20;
    Build();
    Rebuild(); // the reused result keeps its messages and the checks run again
    // Counts the entries, because contains would also accept the text twice.
    EXPECT_EQ(op->messages.warnings.count(
                  QStringLiteral("Has the Pass Depth set greater than the flute length of the tool")),
        1);
}

// A chain member is judged by the depths it cuts, which its chain's primary
// holds for it (Rest Pocket under Pocket, Roughing before its relief); what it
// keeps itself plays no part.
TEST_F(CutBuildChecks, ALinkedOperationIsJudgedByTheDepthItCuts)
{
    const QString depths = QStringLiteral("Has the Final Depth set less than or equal to Start Depth");
    const QString belowStock = QStringLiteral("Has the Start Depth set below the bottom of the workpiece");
    // The member's own depths are picked to give the opposite verdict from its primary's. In the
    // second row 5 to 1 would warn by itself, but the primary's 0 to 2 is sound; in the third 0 to
    // 3 is sound by itself, but the primary's 2 to 2 warns.
    struct Case
    {
        const char* label;
        float primaryStart, primaryFinal, ownStart, ownFinal;
        bool depthWarned, belowStockWarned;
    } cases[] = {
        { "the primary's sound depths, none of its own", 0, 2, 0, 0, false, false },
        { "own depths the wrong way round", 0, 2, 5, 1, false, false },
        { "the primary's depths the wrong way round", 2, 2, 0, 3, true, false },
        { "the primary starts below the stock", 10.5f, 11, 0, 3, false, true },
    };
    for (int kind : { OpType_RestPocket, OpType_Roughing }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(kind);
            builder.Reset();
            registry.Clear();
            reporter = FakeReporter();
            PathShape* shape = Rect(0, 0);
            // Each member kind gets the primary it belongs under. The cast gives both branches a
            // common type, since the two operation pointers do not convert to each other.
            Cut_Cnc* primary = kind == OpType_RestPocket ? static_cast<Cut_Cnc*>(AddOp<Cut_Pocket>({ shape }))
                                                         : AddOp<Cut_Relief>({ shape });
            auto* member = static_cast<Cut_Cnc*>(CutSetting::CreateFromTypeKey(CutSetting::TypeKeyOf(kind)));
            ASSERT_NE(member, nullptr);
            // The member comes from the type key and not from AddOp, so its pass depth and spindle
            // speed are given here.
            member->passDepth = 1;
            member->spindleSpeed = 5000;
            primary->startDepth = c.primaryStart;
            primary->finalDepth = c.primaryFinal;
            member->startDepth = c.ownStart;
            member->finalDepth = c.ownFinal;
            primary->isLinkPrimary = true;
            // Has to succeed before the build: a member left unlinked would be judged by its own
            // depths, and the expectations would no longer apply.
            ASSERT_TRUE(primary->LinkTo(member));
            registry.AddCut(member);
            registry.AssignShape(shape, member);
            Build();
            EXPECT_EQ(member->messages.warnings.contains(depths), c.depthWarned)
                << member->messages.warnings.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(member->messages.warnings.contains(belowStock), c.belowStockWarned);
            // Takes the chain apart while both operations still exist; the next round clears the
            // registry.
            member->Unlink();
        }
    }
}

// The kind is put in front unless the name already contains it, in any letter case: "my POCKET"
// stays as it is, while "Roughing" becomes "Pocket Roughing". An empty name leaves the kind
// followed by a space.
TEST_F(CutBuildChecks, LabelNamesTheKindUnlessTheNameDoes)
{
    struct Case
    {
        const char* name;
        const char* expected;
    } cases[] = {
        { "Pocket roughing", "Operation #2 (Pocket roughing) -> Flat 6" },
        { "my POCKET", "Operation #2 (my POCKET) -> Flat 6" },
        { "Roughing", "Operation #2 (Pocket Roughing) -> Flat 6" },
        { "", "Operation #2 (Pocket ) -> Flat 6" },
    };
    // Present only so that the operation under test is the second one and its label carries #2.
    AddOp<Cut_Pocket>({ Rect(0, 0) });
    auto* second = AddOp<Cut_Pocket>({ Rect(20, 0) });
    second->ToolDef.name = QStringLiteral("Flat 6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->name = QString::fromUtf8(c.name);
        builder.Reset();
        Build();
        EXPECT_EQ(second->label, QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(CutBuilder::OperationLabel(nullptr), QString());
    // This one is not registered anywhere and still gets the number 1. Only the start of the label
    // is compared, which leaves the tool's part open.
    Cut_Profile profile;
    profile.name = QStringLiteral("outside");
    EXPECT_TRUE(CutBuilder::OperationLabel(&profile).startsWith(
        QStringLiteral("Operation #1 (Profile outside) -> ")));
}

// A path or an ellipse is kept only if it is a circle, while a shape of another kind passes
// whatever its outline. Losing some shapes and losing all of them give different warnings, and
// only the latter drops the operation from the results.
TEST_F(CutBuildChecks, BoreKeepsCirclesAndShapesOfOtherKinds)
{
    const auto square = [this](float x) { return Rect(x, 0, 10, 10); };
    const auto circle = [this](float x) { return Own(MakeCircle(x, 50, 5)); };
    const QString someSkipped
        = QStringLiteral("contains one or more non-circle shapes that will be skipped.");
    const QString noneLeft = QStringLiteral("contains no circle shapes and will be skipped");
    struct Case
    {
        const char* label;
        // A function, so the shapes are made inside the loop, after the registry has been cleared
        // of the previous case.
        std::function<QList<Shape*>()> shapes;
        int kept;
        QString warning;
    } cases[] = {
        { "three circles and a rectangle",
            [&] {
                // The curved circle has to be recognised like the other two, and the 10 by 20
                // rectangle is kept because of its type, so all four remain without a warning.
                return QList<Shape*> { circle(0), Own(MakeBezierCircle(30, 50, 50)), circle(60),
                    Own(FromPath<FakeRectShape>(MakeRect(0, 0, 10, 20))) };
            },
            4, QString() },
        { "a square path among circles",
            [&] {
                return QList<Shape*> { circle(0), circle(20), square(40) };
            },
            2, someSkipped },
        { "only oval ellipses",
            [&] {
                return QList<Shape*> { Own(FromPath<FakeEllipseShape>(MakeRect(0, 0, 10, 20))),
                    Own(FromPath<FakeEllipseShape>(MakeRect(20, 0, 10, 20))) };
            },
            0, noneLeft },
        { "a half circle",
            [&] {
                // The points lie about 5 from the origin (3.5, 3.5 is at 4.95), so their distance
                // alone would suit a circle. The missing lower half, which leaves an extent of 10
                // by 5, sets it apart.
                PathShape* half
                    = Own(MakePolygon({ { 5, 0 }, { 3.5f, 3.5f }, { 0, 5 }, { -3.5f, 3.5f }, { -5, 0 } }));
                return QList<Shape*> { half };
            },
            0, noneLeft },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        builder.Reset();
        registry.Clear();
        generated.clear();
        auto* bore = AddOp<Cut_Bore>(c.shapes());
        Build();
        // Compares the whole list, so an additional warning fails the case, and an empty text
        // means no warning at all.
        EXPECT_EQ(bore->messages.warnings, c.warning.isEmpty() ? QStringList {} : QStringList { c.warning });
        // Nothing is left to bore, so there must be no result and no generator call. The checks
        // below would index an empty list.
        if (c.kept == 0) {
            EXPECT_TRUE(builder.results.isEmpty());
            EXPECT_TRUE(generated.isEmpty());
            continue;
        }
        ASSERT_EQ(builder.results.size(), 1);
        EXPECT_EQ(builder.results[0]->shapes.size(), c.kept);
        EXPECT_TRUE(reporter.labels.contains(QStringLiteral("Computing Bore...")));
    }
}

// Missing tabs on the shapes only warn and the generator still runs; a missing height is an error
// that cancels the build. Full retract needs no height. A thickness of 0.005 counts as no height,
// 0.5 as one.
TEST_F(CutBuildChecks, TabsNeedShapesWithTabsAndAHeightUnlessFullRetract)
{
    const QString noTabs = QStringLiteral("Tabs are enabled, but no tabs were created.<br>")
        + QStringLiteral("&nbsp;").repeated(12)
        + QStringLiteral(" - This generally indicates you did not define tabs on any shape.");
    // This text breaks its line with a different tag from the one above. Both are compared
    // character by character, so the difference has to stay.
    const QString noHeight
        = QStringLiteral("Tabs are enabled on this operation but your tabs are not set to Full "
                         "Retract<br/>")
        + QStringLiteral("&nbsp;").repeated(12) + QStringLiteral(" and you have not specified a Tab Height.");
    struct Case
    {
        const char* label;
        bool withTabs;
        int type;
        float thickness;
        QStringList warnings;
        QStringList errors;
    } cases[] = {
        { "no tabs anywhere", false, Ramp, 0, { noTabs }, {} },
        { "ramp tabs without height", true, Ramp, 0, {}, { noHeight } },
        { "partial tabs without height", true, PartialRetract, 0.005f, {}, { noHeight } },
        { "ramp tabs with a height", true, Ramp, 0.5f, {}, {} },
        { "full retract needs no height", true, FullRetract, 0, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        builder.Reset();
        registry.Clear();
        generated.clear();
        reporter = FakeReporter();
        PathShape* shape = Rect(0, 0);
        // Only the first of the two shapes gets tabs, which shows that one such shape is enough to
        // avoid the warning.
        if (c.withTabs) shape->AddTabs(Point2 { 5, 0 }, true);
        auto* profile = AddOp<Cut_Profile>({ shape, Rect(20, 0) });
        profile->tabs.enabled = true;
        profile->tabs.tabType = c.type;
        profile->tabs.thickness = c.thickness;
        Build();
        EXPECT_EQ(profile->messages.warnings, c.warnings);
        EXPECT_EQ(profile->messages.errors, c.errors);
        // One call is expected although the operation has two shapes: the generator runs per
        // operation, not per shape.
        EXPECT_EQ(generated.size(), c.errors.isEmpty() ? 1 : 0);
        EXPECT_EQ(builder.cancelled, !c.errors.isEmpty());
        EXPECT_EQ(profile->tabs.tabType, c.type) << "the setting is reported, never rewritten";
    }
}

TEST_F(CutBuildChecks, AutoLayerShapesHonourTheStockBounds)
{
    Project project;
    Preferences prefs;
    // Sized once and not resized afterwards, because the table and the shapes hold pointers to its
    // elements.
    std::vector<Layer> layers(32);
    QList<Layer*> table;
    for (int i = 0; i < 32; ++i) {
        layers[i].index = i;
        table.append(&layers[i]);
    }
    // The application object outlives this test while the project, preferences and layers here are
    // locals, so the earlier values are kept for the end.
    Project* const keptProject = theApp.project;
    Preferences* const keptPrefs = theApp.preferences;
    const QList<Layer*> keptLayers = theApp.layers;
    const WorkArea::Size keptStock = theApp.workArea.stockSize;
    theApp.project = &project;
    theApp.preferences = &prefs;
    theApp.layers = table;
    theApp.workArea.stockSize = { 100, 100 };

    for (int i = 0; i < 40; ++i) {
        // The first 30 form a grid of 6 by 5 that ends at x = 75 + 10 = 85 and y = 60 + 10 = 70,
        // inside the 100 by 100 stock. The other 10 start at x = 150, outside it.
        PathShape* s
            = i < 30 ? MakeRect(float(i % 6) * 15, float(i / 6) * 15, 10, 10) : MakeRect(150, float(i), 5, 5);
        s->SetLayer(&layers[5]);
        project.AddShape(s, false);
    }
    // Lies within the stock but on another layer, so it would raise both expected counts by one if
    // the layer were ignored.
    PathShape* otherLayer = MakeRect(0, 0, 5, 5);
    otherLayer->SetLayer(&layers[6]);
    project.AddShape(otherLayer, false);

    // No shape is assigned, so whatever the result holds was collected from the layer.
    auto* op = AddOp<Cut_Pocket>({});
    op->doAutoUseLayer = true;
    op->autoUseLayer = 5;
    for (bool discard : { true, false }) {
        SCOPED_TRACE(discard);
        prefs.DiscardOutOfBoundsShapes = discard;
        builder.Reset();
        Build();
        ASSERT_EQ(builder.results.size(), 1);
        EXPECT_EQ(builder.results[0]->shapes.size(), discard ? 30 : 40);
    }
    // Valid indices run from 0 to 31. An index past them has to give no result, not a read outside
    // the table.
    op->autoUseLayer = 32; // beyond the layer table
    builder.Reset();
    Build();
    EXPECT_TRUE(builder.results.isEmpty());

    // Results and operations go first, while the project and layers they were built from are still
    // current. The globals are then restored before the locals go out of scope, or they would
    // point at destroyed objects.
    builder.Reset();
    registry.Clear();
    theApp.project = keptProject;
    theApp.preferences = keptPrefs;
    theApp.layers = keptLayers;
    theApp.workArea.stockSize = keptStock;
}

} // namespace
