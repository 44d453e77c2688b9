// Framing a job on the material: the outline the job cuts, and the machine
// head tracing a rectangle or an outline at the control panel's jog speed.

#include "mainwindow/machine/MachineSession.h"

#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "geometry/ConvexHull.h"
#include "geometry/ShapeOffsetter.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QHash>
#include <QPointF>
#include <QSet>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Run types the status reports: 2 while a rectangle frame runs, 3 while a
// rubber-band outline does.
constexpr qint32 FrameRunType = 2;
constexpr qint32 RubberBandFrameRunType = 3;

// FrameSpeed() falls back to this; it is in the unscaled units left after dividing by speedScale.
constexpr float DefaultFrameSpeed = 50.0f;

constexpr float FrameTolerance = 0.5f;

} // namespace

// Fills the settings for a frame from the stock setup, project and preferences, any of which may
// be null: offsets and alignment then become 0, mirroring goes off, and safeZ keeps the value
// JobSettings was built with. With a SafeZ of 5 and a MaxDepth of 18, safeZ becomes 23 when Z_Zero
// is 1 and 5 otherwise.
void MachineSession::MakeFrameSettings(JobSettings& settings, const Point2& position, float startZ) const
{
    settings.originX = position.x;
    settings.originY = position.y;
    const CNCProjectSetup* setup = host.machineStockSetup();
    const Project* project = host.machineProject();
    const Preferences* prefs = host.machinePreferences();
    const QPointF offset = setup ? setup->OriginOffset() : QPointF();
    settings.originOffsetX = float(offset.x());
    settings.originOffsetY = float(offset.y());
    settings.originType = 2;
    settings.optimisation1 = project ? project->uiPrefs.alignH : 0;
    settings.optimisation2 = project ? project->uiPrefs.alignV : 0;
    settings.mirrorX = prefs && prefs->mirrorX;
    settings.mirrorY = prefs && prefs->mirrorY;
    settings.startZ = startZ;
    settings.rotaryOn = 0;
    settings.rotaryAxisIndex = 1;
    settings.rotaryUnitsPerTurn = 360.0f;
    settings.rotaryTurnDiameter = 100.0f;
    // The job's own safe height: above the stock top, or above its bottom
    // when Z is zeroed on the bed.
    if (setup) settings.safeZ = setup->SafeZ + (setup->Z_Zero == 1 ? setup->MaxDepth : 0.0f);
}

// The panel's speed is in control units, and dividing by speedScale undoes that: 3000 shown at a
// scale of 60 gives 50. A scale or speed that is not positive ends in the default, so the result
// is always above zero.
float MachineSession::FrameSpeed() const
{
    float speed = 0.0f;
    const float scale = theApp.controlUnits.speedScale;
    if (scale > 0.0f) speed = host.controlXYSpeed() / scale;
    return speed > 0.0f ? speed : DefaultFrameSpeed;
}

// Without a protocol this returns before runType changes, so the status keeps its earlier run
// type. The value is handed through to the protocol untouched.
bool MachineSession::FrameRectangle(const Rect2& rectangle, float value)
{
    if (!theApp.protocol) return false;
    theApp.runType = FrameRunType;
    JobSettings settings;
    MakeFrameSettings(settings, Point2(0, 0), 0.0f);
    QList<QPointF> points;
    for (const Point2& corner : rectangle.Corners())
        points << QPointF(corner.x, corner.y);
    return FrameOutline(points, settings, value);
}

bool MachineSession::FrameOutline(const QList<QPointF>& points, const JobSettings& settings, float value)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return false;
    // The protocol lifts the frame to the job's safe height where the tool
    // may stand on the stock.
    return protocol->ShowTightFrame(points, settings, FrameSpeed(), value, false, false);
}

// An empty list means there was no project or no shape to frame. Otherwise the points are the
// convex hull, not the exact contour, so hollows in the job are bridged.
QList<QPointF> MachineSession::JobFramePoints(int mode, bool boundsOnly)
{
    ConvexHull hull;
    QList<QPointF> points;
    if (!ComputeFrameHull(hull, mode, boundsOnly)) return points;
    for (const Point2& p : std::as_const(hull.hull))
        points.append(QPointF(p.x, p.y));
    return points;
}

// The points are traced as given. Only the run type and the fixed value of 0 set this apart from
// FrameRectangle.
bool MachineSession::FrameRubberBand(const QList<QPointF>& points)
{
    JobSettings settings;
    MakeFrameSettings(settings, Point2(0, 0), 0.0f);
    theApp.runType = RubberBandFrameRunType;
    return FrameOutline(points, settings, 0.0f);
}

// Appends the leaves depth first and never a group itself: a group holding A and a group of B and
// C yields A, B, C. A null shape adds nothing.
void MachineSession::FlattenGroups(QList<Shape*>& out, Shape* shape)
{
    if (!shape) return;
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    // The list nodes are the child shapes themselves, hence the cast instead of a payload lookup.
    for (MinNode* node = static_cast<GroupShape*>(shape)->Children.head; node; node = node->next)
        FlattenGroups(out, static_cast<Shape*>(node));
}

