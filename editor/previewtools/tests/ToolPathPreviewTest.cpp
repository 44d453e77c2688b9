// The toolpath preview: runs, start points and cut area from hand-made
// build results, and what the tool draws for the selected operation.
#include "editor/tests/ToolTestSupport.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolKind.h"
#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/JobCheckTools.h"
#include "editor/previewtools/ToolPathViewerTool.h"

#include "core/CutRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QTextItem>
#include <QThread>

#include <memory>

namespace {

using Viewer = ToolPathViewerTool;

// A cutting (feed 10) or rapid (feed 0) vertex; z below the stock top.
ToolpathVert Cut(float x, float y, float z = -1.0f)
{
    // The last value is the feed, and ExtractRuns takes a vertex as cutting or rapid from it.
    // Height does not decide: the cases keep a z of 2 inside a cutting run.
    return { x, y, 0, z, 10.0f };
}
ToolpathVert Rapid(float x, float y, float z = 5.0f)
{
    return { x, y, 0, z, 0.0f };
}
ToolpathVert HeightOnly(float z)
{
    // Gives no x or y, only a height. The feed is 10 as in Cut, so such a vertex cannot pass for a
    // rapid that would split a run.
    return { Toolpath::NotGiven, Toolpath::NotGiven, 0, z, 10.0f };
}

Toolpath Path(std::initializer_list<ToolpathVert> verts)
{
    Toolpath path;
    for (const ToolpathVert& v : verts)
        path.AddVert(v);
    return path;
}

std::shared_ptr<OP_INFO> Result(std::initializer_list<Toolpath> paths)
{
    auto info = std::make_shared<OP_INFO>();
    info->toolpaths = paths;
    return info;
}

// A 90 degree V-bit: the radius at the surface equals the depth.
cncToolDef VBit()
{
    // With an included angle of 90 degrees the half angle is 45, whose tangent is 1, so a cut at z
    // -1 has radius 1 and one at z -3 radius 3. The diameter of 20 allows a radius of 10, well
    // beyond the depths these tests use.
    cncToolDef tool;
    tool.type = ToolKind_VBit;
    tool.includedAngle = 90.0f;
    tool.diameter = 20.0f;
    tool.length = 10.0f;
    return tool;
}

cncToolDef EndMill(float diameter)
{
    cncToolDef tool;
    tool.type = ToolKind_EndMill;
    tool.diameter = diameter;
    return tool;
}

// The part of a run that the table of cases compares. Widths and outline are left out because
// other checks look at them.
struct RunShape
{
    bool rapid;
    QList<QPointF> points;
};

QList<RunShape> Shapes(const Viewer::TOOLPATH& record)
{
    QList<RunShape> out;
    for (const Viewer::TOOLPATH_RUN& run : record.runs)
        out.append({ run.rapid, run.points });
    return out;
}

// Comparing two QList<RunShape> needs this operator. It stands in the namespace of RunShape so
// that argument-dependent lookup finds it from inside QList.
bool operator==(const RunShape& a, const RunShape& b)
{
    return a.rapid == b.rapid && a.points == b.points;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. Without
// it the failure would show the raw bytes of the struct instead of its points.
void PrintTo(const RunShape& run, std::ostream* os)
{
    *os << (run.rapid ? "rapid" : "cut");
    for (const QPointF& p : run.points)
        *os << " (" << p.x() << "," << p.y() << ")";
}

} // namespace

TEST(ToolPathPreviewRuns, FromHandMadeResults)
{
    const QPointF A(0, 0), B(10, 0), C(10, 10), D(0, 10), E(5, 5);
    // Each case gives a build result, the runs expected in order, and the expected start points. A
    // start belongs to a toolpath, not to a run: the case split by a rapid has two cutting runs
    // but the single start A.
    struct Case
    {
        const char* name;
        std::shared_ptr<OP_INFO> result;
        QList<RunShape> runs;
        QList<QPointF> starts;
    } cases[] = {
        { "there and back draws both directions", Result({ Path({ Cut(0, 0), Cut(10, 0), Cut(0, 0) }) }),
            { { false, { A, B, A } } }, { A } },
        { "a second pass over a segment adds nothing",
            Result({ Path({ Cut(0, 0), Cut(10, 0) }), Path({ Cut(0, 0, -2), Cut(10, 0, -2) }) }),
            { { false, { A, B } } }, { A } },
        { "a rapid vertex splits the cutting run",
            Result({ Path({ Cut(0, 0), Cut(10, 0), Rapid(10, 10), Cut(0, 10), Cut(5, 5) }) }),
            { { false, { A, B } }, { true, { B, C } }, { false, { C, D, E } } }, { A } },
        { "a segment belongs to the kind of its end vertex",
            Result({ Path({ Rapid(10, 10), Cut(0, 10), Cut(5, 5) }) }), { { false, { C, D, E } } }, { D } },
        { "a rapid over a travelled segment leaves no rapid run",
            Result({ Path({ Cut(0, 0), Cut(10, 0) }), Path({ Rapid(0, 0), Rapid(10, 0), Cut(10, 10) }) }),
            { { false, { A, B } }, { false, { B, C } } }, { A, C } },
        { "height-only vertices neither break nor join",
            Result({ Path({ Cut(0, 0), HeightOnly(-3), Cut(10, 0), HeightOnly(2), Cut(10, 10) }) }),
            { { false, { A, B, C } } }, { A } },
        { "a toolpath of one vertex", Result({ Path({ Cut(3, 3) }) }), {}, {} },
        { "a drilled hole", Result({ Path({ Rapid(5, 5), Cut(5, 5, -1), Cut(5, 5, -4), Rapid(5, 5) }) }), {},
            {} },
        // The second toolpath's first vertex adds no move where the first
        // one ended, so its start is the first point it moves to.
        { "toolpaths never join each other",
            Result({ Path({ Cut(0, 0), Cut(10, 0) }), Path({ Cut(10, 0), Cut(10, 10) }) }),
            { { false, { A, B } }, { false, { B, C } } }, { A, C } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so nothing extracted from the case before can show up in
        // this one.
        Viewer::TOOLPATH record;
        Viewer::ExtractRuns(record, *c.result, EndMill(6));
        EXPECT_EQ(Shapes(record), c.runs);
        EXPECT_EQ(record.startPoints, c.starts);
        // Widths run parallel to points, one for each. The variable width outline needs the pair
        // to place a circle at a point, so a missing entry would shift the radii along the run.
        for (const Viewer::TOOLPATH_RUN& run : record.runs)
            EXPECT_EQ(run.widths.size(), run.points.size());
    }
}

// The second pass is deeper and would give radius 3, but its segment is already travelled and adds
// no run. The widths therefore stay at 1, from the pass at z -1. They are radii: the full cut
// there is 2 mm wide.
TEST(ToolPathPreviewRuns, RepeatedSegmentsKeepTheFirstPassWidths)
{
    const auto result
        = Result({ Path({ Cut(0, 0, -1), Cut(10, 0, -1) }), Path({ Cut(0, 0, -3), Cut(10, 0, -3) }) });
    Viewer::TOOLPATH record;
    Viewer::ExtractRuns(record, *result, VBit());
    // An assertion rather than an expectation, because the next lines index the first run and
    // would read past the end of an empty list.
    ASSERT_EQ(record.runs.size(), 1);
    ASSERT_EQ(record.runs[0].widths.size(), 2);
    for (float width : record.runs[0].widths)
        EXPECT_NEAR(width, 1.0f, 1e-5f);
}

TEST(ToolPathPreviewGeometry, CirclePolygonIsAClockwise24Gon)
{
    QPainterPath path;
    Viewer::AddCirclePolygon(path, QPointF(5, 5), 0.0f);
    Viewer::AddCirclePolygon(path, QPointF(5, 5), -1.0f);
    // A radius of zero or less must leave the path untouched, without even a stray move-to
    // element.
    EXPECT_TRUE(path.isEmpty());
    Viewer::AddCirclePolygon(path, QPointF(5, 5), 2.0f);
    ASSERT_EQ(path.elementCount(), 25); // 24 corners and the closing line
    // The first corner lies at angle 0, at 5 + 2 = 7. The corners are 360 / 24 = 15 degrees apart,
    // so the second has y = 5 - 2 sin 15, about 4.48. A smaller y is clockwise in the scene, where
    // y points up.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(7, 5));
    EXPECT_LT(path.elementAt(1).y, 5.0) << "the second corner lies clockwise (y down from the start)";
}

TEST(ToolPathPreviewGeometry, ZeroRadiusPointStillJoinsItsNeighbour)
{
    Viewer::TOOLPATH record;
    Viewer::TOOLPATH_RUN run;
    // The run is filled by hand, without ExtractRuns, to get a radius of exactly 0 at one end. The
    // tangents from that point to the circle of radius 2 stand about 1.2 mm off the axis at x = 6,
    // so the probe at 0.5 is well inside.
    run.points = { QPointF(0, 0), QPointF(10, 0) };
    run.widths = { 0.0f, 2.0f };
    record.runs.append(run);
    Viewer::BuildVariableWidthOffsets(record);
    const QPainterPath& outline = record.runs[0].outline;
    ASSERT_FALSE(outline.isEmpty());
    EXPECT_TRUE(outline.contains(QPointF(10, 1.5))) << "the circle at the far end";
    EXPECT_TRUE(outline.contains(QPointF(6, 0.5))) << "the tangent quad between the ends";
    EXPECT_FALSE(outline.contains(QPointF(-0.5, 0))) << "no circle at the radius-0 point";
}

TEST(ToolPathPreviewGeometry, OnlyTheFirstCuttingRunHoldsTheOutline)
{
    // A segment takes the kind of its end vertex, so this gives a cutting run, a rapid run from
    // (10,0) to (10,20), and a second cutting run that begins at (10,20).
    const auto result = Result({ Path({ Cut(0, 0), Cut(10, 0), Rapid(10, 20), Cut(0, 20), Cut(10, 30) }) });
    for (bool variable : { false, true }) {
        SCOPED_TRACE(variable);
        Viewer::TOOLPATH record;
        // ComputeSequence is called directly here, so it has finished on return and nothing has to
        // be waited for. The cut radius is 2 for the end mill and 1 for the V-bit at z -1; the
        // probes below suit both.
        Viewer::ComputeSequence(record, *result, variable ? VBit() : EndMill(4), 2.0f, variable);
        EXPECT_TRUE(record.ready.load());
        ASSERT_EQ(record.runs.size(), 3);
        const QPainterPath& outline = record.runs[0].outline;
        EXPECT_TRUE(record.runs[1].outline.isEmpty());
        EXPECT_TRUE(record.runs[2].outline.isEmpty());
        EXPECT_TRUE(outline.contains(QPointF(5, 0.5)));
        // This point lies in the middle of the last segment, from (0,20) to (10,30), far from the
        // run whose outline is asked.
        EXPECT_TRUE(outline.contains(QPointF(5, 25)))
            << "the second cutting run is in the first one's outline";
        // The probe is on the rapid's line, and the nearest cutting point, (10,20), is 8 mm away.
        // Neither radius reaches it, so only a swept rapid could cover it.
        EXPECT_FALSE(outline.contains(QPointF(10, 12))) << "rapid moves sweep nothing";
    }
}

TEST(ToolPathPreviewGeometry, ConstantWidthOutlineHasNoCurves)
{
    const auto result = Result({ Path({ Cut(0, 0), Cut(20, 0), Cut(20, 20) }) });
    Viewer::TOOLPATH record;
    Viewer::ComputeSequence(record, *result, EndMill(6), 3.0f, false);
    const QPainterPath& outline = record.runs[0].outline;
    // Looking for curve-to elements is enough, since the data elements of a curve only follow one.
    // An empty outline would pass this loop; the probes after it rule that out.
    for (int i = 0; i < outline.elementCount(); ++i)
        ASSERT_FALSE(outline.elementAt(i).isCurveTo());
    // The radius is 3, so the cap reaches x = -3: a probe at -2.5 is inside and one at -3.5
    // outside. The last probe is 2.5 mm to the right of the second leg, at x = 20.
    EXPECT_TRUE(outline.contains(QPointF(-2.5, 0))) << "round cap";
    EXPECT_FALSE(outline.contains(QPointF(-3.5, 0)));
    EXPECT_TRUE(outline.contains(QPointF(22.5, 10)));
}

TEST(ToolPathPreviewGeometry, NoCuttingRunGivesNoOutlineButAReadyRecord)
{
    const auto result = Result({ Path({ Rapid(0, 0), Rapid(10, 0), Rapid(10, 10) }) });
    for (bool variable : { false, true }) {
        Viewer::TOOLPATH record;
        Viewer::ComputeSequence(record, *result, EndMill(6), 3.0f, variable);
        // The record must become ready even with nothing to outline, or code that waits for the
        // flag, such as WaitReady, would run into its time limit.
        EXPECT_TRUE(record.ready.load());
        ASSERT_EQ(record.runs.size(), 1);
        EXPECT_TRUE(record.runs[0].rapid);
        EXPECT_TRUE(record.runs[0].outline.isEmpty());
        EXPECT_TRUE(record.startPoints.isEmpty());
    }
}

TEST(ToolPathPreviewGeometry, ManyChunksUniteIntoOneOutline)
{
    // Far more than one chunk of path elements: the pooled simplifications
    // must add up to the area of one long stroke.
    Toolpath path;
    // 401 vertices 0.5 mm apart make a stroke from x = 0 to 200 with radius 1.
    for (int i = 0; i <= 400; ++i)
        path.AddVert(Cut(float(i) * 0.5f, 0, -1));
    const auto result = Result({ path });
    Viewer::TOOLPATH record;
    Viewer::ComputeSequence(record, *result, VBit(), 1.0f, true);
    const QPainterPath& outline = record.runs[0].outline;
    // The probes are spread from one end to the other so that a chunk lost in the union has a
    // chance to show. At a height of 0.5 they are inside the radius of 1; the probe at 1.5 after
    // the loop is outside.
    for (float x : { 0.2f, 50.0f, 100.0f, 150.0f, 199.8f })
        EXPECT_TRUE(outline.contains(QPointF(x, 0.5))) << x;
    EXPECT_FALSE(outline.contains(QPointF(100, 1.5)));
}

namespace {

// What the overlay drew: banner texts, polylines (in widget pixels),
// ellipses and filled paths.
class OverlayEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating transforms and the like. Primitives then
    // arrive in the painter's own coordinates, which is why the drawing methods below map them
    // themselves.
    OverlayEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // A state holds valid values only for what its dirty flags name, so each is copied when it
        // changes and kept for the drawing calls that follow.
        if (state.state() & DirtyTransform) transform = state.transform();
        if (state.state() & DirtyPen) pen = state.pen();
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // QPainter sends open polylines through this call too. Filled polygons are dropped, so the
        // list holds lines only.
        if (mode != PolylineMode) return;
        QPolygonF line;
        for (int i = 0; i < count; ++i)
            line << transform.map(points[i]);
        polylines.append(line);
        // Appended together with the polyline, so both lists share an index. The chevron test
        // relies on that to tell rapid lines from cutting ones.
        polylinePens.append(pen.color());
    }
    // Stored in widget pixels, whatever scale the painter had, so tests can compare widths with
    // pixel sizes.
    void drawEllipse(const QRectF& r) override { ellipses.append(transform.mapRect(r)); }
    // Only what is drawn in scene coordinates: the banner's band is drawn
    // in widget pixels.
    void drawPath(const QPainterPath& path) override
    {
        if (!path.isEmpty() && !transform.isIdentity()) ++paths;
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return User; }

    QTransform transform;
    QPen pen;
    QList<QPolygonF> polylines;
    QList<QColor> polylinePens;
    QList<QRectF> ellipses;
    QStringList texts;
    int paths = 0;
};

// Gives QPainter an engine that records instead of drawing. The device owns the engine, so the
// recording outlives the painter and can be read once painting has ended.
class OverlayDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return engine.get(); }
    std::unique_ptr<OverlayEngine> engine = std::make_unique<OverlayEngine>();

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 600;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatioScaled:
            // Qt expects this metric multiplied by its fixed scale. The default of 1 would be read
            // as a tiny fraction instead of a ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }
};

