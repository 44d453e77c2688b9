// Services of the window for running jobs: the framing outline, the
// tool-offset rule for bounds and the small requests of the job panels.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "geometry/ConvexHull.h"
#include "geometry/ShapeOffsetter.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCControlDock.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QHash>
#include <QSet>

#include <utility>

#include <memory>
#include <vector>

namespace {

constexpr float FrameTolerance = 0.5f;

} // namespace

void MainWindow::FlattenGroups(QList<Shape*>& out, Shape* shape)
{
    if (!shape) return;
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    for (MinNode* node = static_cast<GroupShape*>(shape)->Children.head; node; node = node->next)
        FlattenGroups(out, static_cast<Shape*>(node));
}

bool MainWindow::AddShapeToFrameHull(ConvexHull& hull, Shape* shape, float offset, bool isDrill)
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
        picturePath.reset(bitmap->CropShape ? bitmap->CropShape->MakeWorldPathCopy(FrameTolerance)
                                            : bitmap->ToWorldOutline(FrameTolerance));
        if (picturePath) shape = picturePath.get();
    }
    if (offset == 0.0f) {
        hull.addShape(shape, FrameTolerance);
        return true;
    }
    std::unique_ptr<Shape> world(shape->MakeWorldPathCopy(FrameTolerance));
    std::unique_ptr<Shape> grown;
    if (world) {
        ShapeOffsetter offsetter;
        offsetter.inputs = { world.get() };
        offsetter.delta = offset;
        offsetter.Offset(false, false);
        grown.reset(offsetter.result);
        offsetter.result = nullptr;
        offsetter.inputs.clear();
        offsetter.Clear();
    }
    hull.addShape(grown ? grown.get() : shape, FrameTolerance);
    return true;
}

bool MainWindow::ComputeFrameHull(ConvexHull& hull, int mode, bool boundsOnly)
{
    if (!m_project) return false;
    Rect2 area;
    area.width = theApp.workArea.deviceSize.width;
    area.height = theApp.workArea.deviceSize.height;
    bool rotary = false;
    if (theApp.protocol && theApp.protocol->GetRotaryMode(rotary) && rotary) {
        area.y = -1.0e10f;
        area.height = 2.0e10f;
    }

    QSet<Shape*> chosen;
    if (mode == 2) {
        QList<Shape*> flat;
        for (Shape* shape : std::as_const(selection.shapes))
            FlattenGroups(flat, shape);
        chosen = QSet<Shape*>(flat.cbegin(), flat.cend());
    }

    // Shapes by operation, so that each operation filters and offsets once.
    QList<CutSetting*> operations;
    QHash<CutSetting*, QList<Shape*>> shapesOf;
    std::vector<std::unique_ptr<Shape>> arrayCopies;
    const CutRegistry* registry = theApp.cutRegistry;
    if (Shape* first = m_project->FirstShapeOfCurrentPage(); first && registry) {
        ShapeIterator it(first);
        do {
            Shape* shape = it.Current();
            if (shape->GetType() == ShapeType::Group) continue;
            if (mode == 2 && !chosen.contains(shape)) continue;
            const QList<CutSetting*> cuts = registry->CutsOf(shape);
            if (cuts.isEmpty()) continue;
            QList<Shape*> list { shape };
            for (std::unique_ptr<Shape>& copy : ArrayShape::WorldCopiesOf(shape)) {
                list.append(copy.get());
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
        cut->FilterShapes(list);
        const float offset = cut->ToolCenterOffset();
        const bool drill = cut->IsDrill();
        for (Shape* shape : std::as_const(list)) {
            if (boundsOnly && !area.ContainsRect(shape->GetBounds())) continue;
            added |= AddShapeToFrameHull(hull, shape, offset, drill);
        }
    }
    arrayCopies.clear();
    if (!added) return false;
    hull.transform = printAndCutTransform;
    hull.ComputeConvexHull();
    return true;
}

void MainWindow::AdjustBoundsForToolOffset(Rect2& bounds, const CutSetting* operation)
{
    if (!operation) return;
    AdjustBoundsForOffset(bounds, operation->ToolCenterOffset(), operation->IsDrill());
}

bool MainWindow::IsControlMode() const
{
    return ui->operationsView->isVisible();
}

void MainWindow::ResetOverrides()
{
    // The machine control keeps both percentages atomic and queues the
    // read-outs' update to the GUI thread.
    if (TheMachineControl) TheMachineControl->ResetOverridePercents();
}

bool MainWindow::StopJobFromPanel()
{
    if (!stopJob) return false;
    stopJob();
    return true;
}

void MainWindow::FocusMoveDock()
{
    if (!m_controlDock) return;
    m_controlDock->setFocus();
    m_controlDock->raise();
}
