/*
 * Turns the shapes of the current page into one machine job and hands it to a single destination,
 * chosen by the request's mode. Control runs from RunJob, which collects and measures the shapes,
 * through GenerateJob, which turns running out of memory into a message, to BuildAndOutput, which
 * builds toolpaths, asks about doubtful bounds, fills the gcode buffer and calls one Output
 * method. The steps share the members gcode, startFromHere and the generating flag, and read
 * protocol, project, registry and preferences from theApp. User questions and window work go
 * through optional callbacks, so the code also runs with none installed. The order matters:
 * variable text is evaluated before measuring, and gcode is filled before any Output method reads
 * it.
 */
#include "machine/JobDispatcher.h"

#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/TextShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSet>

#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

void DebugLine(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << text;
}

// The static default object lives as long as the program, so the returned reference is valid even
// when no preferences are loaded.
const Preferences& Prefs()
{
    static const Preferences defaults;
    return theApp.preferences ? *theApp.preferences : defaults;
}

// Starts from the fallback, so the caller's default is the answer whenever no device is selected.
bool DeviceBool(const char* key, bool fallback)
{
    bool value = fallback;
    if (theApp.currentDevice) ReadJsonBool(theApp.currentDevice->Settings, QLatin1StringView(key), value);
    return value;
}

// The type tag is what makes each static_cast valid: test GetType first when adding another kind
// of variable shape.
bool IsVariableShape(Shape* shape)
{
    if (shape->GetType() == ShapeType::Text) return static_cast<TextShape*>(shape)->VariableType != 0;
    if (shape->GetType() == ShapeType::BarCode)
        return static_cast<BarCodeShape*>(shape)->VariableMode != BarCodeShape::FixedContent;
    return false;
}

// A variable text or bar code of the current page goes out with the job.
bool HasOutputVariableShapes(const Project& project)
{
    Shape* first = project.FirstShapeOfCurrentPage();
    if (!first) return false;
    ShapeIterator it(first);
    do {
        Shape* shape = it.Current();
        // In a do-while loop, continue jumps to the condition, so Next still runs and the walk
        // moves on. The first operation alone decides whether the shape counts as output.
        if (!IsVariableShape(shape)) continue;
        if (const CutSetting* op = shape->GetFirstOperation(); op && op->doOutput) return true;
    } while (it.Next(true));
    return false;
}

// Whether a lies outside the reference area w on some side.
bool OutsideArea(const Rect2& w, const Rect2& a)
{
    // The comparisons are strict, so touching an edge is still inside. With w from 0 to 300 in X,
    // a shape at x 250 and 60 wide ends at 310 and is outside, while one 50 wide ends at exactly
    // 300 and is not.
    return w.x > a.x || a.x + a.width > w.x + w.width || w.y > a.y || a.y + a.height > w.y + w.height;
}

} // namespace

JobDispatcher::JobDispatcher() = default;
JobDispatcher::~JobDispatcher() = default;

// Listeners hear changes only, so the repeated calls along the job's path and in its guard cost
// nothing and send no duplicate notice.
void JobDispatcher::SetGenerating(bool on)
{
    if (generating == on) return;
    generating = on;
    if (generatingChanged) generatingChanged(on);
}

void JobDispatcher::Critical(const QString& title, const QString& text)
{
    if (showCritical) showCritical(title, text);
}

// Without an installed callback the default is the answer. Skipping out-of-bounds shapes and going
// on without a Z reading default to yes, a cut out of bounds defaults to no, so an unattended run
// stops there.
bool JobDispatcher::Ask(const QString& title, const QString& text, bool defaultYes)
{
    return askWarning ? askWarning(title, text, defaultYes) : defaultYes;
}

Rect2 JobDispatcher::ReferenceArea() const
{
    Rect2 area;
    area.width = theApp.workArea.viewSize.width;
    area.height = theApp.workArea.viewSize.height;
    bool rotary = false;
    // In rotary mode Y gets a range from -1e10 to 1e10, so Y practically never counts as out of
    // bounds, while X keeps its normal limits. If the protocol cannot tell the mode, the flat area
    // stays.
    if (theApp.protocol && theApp.protocol->GetRotaryMode(rotary) && rotary) {
        area.y = -1.0e10f;
        area.height = 2.0e10f;
    }
    return area;
}