// Lets a test choose the selected operation that the tool asks its window for. Null stands for no
// selection.
class PreviewWindow : public FakeToolMainWindow
{
public:
    CutSetting* SelectedOperation() const override { return selected; }
    CutSetting* selected = nullptr;
};

class ToolPathPreviewTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pocket.ToolDef = EndMill(6);
        pocket.passDepth = 1.0f;
        other.ToolDef = EndMill(6);
    }

    // Each call replaces the device, so the result holds this paint alone. It also ends the life
    // of the engine returned by the call before: copy what is needed from that one first, as the
    // banner test does with its texts.
    OverlayEngine& Paint(UITool& tool)
    {
        device = std::make_unique<OverlayDevice>();
        QPainter painter(device.get());
        tool.Paint(&painter, view.SceneToWidget());
        return *device->engine;
    }

    // Polls the flag the worker sets, for at most 20 seconds. It must return void because it uses
    // fatal assertions, and a failure leaves only this helper: the calling test goes on.
    static void WaitReady(const Viewer::TOOLPATH* record)
    {
        ASSERT_NE(record, nullptr);
        QElapsedTimer timer;
        timer.start();
        while (!record->ready.load() && timer.elapsed() < 20000)
            QThread::msleep(2);
        ASSERT_TRUE(record->ready.load());
    }

    // The window is declared before the view, which takes its address, so it is also destroyed
    // after it.
    PreviewWindow window;
    // 4 pixels a millimetre.
    OffscreenToolView view { &window };
    Cut_Pocket pocket;
    Cut_Pocket other;
    std::unique_ptr<OverlayDevice> device;
};

} // namespace