// Returns true once the shape has contributed to the hull. A drill operation counts by the centre
// of its bounds alone, and its offset is ignored.
bool MachineSession::AddShapeToFrameHull(ConvexHull& hull, Shape* shape, float offset, bool isDrill)
{
    if (!shape) return false;
    if (isDrill) {
        const Rect2 bounds = shape->GetBounds();
        PathShape centre;
        centre.AddVert(Point2(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f));
        hull.addPath(centre);
        return true;
    }
    // A picture frames by its crop boundary, else by its outline rectangle.
    std::unique_ptr<Shape> picturePath;
    if (shape->GetType() == ShapeType::Bitmap) {
        auto* bitmap = static_cast<BitmapShape*>(shape);
        // picturePath owns the copy, and only the local pointer is redirected to it. If no copy
        // comes back, the bitmap shape itself goes on to the hull.
        picturePath.reset(bitmap->CropShape ? bitmap->CropShape->MakeWorldPathCopy(FrameTolerance)
                                            : bitmap->ToWorldOutline(FrameTolerance));
        if (picturePath) shape = picturePath.get();
    }
    if (offset == 0.0f) {
        hull.addShape(shape, FrameTolerance);
        return true;
    }
    // Offsetting a world copy keeps the delta in world units; on the untransformed shape, its own
    // scaling would stretch the offset too.
    std::unique_ptr<Shape> world(shape->MakeWorldPathCopy(FrameTolerance));
    std::unique_ptr<Shape> grown;
    if (world) {
        ShapeOffsetter offsetter;
        offsetter.inputs = { world.get() };
        offsetter.delta = offset;
        offsetter.Offset(false, false);
        // Ownership of the result moves to grown. The pointer is nulled and the inputs emptied
        // before Clear(), so the offsetter no longer refers to paths that the unique_ptrs here
        // will delete.
        grown.reset(offsetter.result);
        offsetter.result = nullptr;
        offsetter.inputs.clear();
        offsetter.Clear();
    }
    // An offset may leave nothing, as when an inward one swallows a small shape; the shape then
    // counts at its own size.
    hull.addShape(grown ? grown.get() : shape, FrameTolerance);
    return true;
}

// Mode 0 takes only operations with output on, mode 2 only the selected shapes whether or not
// output is on, and other modes take each shape that has an operation. False means no project or
// nothing added, and the hull is then not computed.
bool MachineSession::ComputeFrameHull(ConvexHull& hull, int mode, bool boundsOnly)
{
    Project* project = host.machineProject();
    if (!project) return false;
    Rect2 area;
    area.width = theApp.workArea.deviceSize.width;
    area.height = theApp.workArea.deviceSize.height;
    bool rotary = false;
    if (theApp.protocol && theApp.protocol->GetRotaryMode(rotary) && rotary) {
        // On a rotary the Y limits are opened to plus and minus 1e10, so the bounds test below
        // effectively checks X alone.
        area.y = -1.0e10f;
        area.height = 2.0e10f;
    }

    QSet<Shape*> chosen;
    if (mode == 2) {
        QList<Shape*> flat;
        for (Shape* shape : host.machineSelection())
            FlattenGroups(flat, shape);
        // Groups are broken up first because the walk below skips group shapes; a selected group
        // would otherwise match nothing.
        chosen = QSet<Shape*>(flat.cbegin(), flat.cend());
    }

    // Shapes by operation, so that each operation filters and offsets once.
    QList<CutSetting*> operations;
    QHash<CutSetting*, QList<Shape*>> shapesOf;
    // Keeps the array copies alive while shapesOf holds raw pointers to them.
    std::vector<std::unique_ptr<Shape>> arrayCopies;
    const CutRegistry* registry = theApp.cutRegistry;
    if (Shape* first = project->FirstShapeOfCurrentPage(); first && registry) {
        ShapeIterator it(first);
        do {
            Shape* shape = it.Current();
            // In a do-while, continue still evaluates it.Next(true), so a skipped shape does not
            // stall the walk.
            if (shape->GetType() == ShapeType::Group) continue;
            if (mode == 2 && !chosen.contains(shape)) continue;
            const QList<CutSetting*> cuts = registry->CutsOf(shape);
            if (cuts.isEmpty()) continue;
            QList<Shape*> list { shape };
            for (std::unique_ptr<Shape>& copy : ArrayShape::WorldCopiesOf(shape)) {
                list.append(copy.get());
                // Moving the unique_ptr leaves the shape at the same address, so the pointer just
                // listed stays valid.
                arrayCopies.push_back(std::move(copy));
            }
            for (CutSetting* cut : cuts) {
                if (mode == 0 && !cut->doOutput) continue;
                if (!shapesOf.contains(cut)) operations.append(cut);
                shapesOf[cut] += list;
            }
        } while (it.Next(true));
    }

    bool added = false;
    for (CutSetting* cut : std::as_const(operations)) {
        QList<Shape*> list = shapesOf.value(cut);
        // The list is a copy from value(), so filtering for one operation leaves shapesOf as it
        // was.
        cut->FilterShapes(list);
        const float offset = cut->ToolCenterOffset();
        const bool drill = cut->IsDrill();
        for (Shape* shape : std::as_const(list)) {
            // Shapes not wholly inside the work area are left out rather than clipped, judged by
            // their bounds before the tool offset.
            if (boundsOnly && !area.ContainsRect(shape->GetBounds())) continue;
            // The |= always evaluates the call, so shapes after the first success are still added;
            // a || would skip them.
            added |= AddShapeToFrameHull(hull, shape, offset, drill);
        }
    }
    arrayCopies.clear();
    if (!added) return false;
    hull.transform = host.machinePrintAndCutTransform();
    hull.ComputeConvexHull();
    return true;
}

// JobRoad installs this as the dispatcher's applyToolOffset hook. Without an operation the bounds
// stay unchanged.
void MachineSession::AdjustBoundsForToolOffset(Rect2& bounds, const CutSetting* operation)
{
    if (!operation) return;
    AdjustBoundsForOffset(bounds, operation->ToolCenterOffset(), operation->IsDrill());
}