// Fails for a null shape only; callers then skip the shape instead of treating it as out of
// bounds.
bool JobDispatcher::OutputBounds(Shape* shape, Rect2& bounds) const
{
    if (!shape) return false;
    bounds = shape->GetBounds();
    return true;
}

// The request lives on this stack frame, which is enough because RunJob finishes with it before
// returning.
bool JobDispatcher::RequestJob(int mode, CutBuilder* builder)
{
    JobRequest request;
    request.mode = mode;
    return RunJob(&request, builder);
}

// Both early failures return before auto-save is stopped and variable text is switched on. From
// there to the end there is a single way out, so both are put back whether the job succeeds or
// not; a new return in between would have to restore them itself.
bool JobDispatcher::RunJob(JobRequest* request, CutBuilder* builder)
{
    // Runs before anything is read from the project, so what the callback writes is already part
    // of this job.
    if (commitEdits) commitEdits();
    if (!theApp.protocol) {
        DebugLine(QStringLiteral("No device selected"));
        Critical(tr("No device selected"),
            tr("In order to perform this operation, you need to set up and select a device."));
        return false;
    }
    QList<Shape*> shapes;
    if (!CollectJobOperations(shapes)) {
        DebugLine(QStringLiteral("No Cut Shapes available"));
        return false;
    }
    if (autoSaveRunning && autoSaveRunning() && stopAutoSave) stopAutoSave();

    Project* project = theApp.project;
    if (project) {
        // A missing or malformed CSV file is only logged; the job goes on.
        const int csv = GlobalVariableText.OpenCsvFile(false, project->fileName);
        if (csv == VariableTextSettings::CsvNotFound)
            DebugLine(QStringLiteral("csv File not found"));
        else if (csv == VariableTextSettings::CsvBadFormat)
            DebugLine(QStringLiteral("Bad CSV Format"));
    }
    // Evaluation has to be on before the refresh, and the refresh has to precede the measuring
    // below, because evaluated text can have another size than its placeholder.
    EvaluateVariableText = true;
    if (project) project->RefreshVariableShapes();

    Rect2 bounds;
    bool result = false;
    ComputeJobBounds(bounds, true, Prefs().DiscardOutOfBoundsShapes, false);
    if (bounds.width > 0 || bounds.height > 0)
        result = GenerateJob(shapes, bounds, request, 2, builder);
    else
        DebugLine(QStringLiteral("Bounds size is zero"));

    // The second refresh runs with evaluation off again, so the page does not keep the contents
    // evaluated for the job.
    EvaluateVariableText = false;
    if (theApp.project) theApp.project->RefreshVariableShapes();

    // Auto-save starts again only if it is not running and its interval is positive, so an
    // interval of 0 keeps it off.
    if (!(autoSaveRunning && autoSaveRunning()) && Prefs().AutoSaveSeconds > 0 && startAutoSave)
        startAutoSave();
    return result;
}