TEST_F(ToolPathPreviewTool, BannersBeforeThePreviewIsReady)
{
    // Tests that set their results by hand pass false here. The one that expects the constructor
    // to build the operations leaves the argument out.
    Viewer tool(&view, false);
    EXPECT_STREQ(tool.ToolName(), "ToolpathViewer");
    EXPECT_FALSE(tool.AllowSelectionActions());
    EXPECT_FALSE(tool.AllowUndo());
    EXPECT_FALSE(tool.AllowRedo());

    EXPECT_EQ(Paint(tool).texts, QStringList { "Toolpath Preview Enabled" }) << "nothing selected";
    window.selected = &pocket;
    EXPECT_EQ(Paint(tool).texts, QStringList { "The operation has no cached toolpath" });
    pocket.result = Result({ Path({ Cut(0, 0), Cut(100, 0) }) });
    pocket.doOutput = false;
    EXPECT_EQ(Paint(tool).texts, QStringList { "Toolpath Preview Enabled" }) << "output switched off";
    // None of the three paints so far had both a result and output switched on, so none may have
    // started a worker.
    EXPECT_EQ(tool.WorkersStarted(), 0);
    EXPECT_EQ(Paint(tool).polylines.size(), 0);

    pocket.doOutput = true;
    const QStringList first = Paint(tool).texts;
    EXPECT_EQ(tool.WorkersStarted(), 1);
    WaitReady(tool.Record(pocket.result.get()));
    // A race decides this banner: the worker started by that paint may be done before the banner
    // is drawn. Both texts are therefore accepted, and only the paint after the wait has a fixed
    // one.
    if (first != QStringList { "Toolpath Preview Enabled" }) {
        EXPECT_EQ(first, QStringList { "Generating toolpath preview..." });
    }
    const OverlayEngine& drawn = Paint(tool);
    EXPECT_EQ(drawn.texts, QStringList { "Toolpath Preview Enabled" });
    EXPECT_EQ(drawn.paths, 1) << "the cut area";
}

