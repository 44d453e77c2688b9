/*
 * Builds the operations when the tool is made and draws the preview of the selected one. Paint
 * looks up the build result in the cache and has UpdateCachedSequence start a worker the first
 * time; the worker runs ComputeSequence, which asks for a redraw, and the next Paint finds the
 * record ready and passes it to PaintRecord. The cache itself stays with the GUI thread, as a
 * worker gets only a pointer to its own record. Until the ready flag is set the record's lists
 * belong to the worker.
 */
#include "editor/previewtools/ToolPathViewerTool.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/OP_INFO.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

#include <cmath>

// Defined here because the header only declares QThread, and a unique_ptr needs the complete type
// to delete it.
ToolPathViewerTool::TOOLPATH::TOOLPATH() = default;
ToolPathViewerTool::TOOLPATH::~TOOLPATH() = default;

ToolPathViewerTool::ToolPathViewerTool(ToolView* view, bool build)
    : UITool(view)
{
    SetCursor(17);
    if (build) BuildToolpaths();
}

ToolPathViewerTool::~ToolPathViewerTool()
{
    // Every worker writes into its record: join them all before the records go.
    for (auto& [key, record] : cache) {
        if (record->thread) {
            // A QThread must not be deleted while it runs. The worker is not told to stop early,
            // so destroying the tool can take as long as the computation still running.
            record->thread->wait();
            record->thread.reset();
        }
    }
    cache.clear();
}

void ToolPathViewerTool::BuildToolpaths()
{
    CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return;
    CutBuilder builder;
    ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    // Default setup used when no project binding is current. It has to live until Build returns,
    // since setup may point to it.
    CNCProjectSetup fallback;
    CNCProjectSetup* setup = binding ? &binding->cncSetup : &fallback;
    const QPointF origin = setup->OriginOffset();
    // With a project open, only shapes of the current page are built; without one the builder
    // stays unrestricted.
    if (theApp.project) {
        theApp.project->CollectCurrentPageShapes(builder.allowedShapes);
        builder.restrictToAllowed = true;
    }
    const QJsonObject* deviceSettings = theApp.currentDevice ? &theApp.currentDevice->Settings : nullptr;
    ToolMainWindow* window = MainWindow();
    CutBuildReporter* reporter = window ? window->BuildReporter() : nullptr;
    builder.Build(registry, Point2(float(origin.x()), float(origin.y())), setup, deviceSettings, reporter);
    if (builder.troubleshootRequested) postLaserEvent(LE_OPEN_TROUBLESHOOTER);
    // The results stay with their operations once the builder is gone.
}

void ToolPathViewerTool::UpdateCachedSequence(
    const std::shared_ptr<OP_INFO>& result, const cncToolDef& tool, bool variableDepth)
{
    // Paint calls this on each repaint, so a result already cached returns at once. The tool and
    // depth mode of the first call stay with the record.
    if (!result || cache.count(result.get())) return;
    float passDepth = 0.0f;
    // Other kinds of operation leave the depth at 0, so the radius is then taken at the cutter's
    // tip.
    if (const auto* op = dynamic_cast<const Cut_Cnc*>(result->operation)) passDepth = op->passDepth;
    const float radius = tool.RadiusAtHeight(passDepth);
    auto record = std::make_unique<TOOLPATH>();
    record->result = result;
    // The record lives on the heap, so this pointer stays valid when the unique_ptr moves into the
    // map and when the map rehashes.
    TOOLPATH* target = record.get();
    // The worker holds its own reference, so an edit that drops the result
    // from its operation cannot free it mid-run.
    record->thread.reset(QThread::create([target, held = result, tool, radius, variableDepth] {
        // Tool, radius and depth mode are captured by value, so the worker reads nothing the GUI
        // thread may change.
        ComputeSequence(*target, *held, tool, radius, variableDepth);
    }));
    cache.emplace(result.get(), std::move(record));
    ++workersStarted;
    // Started last, when the cache already owns the record and the destructor can find the thread
    // to join. It is reached through target because record has been moved from.
    target->thread->start(QThread::InheritPriority);
}

const ToolPathViewerTool::TOOLPATH* ToolPathViewerTool::Record(const OP_INFO* result) const
{
    const auto found = cache.find(result);
    return found == cache.end() ? nullptr : found->second.get();
}

void ToolPathViewerTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    ToolMainWindow* window = MainWindow();
    CutSetting* operation = window ? window->SelectedOperation() : nullptr;
    if (!operation || !operation->doOutput) {
        PaintBanner(painter, tr("Toolpath Preview Enabled"));
        return;
    }
    auto* cnc = dynamic_cast<Cut_Cnc*>(operation);
    if (!cnc || !cnc->result) {
        PaintBanner(painter, tr("The operation has no cached toolpath"));
        return;
    }
    UpdateCachedSequence(cnc->result, operation->ToolDef, cnc->HasVariableDepth());
    const TOOLPATH* record = Record(cnc->result.get());
    // This flag is tested before anything else in the record: once it reads true, all the worker
    // wrote earlier is visible here.
    if (!record || !record->ready.load()) {
        PaintBanner(painter, tr("Generating toolpath preview..."));
        return;
    }
    if (record->outOfMemory.load()) {
        PaintBanner(painter, tr("Not enough memory to show this operation's toolpath"));
        return;
    }
    PaintBanner(painter, tr("Toolpath Preview Enabled"));
    const Preferences& prefs = ToolPrefs();
    PaintRecord(painter, *record, sceneToWidget, PixelSize(), prefs.DarkBackground, prefs.Antialiasing);
}

void ToolPathViewerTool::PaintRecord(QPainter* painter, const TOOLPATH& record,
    const QTransform& sceneToWidget, float pixel, bool dark, bool smooth)
{
    const QBrush fill(dark ? QColor(96, 255, 255, 48) : QColor(0, 192, 192, 48));
    // A pen of width 0 is cosmetic: one pixel wide at any zoom, although the painter works in
    // scene units below.
    const QPen cutPen(dark ? QColor(64, 192, 192) : QColor(0, 128, 128), 0);
    const QPen rapidPen(QColor(128, 0, 128), 0);

    painter->save();
    painter->setTransform(sceneToWidget, false);
    for (const TOOLPATH_RUN& run : record.runs) {
        double distance = 0.0;
        if (run.rapid) {
            painter->setPen(rapidPen);
            painter->drawPolyline(QPolygonF(run.points));
            // A rapid run can get a chevron on its first segment only, and only if that segment
            // alone is long enough.
            if (run.points.size() > 1)
                DrawDirectionChevron(painter, run.points[0], run.points[1], distance, pixel);
            continue;
        }
        if (!run.outline.isEmpty()) {
            if (smooth) painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawPath(run.outline);
            if (smooth) painter->setRenderHint(QPainter::Antialiasing, true);
        }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(cutPen);
        painter->drawPolyline(QPolygonF(run.points));
        for (qsizetype i = 1; i < run.points.size(); ++i)
            DrawDirectionChevron(painter, run.points[i - 1], run.points[i], distance, pixel);
    }
    painter->setPen(cutPen);
    painter->setBrush(Qt::NoBrush);
    // Six pixels while a pixel is at most a millimetre, else six millimetres.
    const double radius = 6.0 * std::min(1.0f, pixel);
    // With a pixel of 0.25 mm the radius is 1.5 mm, which is six pixels; with a pixel of 2 mm it
    // stays at 6 mm, three pixels.
    for (const QPointF& start : record.startPoints)
        painter->drawEllipse(start, radius, radius);
    painter->resetTransform();
    painter->restore();
}

void ToolPathViewerTool::DrawDirectionChevron(
    QPainter* painter, const QPointF& a, const QPointF& b, double& distance, float pixel)
{
    // The coordinate-difference sum stands in for the length: cheap, and
    // good enough for spacing marks.
    const double c = std::abs(b.x() - a.x()) + std::abs(b.y() - a.y());
    // Also keeps the division by c below away from zero.
    if (c < 0.0001) return;
    distance += c;
    if (distance < 100.0 * pixel) return;
    // The surplus is dropped, so even a very long segment gets a single chevron.
    distance = 0.0;
    const QPointF mid = (a + b) / 2.0;
    const QPointF u = (b - a) / c;
    const double s = 5.0 * pixel;
    const QPointF n(-u.y(), u.x());
    // The tip is the middle of the segment and the arms trail behind it. From (0, 0) to (30, 0)
    // with pixel 0.25, c is 30 and passes the limit of 25; s is 1.25, so the points are (12.5,
    // 1.25), (15, 0) and (12.5, -1.25). On a diagonal u is shorter than 1, so the mark is a little
    // smaller.
    const QPointF arm[3] = { mid - 2 * s * u + s * n, mid, mid - 2 * s * u - s * n };
    painter->drawPolyline(arm, 3);
}