// Fills the list in operation order, the shapes of an automatically used layer ahead of those
// assigned by hand. On failure it has already told the user why, so the caller only logs.
bool JobDispatcher::CollectJobOperations(QList<Shape*>& out)
{
    out.clear();
    const Project* project = theApp.project;
    const CutRegistry* registry = theApp.cutRegistry;
    QSet<Shape*> pageShapes;
    if (project) project->CollectCurrentPageShapes(pageShapes);
    QList<Shape*> pageLeaves;
    if (project) project->ListCurrentPageShapes(pageLeaves, false);

    bool anyOutput = false;
    QSet<Shape*> listed;
    const QList<CutSetting*> operations = registry ? registry->Cuts() : QList<CutSetting*>();
    for (CutSetting* op : operations) {
        if (!op || !op->doOutput) continue;
        anyOutput = true;
        QList<Shape*> candidates;
        // The layer's shapes of the current page, group members included.
        const auto* cnc = dynamic_cast<const Cut_Cnc*>(op);
        if (cnc && cnc->doAutoUseLayer && int(cnc->autoUseLayer) < theApp.layers.size()) {
            const Layer* layer = theApp.layers.at(cnc->autoUseLayer);
            for (Shape* s : std::as_const(pageLeaves))
                if (layer && s->GetLayer() == layer) candidates.append(s);
        }
        candidates += registry->ShapesOf(op);
        for (Shape* s : std::as_const(candidates)) {
            // Drops shapes of other pages and keeps a shape at its first place only. If one
            // operation lists A and B and the next A and C, the result is A, B, C.
            if (!pageShapes.contains(s) || listed.contains(s)) continue;
            listed.insert(s);
            out.append(s);
        }
    }

    const bool discard = Prefs().DiscardOutOfBoundsShapes;
    Rect2 a;
    ComputeJobBounds(a, true, discard, false);
    bool discarded = false;
    // Measures a second time without discarding, only to choose the wording below. If the two
    // boxes are 100 x 50 and 110 x 50, their areas differ by 500, so something was discarded.
    if (!out.isEmpty() && discard) {
        Rect2 b;
        ComputeJobBounds(b, true, false, false);
        discarded = a.x != b.x || a.y != b.y || std::abs(a.width * a.height - b.width * b.height) > 0.01f;
    }
    // Both sides must be nearly zero to count as nothing, which lets purely horizontal or vertical
    // lines through.
    if (out.isEmpty() || (a.width < 0.001f && a.height < 0.001f)) {
        QString text;
        if (!anyOutput)
            text = tr("There are no operations currently set to be output.");
        else if (discarded)
            text
                = tr("Shapes were discarded for being out of bounds.\n (Adjustable in Edit->Settings 'Ignore "
                     "out-of-bounds shapes if possible')");
        else
            text = tr("There are no shapes assigned to the operations that are set to be output.");
        if (showWarning) showWarning(tr("Nothing to Output"), text);
        return false;
    }
    return true;
}

// Unites the boxes of the page's shapes and their array copies. When nothing qualifies it returns
// false and leaves the empty rectangle set at the start. The discard test here uses the stock
// size, not ReferenceArea.
bool JobDispatcher::ComputeJobBounds(Rect2& out, bool allOperations, bool discard, bool toolOffset)
{
    out = Rect2();
    const Project* project = theApp.project;
    const CutRegistry* registry = theApp.cutRegistry;
    if (!project) return false;
    Rect2 stock;
    stock.width = theApp.workArea.stockSize.width;
    stock.height = theApp.workArea.stockSize.height;
    Shape* first = project->FirstShapeOfCurrentPage();
    if (!first || !registry) return false;

    bool united = false;
    ShapeIterator it(first);
    do {
        Shape* shape = it.Current();
        // A group adds no box of its own to the result.
        if (shape->GetType() == ShapeType::Group) continue;
        // This vector owns the copies, while the list below holds plain pointers to them, so it
        // must outlive both loops.
        std::vector<std::unique_ptr<Shape>> copies = ArrayShape::WorldCopiesOf(shape);
        QList<Shape*> measured { shape };
        for (const auto& copy : copies)
            measured.append(copy.get());
        QList<CutSetting*> operations = registry->CutsOf(shape, false);
        // If the shape itself yields no operations, the first measured shape for which the wider
        // lookup finds some supplies the list for the original and its copies alike.
        if (operations.isEmpty()) {
            for (Shape* m : std::as_const(measured)) {
                operations = registry->CutsOf(m, true);
                if (!operations.isEmpty()) break;
            }
        }
        for (Shape* m : std::as_const(measured)) {
            for (CutSetting* op : std::as_const(operations)) {
                if (!op || (!allOperations && !op->doOutput)) continue;
                // The box does not depend on the operation, so one miss rules this shape out for
                // all of them; break leaves the operation loop only, and the remaining copies are
                // still measured.
                if (discard && !stock.ContainsRect(m->GetBounds())) break;
                Rect2 bounds;
                if (!OutputBounds(m, bounds)) continue;
                // The offset depends on the operation, so it is applied to a fresh box each time
                // and never adds up.
                if (toolOffset && applyToolOffset) applyToolOffset(bounds, op);
                // The first box replaces the result instead of being united with it, so the
                // initial empty rectangle never influences the bounds.
                if (united)
                    out.Unite(bounds);
                else
                    out = bounds;
                united = true;
            }
        }
    } while (it.Next(true));
    return united;
}