TEST_F(ToolPathPreviewTool, ComingBackToAnOperationDrawsAtOnce)
{
    Viewer tool(&view, false);
    pocket.result = Result({ Path({ Cut(0, 0), Cut(100, 0) }) });
    other.result = Result({ Path({ Cut(0, 50), Cut(100, 50) }) });
    window.selected = &pocket;
    Paint(tool);
    WaitReady(tool.Record(pocket.result.get()));
    window.selected = &other;
    Paint(tool);
    WaitReady(tool.Record(other.result.get()));
    window.selected = &pocket;
    // There is no wait before this third paint, because the record of the first operation must
    // still be there and ready. Two workers for three paints show that it was not computed again.
    const OverlayEngine& drawn = Paint(tool);
    EXPECT_EQ(tool.WorkersStarted(), 2);
    EXPECT_EQ(drawn.texts, QStringList { "Toolpath Preview Enabled" });
    ASSERT_FALSE(drawn.polylines.isEmpty());
    EXPECT_EQ(drawn.polylines[0].first(), view.SceneToWidget().map(QPointF(0, 0)));
}

// Records are looked up by the address of the result. Were a dropped result freed, a new one could
// get the same address and the old lines at y = 0 would be drawn instead of those at y = 80.
TEST_F(ToolPathPreviewTool, ANewResultIsNeverTakenForADroppedOne)
{
    Viewer tool(&view, false);
    window.selected = &pocket;
    pocket.result = Result({ Path({ Cut(0, 0), Cut(100, 0) }) });
    Paint(tool);
    // Kept only as a key for Record. After the reset below, the operation no longer keeps this
    // object alive.
    const OP_INFO* old = pocket.result.get();
    // An edit drops the result while the worker may still read it.
    pocket.result.reset();
    ASSERT_NE(tool.Record(old), nullptr);
    WaitReady(tool.Record(old));
    pocket.result = Result({ Path({ Cut(0, 80), Cut(100, 80) }) });
    Paint(tool);
    EXPECT_EQ(tool.WorkersStarted(), 2) << "the record keeps its result, so a new one has a new address";
    WaitReady(tool.Record(pocket.result.get()));
    const OverlayEngine& drawn = Paint(tool);
    ASSERT_FALSE(drawn.polylines.isEmpty());
    EXPECT_EQ(drawn.polylines[0].first(), view.SceneToWidget().map(QPointF(0, 80)));
}