void JobDispatcher::FillJobSettings(JobSettings& settings, const Point2& origin, float startZ) const
{
    settings.originX = origin.x;
    settings.originY = origin.y;
    settings.originOffsetX = origin.x;
    settings.originOffsetY = origin.y;
    settings.originType = 2;
    // Despite their names, these two fields carry the project's horizontal and vertical alignment.
    settings.optimisation1 = theApp.project ? theApp.project->uiPrefs.alignH : 0;
    settings.optimisation2 = theApp.project ? theApp.project->uiPrefs.alignV : 0;
    settings.mirrorX = Prefs().mirrorX;
    settings.mirrorY = Prefs().mirrorY;
    settings.startZ = startZ;
    settings.rotaryOn = 0;
    settings.rotaryAxisIndex = 1;
    settings.rotaryUnitsPerTurn = 360.0f;
    settings.rotaryTurnDiameter = 100.0f;
    // The operation, path and segment count only together with the flag; without it all three are
    // zero. startFromHere is cleared when a job ends, so this must be read before that.
    settings.startFrom = startFromHere.set;
    settings.startOperation = startFromHere.set ? startFromHere.values[0] : 0;
    settings.startPath = startFromHere.set ? startFromHere.values[1] : 0;
    settings.startSegment = startFromHere.set ? startFromHere.values[2] : 0;
}

// Needs a protocol, which BuildAndOutput has checked. Without any path it returns early and leaves
// the protocol's estimate untouched.
void JobDispatcher::EstimateTime(CutBuilder& builder, const Point2& origin)
{
    Protocol* protocol = theApp.protocol;
    JobTimeEstimator estimator;
    estimator.LoadSimSettings(theApp.currentDevice ? &theApp.currentDevice->Settings : nullptr);
    // The controller's own limits, as it listed them at connect.
    protocol->CapSimSettings(estimator.limits);
    estimator.Init(nullptr);
    for (const auto& info : std::as_const(builder.results))
        if (info) estimator.AddPaths(*info);
    if (estimator.paths.isEmpty()) return;
    estimator.startPosition = Point3(origin.x, origin.y, 0.0f);
    protocol->SetJobTimeEstimate(estimator.Estimate());
}

bool JobDispatcher::GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request,
    int originKind, CutBuilder* callerBuilder)
{
    try {
        return BuildAndOutput(shapes, bounds, request, originKind, callerBuilder);
    } catch (const std::bad_alloc&) {
        // The job's memory goes back before the box needs some; what the
        // operations keep of their toolpaths stays within the job's bound.
        gcode = QByteArray();
        gcodeLines = QStringList();
        operationStarts.clear();
        startFromHere = StartFromHere();
        // A builder made inside BuildAndOutput is already gone through unwinding, but the caller's
        // lives on and would keep holding its partial job.
        if (callerBuilder) callerBuilder->Reset();
        // Usually the guard has cleared the flag by now; this covers a throw from the change
        // callback itself, before that guard exists.
        SetGenerating(false);
        DebugLine(QStringLiteral("Job stopped: out of memory"));
        Critical(tr("Not enough memory"),
            tr("There was not enough memory for this job, so it was stopped. Nothing of the project was "
               "lost.\nA larger stepover, step or depth per pass makes an operation's toolpaths smaller."));
        return false;
    }
}