TEST_F(ToolPathPreviewTool, ChevronsAndStartCircles)
{
    Viewer tool(&view, false);
    window.selected = &pocket;
    // 4 pixels a millimetre: the cutting run is 400 pixels long, the rapid
    // run 2 x 200 pixels.
    pocket.result = Result({ Path({ Cut(0, 0), Cut(100, 0), Rapid(100, 50), Rapid(100, 100) }) });
    Paint(tool);
    WaitReady(tool.Record(pocket.result.get()));
    const OverlayEngine& drawn = Paint(tool);
    const QColor rapidColour(128, 0, 128);
    int cutChevrons = 0;
    int rapidChevrons = 0;
    int rapidLines = 0;
    for (qsizetype i = 0; i < drawn.polylines.size(); ++i) {
        const bool rapid = drawn.polylinePens[i] == rapidColour;
        // A chevron has three points, and so has the rapid run itself. The distance between the
        // ends separates them: the run's ends are 100 mm or 400 pixels apart, a chevron's less
        // than 11.
        if (drawn.polylines[i].size() == 3 && drawn.polylines[i][1] != drawn.polylines[i][0]
            && QLineF(drawn.polylines[i][0], drawn.polylines[i][2]).length() < 11)
            ++(rapid ? rapidChevrons : cutChevrons);
        else if (rapid)
            ++rapidLines;
    }
    EXPECT_EQ(rapidLines, 1);
    // Both rapid segments are 200 pixels long, so the 100 pixel spacing of cutting runs would have
    // given more than one.
    EXPECT_EQ(rapidChevrons, 1) << "a rapid run gets at most one chevron";
    EXPECT_EQ(cutChevrons, 1) << "one segment of 400 pixels reaches 100 pixels once per segment";
    ASSERT_EQ(drawn.ellipses.size(), 1);
    EXPECT_NEAR(drawn.ellipses[0].width(), 12.0, 1e-6) << "a 6 pixel radius";
}