bool JobDispatcher::BuildAndOutput(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request,
    int originKind, CutBuilder* callerBuilder)
{
    Q_UNUSED(originKind);
    Protocol* protocol = theApp.protocol;
    if (!protocol || !theApp.currentDevice) {
        DebugLine(QStringLiteral("No device configured"));
        return false;
    }
    // Without a request the mode is 0: the toolpaths are still built, but no G-code is generated.
    const int mode = request ? request->mode : 0;
    const auto* binding = ProjectOperationsBinding::Current();
    const QPointF offset = binding ? binding->cncSetup.OriginOffset() : QPointF();
    const Point2 origin(float(offset.x()), float(offset.y()));
    const bool enableZ = DeviceBool("EnableZ", false);
    const bool relativeZOnly = DeviceBool("RelativeZOnly", protocol->DefaultRelativeZOnly());
    DebugLine(QStringLiteral("EnableZ: %1 Relative: %2").arg(enableZ).arg(relativeZOnly));
    const bool discard = Prefs().DiscardOutOfBoundsShapes;
    CutRegistry* registry = theApp.cutRegistry;

    // Shapes outside the stock leave this job only: the project keeps them.
    std::unique_ptr<CutRegistry> working;
    if (discard && registry) {
        DebugLine(QStringLiteral("Discarding out-of-bounds Shapes"));
        Rect2 area = ReferenceArea();
        area.Inflate(StockTolerance);
        int removed = 0;
        for (qsizetype i = shapes.size() - 1; i >= 0; --i) {
            Rect2 shapeBounds;
            if (!OutputBounds(shapes.at(i), shapeBounds) || area.ContainsRect(shapeBounds)) continue;
            // The copy is made at the first shape outside, so a job that fits works on the
            // registry itself, and removals never reach the project's own assignments.
            if (!working) working = CutRegistry::WorkingCopy(*registry);
            working->RemoveShape(shapes.at(i));
            ++removed;
        }
        if (removed > 0
            && !Ask(tr("Shapes crossing or outside of stock profile"),
                tr("You have one or more shapes crossing the edge of the stock profile or outside of the "
                   "stock "
                   "profile completely.\nSkip these Shapes and Continue?"),
                true)) {
            DebugLine(QStringLiteral("User Cancelled, shapes not completely in bounds"));
            return false;
        }
    }

    // Z is queried only when the device has Z enabled and asks for relative moves that are not the
    // protocol's default. A reading of 12.5 then becomes startZ 12.5; if the query fails and the
    // user goes on, it stays 0. Preview and G-code view never contact the machine for this.
    float startZ = 0.0f;
    if (mode != JOB_PREVIEW && mode != JOB_GCODE_VIEW && enableZ && !protocol->DefaultRelativeZOnly()
        && relativeZOnly) {
        float x = 0, y = 0, z = 0, a = 0;
        bool zValid = false, aValid = false;
        if (protocol->GetPosition(x, y, z, zValid, a, aValid) && zValid) {
            startZ = z;
            DebugLine(
                QStringLiteral("Relative moves not supported - Queried Z: %1 (used for ZStart)").arg(z));
        } else {
            DebugLine(QStringLiteral("Could not connect to machine"));
            if (!Ask(tr("Could not connect to machine"),
                    tr("I was unable to ask your device it's current Z height value, so\nthe starting Z "
                       "height "
                       "will be the Material Height setting in the main cut list.\nDo you wish to continue?"),
                    true)) {
                DebugLine(QStringLiteral("User Cancelled, could not get z height"));
                return false;
            }
        }
    }

    // Owns the builder only when the caller passed none. It must last to the end of the function,
    // since the output step still reads the results.
    std::unique_ptr<CutBuilder> ownBuilder;
    CutBuilder* builder = callerBuilder;
    if (!builder) {
        ownBuilder = std::make_unique<CutBuilder>();
        builder = ownBuilder.get();
    }
    const Preferences& prefs = Prefs();
    if (prefs.Optimize_OptimizeCuts) {
        const UiPrefs noProject;
        const UiPrefs& ui = theApp.project ? theApp.project->uiPrefs : noProject;
        builder->SetOption(OptimizeCuts, true);
        builder->SetOption(InnerToOuter, ui.innerToOuter);
        builder->SetOption(CutPriority, prefs.Optimize_CutPriority);
        builder->SetOption(ReduceTravel, ui.reduceTravel);
        builder->SetOption(OptimalEntryPoint, ui.optimalEntryPoint);
        builder->SetOption(ReduceDirChanges, ui.reduceDirChanges);
        builder->SetOption(AllowReverse, ui.allowReverse);
        builder->SetOption(RemoveOverlaps, ui.removeOverlaps);
    } else {
        builder->SetOption(OptimizeCuts, false);
    }
    if (mode == JOB_PREVIEW) builder->SetOption(PreviewBuild, true);

    // From here on every way out clears the generating flag.
    SetGenerating(true);
    // The destructor also runs when an exception passes through, which keeps the flag right when
    // memory runs out halfway.
    struct GeneratingGuard
    {
        JobDispatcher* dispatcher;
        ~GeneratingGuard() { dispatcher->SetGenerating(false); }
    } guard { this };
    // Remembered for the end: a job started part-way does not advance the variable text.
    const bool fromPreviewPosition = startFromHere.set;

    QSet<Shape*> pageShapes;
    if (theApp.project) theApp.project->CollectCurrentPageShapes(pageShapes);
    // This filter and the options above are set before Reset runs, so the build relies on Reset
    // leaving both alone.
    builder->allowedShapes = pageShapes;
    builder->restrictToAllowed = true;

    if (!shapes.isEmpty()) {
        // A builder handed in again must not add a second copy of its last job.
        builder->Reset();
        // The pointer above is to a const object, but Build takes a setup it may change, so the
        // binding is fetched again.
        CNCProjectSetup* setup = binding ? &ProjectOperationsBinding::Current()->cncSetup : nullptr;
        builder->Build(
            working ? working.get() : registry, origin, setup, &theApp.currentDevice->Settings, reporter);
    }
    if (refreshOperationWarnings) refreshOperationWarnings();
    if (builder->cancelled) {
        DebugLine(QStringLiteral("User Cancelled, builder cancelled"));
        SetGenerating(false);
        if (builder->troubleshootRequested) postLaserEvent(LE_OPEN_TROUBLESHOOTER);
        return false;
    }
    if (endPending && endPending()) {
        DebugLine(QStringLiteral("Job left after its build: the window closes"));
        SetGenerating(false);
        return false;
    }

    // Only starting and saving are checked. Unlike the measuring in RunJob, this counts only
    // operations set to output. In an area 300 wide, a job ending at 298 whose tool offset reaches
    // 301 passes the first test, fails the second and gets the tool edge question.
    if (DeviceBool("EnableBoundsCheck", true) && (mode == JOB_START || mode == JOB_SAVE)) {
        const Rect2 area = ReferenceArea();
        Rect2 job, withTool;
        ComputeJobBounds(job, false, discard, false);
        ComputeJobBounds(withTool, false, discard, true);
        const bool jobOut = OutsideArea(area, job);
        const bool toolOut = OutsideArea(area, withTool);
        if (jobOut || toolOut) {
            const QString text = jobOut ? tr("Cut might be out of bounds - Continue anyway?")
                                        : tr("Cutting Tool Edge might be out of bounds - Continue anyway?");
            if (!Ask(tr("Cut out of bounds"), text, false)) {
                DebugLine(QStringLiteral("User Cancelled, cut out of bounds"));
                SetGenerating(false);
                if (refreshOperationWarnings) refreshOperationWarnings();
                return false;
            }
            DebugLine(QStringLiteral("User chose to Start Cutting with cuts out of bounds"));
        }
    }

    JobSettings settings;
    FillJobSettings(settings, origin, startZ);
    SetGenerating(true);
    if (refreshOperationWarnings) refreshOperationWarnings();

    // Emptying the buffer here also forces fresh G-code below, because reuse requires it to be
    // non-empty.
    if (mode == JOB_GCODE_VIEW) {
        gcodeLines.clear();
        operationStarts.clear();
        gcode.clear();
        if (loadSimulation) loadSimulation(*builder, origin);
    }

    if (mode != JOB_PREVIEW && protocol->IsCustomGCode()) EstimateTime(*builder, origin);

    if (mode != JOB_PREVIEW && mode != 0) {
        // While the G-code view is open, its buffer goes out as it stands and the protocol is not
        // asked to generate again.
        if (gcodeViewVisible && gcodeViewVisible() && !gcode.isEmpty()) {
            qInfo().noquote() << "Protocol::GenerateCuts using buffered data";
        } else {
            gcode.clear();
            QElapsedTimer timer;
            timer.start();
            bool generated = false;
            {
                // The extra block ends the hold right after generation, so input is back before
                // the output step can show a message.
                if (holdInput) holdInput(true);
                // Let back also when the writing runs out of memory.
                const auto letBack = qScopeGuard([this] {
                    if (holdInput) holdInput(false);
                });
                generated = protocol->GenerateCuts(*builder, settings, gcode, mode == JOB_SAVE);
            }
            if (!generated) {
                startFromHere = StartFromHere();
                return false;
            }
            qInfo().noquote() << "Protocol::GenerateCuts time:" << timer.elapsed();
        }
    }

    bool result = true;
    switch (mode) {
    case JOB_START:
        result = OutputStart();
        break;
    case JOB_SEND:
        result = OutputSend();
        break;
    case JOB_SAVE:
        result = OutputSave();
        break;
    case JOB_PREVIEW:
        result = OutputPreview(*builder, origin, shapes, bounds);
        break;
    case JOB_SINK:
        result = OutputSink(request->sink);
        break;
    case JOB_GCODE_VIEW:
        result = OutputGCodeView(*builder);
        break;
    default:
        break;
    }

    // Advancing waits for a successful output, so a job that was declined or failed uses the same
    // contents on the next try.
    if (result && mode != JOB_PREVIEW && !fromPreviewPosition && theApp.project
        && HasOutputVariableShapes(*theApp.project) && GlobalVariableText.autoAdvance) {
        GlobalVariableText.Advance();
        if (refreshVariableText) refreshVariableText();
    }
    // The start position is good for one job; the next one begins at the beginning unless it is
    // set again.
    startFromHere = StartFromHere();
    return result;
}