// The lengths add up to 40, 80 and 120 pixels, and the third segment passes 100. The sum then
// starts again from 0, giving chevrons on segments 3, 6 and 9. Carrying over the extra 20 pixels
// would give four.
TEST_F(ToolPathPreviewTool, CuttingRunsGetAChevronEvery100Pixels)
{
    // Ten segments of 10 mm: 40 pixels each, so a chevron every third one.
    Toolpath path;
    for (int i = 0; i <= 10; ++i)
        path.AddVert(Cut(float(i) * 10.0f, 0));
    pocket.result = Result({ path });
    Viewer tool(&view, false);
    window.selected = &pocket;
    Paint(tool);
    WaitReady(tool.Record(pocket.result.get()));
    const OverlayEngine& drawn = Paint(tool);
    int chevrons = 0;
    // Counting points is enough here: the run has 11 points and there is no rapid, so a line of
    // three is a chevron.
    for (const QPolygonF& line : drawn.polylines)
        if (line.size() == 3) ++chevrons;
    EXPECT_EQ(chevrons, 3);
}

TEST_F(ToolPathPreviewTool, StartCirclesStaySixMillimetresFarOut)
{
    // 0.5 pixels a millimetre: a pixel is 2 mm.
    OffscreenToolView far(&window, QSize(800, 600), 0.5f);
    Viewer tool(&far, false);
    window.selected = &pocket;
    pocket.result = Result({ Path({ Cut(0, 0), Cut(100, 0) }) });
    device = std::make_unique<OverlayDevice>();
    {
        // The inner scope ends the painter before the device is replaced below. A painter must not
        // outlive the device it paints on.
        QPainter painter(device.get());
        tool.Paint(&painter, far.SceneToWidget());
    }
    WaitReady(tool.Record(pocket.result.get()));
    device = std::make_unique<OverlayDevice>();
    QPainter painter(device.get());
    tool.Paint(&painter, far.SceneToWidget());
    ASSERT_EQ(device->engine->ellipses.size(), 1);
    // The radius is the smaller of 6 pixels and 6 mm. At 4 pixels a millimetre, 6 pixels are 1.5
    // mm and win; here they would be 12 mm, so 6 mm wins and the circle is 6 pixels wide.
    EXPECT_NEAR(device->engine->ellipses[0].width(), 12.0 * 0.5, 1e-6) << "6 mm at 0.5 pixels a millimetre";
}

TEST_F(ToolPathPreviewTool, TheDestructorJoinsEveryWorker)
{
    Toolpath path;
    // 20001 vertices in rows of 200, enough work that a worker may well still be running when the
    // tool is destroyed.
    for (int i = 0; i <= 20000; ++i)
        path.AddVert(Cut(float(i % 200), float(i / 200)));
    pocket.result = Result({ path });
    other.result = Result({ path });
    // A weak pointer observes the result without keeping it alive. Once the operations drop
    // theirs, the tool's record is what holds it, and it expires when the destructor has finished
    // with the worker and the record.
    std::weak_ptr<OP_INFO> watched = pocket.result;
    {
        Viewer tool(&view, false);
        window.selected = &pocket;
        Paint(tool);
        window.selected = &other;
        Paint(tool);
        pocket.result.reset();
        other.result.reset();
        EXPECT_FALSE(watched.expired()) << "the record holds the result";
    }
    EXPECT_TRUE(watched.expired()) << "joined and released";
}

TEST(JobCheckTools, TheFactoryMakesThemOnceRegistered)
{
    FakeToolMainWindow window;
    OffscreenToolView view(&window);
    // Must come before CreateToolForMode, which can make these two tools only once they are
    // registered.
    RegisterJobCheckTools();
    for (const auto& [mode, name] : { std::pair { ToolMode_ToolpathViewer, "ToolpathViewer" },
             std::pair { ToolMode_TroubleShooter, "Troubleshooter" } }) {
        // Owned per round, so each tool is gone before the next is made and before the view it
        // points to.
        std::unique_ptr<UITool> tool(CreateToolForMode(mode, &view));
        ASSERT_NE(tool, nullptr) << mode;
        EXPECT_STREQ(tool->ToolName(), name);
    }
}