bool JobDispatcher::OutputStart()
{
    // Logged ahead of the lock check, so a start refused by a locked machine appears in the log
    // too.
    if (Prefs().SaveJobLog) AppendJobLog(QString());
    if (theApp.protocol->IsAlarmLocked()) {
        Critical(tr("Machine locked"), tr("Unlock or home the machine first"));
        return false;
    }
    theApp.runType = 1;
    const int sent = theApp.protocol->SendJob(gcode, 0, 0);
    // Only result 2 brings up a message here; any other non-zero result just makes the start fail.
    if (sent == 2)
        Critical(tr("Transfer failed"),
            tr("There was a problem sending data to the machine.\nThe machine may be busy or paused."));
    return sent == 0;
}

bool JobDispatcher::OutputSend()
{
    Project* project = theApp.project;
    if (project && DeviceBool("AutoIncrementFilename", false) && incrementSendName)
        project->lastSendName = incrementSendName(project->lastSendName);
    // The fallback asks the system for the keys held right now, not for the state at the last
    // delivered event.
    const Qt::KeyboardModifiers modifiers
        = keyboardModifiers ? keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    // An exact comparison: Ctrl+Shift does not count as Shift.
    const bool shiftOnly = modifiers == Qt::ShiftModifier;
    // The line endings are converted in place, so a copy is used and the member buffer stays as
    // generated for a later job that reuses it.
    QByteArray copy = gcode;
    theApp.protocol->ConvertLineEndings(copy);
    const int sent = theApp.protocol->UploadLaserFile(copy, false, shiftOnly);
    if (sent == 2)
        Critical(tr("Transfer failed"),
            tr("There was a problem sending data to the machine.\nThe machine may be busy or paused."));
    // Unlike a start, a send is logged only after it succeeded.
    if (Prefs().SaveJobLog && sent == 0)
        AppendJobLog(project ? QString::fromLocal8Bit(project->lastSendName) : QString());
    return sent == 0;
}

bool JobDispatcher::OutputSink(JobSink* sink)
{
    // Without a sink there is nobody to deliver to, and the job still counts as done.
    if (!sink) return true;
    QByteArray copy = gcode;
    theApp.protocol->ConvertLineEndings(copy);
    SetGenerating(true);
    const qint64 total = copy.size();
    if (sink->begin) sink->begin(total);
    // The last piece is cut to what remains: 10 bytes in pieces of 4 would go out as 4, 4 and 2.
    // An empty job still gets begin and end, with no write between. The pointer refers to the
    // local copy, so a sink must not keep it after this method returns.
    for (qint64 at = 0; at < total; at += ChunkBytes)
        if (sink->write) sink->write(copy.constData() + at, std::min(ChunkBytes, total - at));
    if (sink->end) sink->end();
    return true;
}