namespace {

// The same wait as in ToolPathPreviewTool, as a free function because the fixture below does not
// derive from that class.
void WaitReady_(const Viewer::TOOLPATH* record)
{
    ASSERT_NE(record, nullptr);
    QElapsedTimer timer;
    timer.start();
    while (!record->ready.load() && timer.elapsed() < 20000)
        QThread::msleep(2);
    ASSERT_TRUE(record->ready.load());
}

// A real build of a pocket and its preview over the shapes.
class ToolPathPreviewBuild : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Points the application's global registry at the one in this fixture. TearDown must set
        // it back to null, since the registry dies with the fixture.
        theApp.cutRegistry = &registry;
    }
    void TearDown() override
    {
        UndoManager::Instance().Clear();
        registry.Clear();
        theApp.cutRegistry = nullptr;
        // The base class is torn down last, the reverse of SetUp, so its parts still exist while
        // the undo stack and the registry are cleared.
        ToolFixture::TearDown();
    }
    CutRegistry registry;
};

} // namespace

TEST_F(ToolPathPreviewBuild, APocketsPreviewOverItsShapes)
{
    RectShape* outline = AddRect(100, 75, 120, 80);
    auto* pocket = new Cut_Pocket;
    pocket->name = QStringLiteral("Pocket");
    pocket->ToolDef = EndMill(6);
    pocket->startDepth = 0;
    pocket->finalDepth = 2;
    // A final depth of 2 in steps of 1 asks for two passes.
    pocket->passDepth = 1;
    pocket->feedRate = 10;
    pocket->plungeRate = 2;
    registry.AddCut(pocket);
    // The operation needs its shape before the tool is made, because the constructor builds the
    // toolpaths and the checks after it expect some.
    registry.AssignShape(outline, pocket);

    PreviewWindow previewWindow;
    OffscreenToolView previewView(&previewWindow);
    Viewer tool(&previewView);
    ASSERT_NE(pocket->result, nullptr) << "making the tool builds the operations";
    ASSERT_FALSE(pocket->result->toolpaths.isEmpty());
    previewWindow.selected = pocket;
    // This first render only starts the worker; its picture is dropped. The one taken after the
    // wait shows the finished preview.
    previewView.Render(&tool, &project);
    WaitReady_(tool.Record(pocket->result.get()));
    const Viewer::TOOLPATH* record = tool.Record(pocket->result.get());
    ASSERT_FALSE(record->runs.isEmpty());
    EXPECT_FALSE(record->startPoints.isEmpty());
    const QImage picture = previewView.Render(&tool, &project);
    // The middle of the pocket is swept: tinted, not white.
    EXPECT_NE(picture.pixelColor(previewView.MapFromScene(Point2(100, 75)).toPoint()), QColor(Qt::white));
    // The picture is saved only when this variable names a directory, so an ordinary run writes no
    // file.
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("toolpath_preview.png"))));
    }
    // The preview window goes at the end of this test while TearDown still has to run, so the host
    // is set to the fixture's own window, which lives longer.
    UndoSelectionHost::SetCurrent(&window);
}
