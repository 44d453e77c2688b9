/*
 * Keeps two parallel lists, the selected paths and their refitted copies, and rebuilds both when
 * the dialog's options or the document change. The tool owns the copies until Apply hands them to
 * undo steps and empties the lists without deleting anything. The dialog's callbacks drive the
 * work: a changed option rebuilds, applying commits and leaves, rejecting just leaves.
 */
#include "editor/shapetools/RefitShapesTool.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolMode.h"
#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// Adds to the totals it is given, so one RefitCounts can collect several paths. Whatever is not a
// Bezier counts as a line.
void AddCounts(const PathShape* path, RefitCounts& counts)
{
    counts.points += int(path->verts().size());
    for (const Prim& p : path->prims()) {
        if (p.type == Prim::Bezier)
            ++counts.curves;
        else
            ++counts.lines;
    }
}

} // namespace

RefitSettings RefitOptionsFromSliders(
    int toleranceSlider, bool preSmooth, int smoothSlider, bool cornerAngle, int cornerSlider)
{
    RefitSettings s;
    // The slider is logarithmic, and the factor 0.001 turns micrometres into millimetres: 0 gives
    // 0.001 mm, 50 gives 0.01 mm and 100 gives 0.1 mm.
    s.tolerance = float(std::pow(10.0, toleranceSlider / 50.0) * 0.001);
    s.smoothing = preSmooth ? float(smoothSlider) * 0.025f : 0.0f;
    s.cornerAngle = cornerAngle ? float(cornerSlider) : 60.0f;
    return s;
}

QString RefitCountsText(const RefitCounts& before, const RefitCounts& after)
{
    return QCoreApplication::translate(
        "RefitShapesWidget", "%1 points, %2 lines, %3 curves  \u2192  %4 points, %5 lines, %6 curves")
        .arg(before.points)
        .arg(before.lines)
        .arg(before.curves)
        .arg(after.points)
        .arg(after.lines)
        .arg(after.curves);
}

RefitShapesTool::RefitShapesTool(ToolView* view)
    : UITool(view)
{
    if (ToolMainWindow* window = MainWindow()) dialog = window->CreateRefitShapesPanel();
    if (dialog) {
        dialog->optionsChanged = [this] { RebuildPreview(); };
        dialog->applyRequested = [this] { Apply(); };
        dialog->rejected = [this] { ReturnToSelectionTool(); };
        dialog->ShowPanel();
    }
    // Comes last, so that the dialog is there to supply options and take the counts. Without a
    // dialog the default settings are used.
    RebuildPreview();
}

RefitShapesTool::~RefitShapesTool()
{
    if (dialog) {
        // The callbacks capture this, and the dialog lives on until the event loop deletes it, so
        // they are cleared before the tool goes.
        dialog->optionsChanged = nullptr;
        dialog->applyRequested = nullptr;
        dialog->rejected = nullptr;
        dialog->Dispose();
    }
    ClearPreview();
}

const char* RefitShapesTool::ToolName() const
{
    return "RefitShapes";
}

void RefitShapesTool::ClearPreview()
{
    qDeleteAll(previews);
    previews.clear();
}

void RefitShapesTool::RebuildPreview()
{
    ClearPreview();
    sources.clear();
    if (ToolMainWindow* window = MainWindow()) {
        for (Shape* s : window->Selection().shapes) {
            if (s && s->GetType() == ShapeType::Path) sources.append(static_cast<PathShape*>(s));
        }
    }
    const RefitSettings options = dialog ? dialog->Options() : RefitSettings {};
    before = after = RefitCounts {};
    for (PathShape* source : std::as_const(sources)) {
        PathShape* preview = RefitPath(source, options);
        // A null result is appended as well, which keeps both lists aligned by index; Apply relies
        // on that to find the source of a preview.
        previews.append(preview);
        AddCounts(source, before);
        // A path without a refit stays as it is, so its own counts go into the second total.
        AddCounts(preview ? preview : source, after);
    }
    if (dialog) dialog->ShowCounts(before, after);
    redrawRequested = true;
    sendLaserEvent(LE_REDRAW);
}

void RefitShapesTool::DocumentChanged()
{
    // While Apply pushes its steps, a rebuild would delete previews that those steps already refer
    // to.
    if (!applying) RebuildPreview();
}

void RefitShapesTool::Apply()
{
    QList<ArrayShape*> arrays;
    QList<QList<Shape*>> perArray;
    QList<Shape*> added, removed;
    for (int i = 0; i < previews.size(); ++i) {
        PathShape* preview = previews[i];
        if (!preview) continue;
        // A virtual array's source stays one of its sources.
        auto* array = static_cast<ArrayShape*>(sources[i]->OwnerArray);
        // Previews are grouped by owner because an UndoAddNewShapes step takes a single array. A
        // null owner forms a group too: owners A, null, A give two steps, with two shapes and one.
        int slot = int(arrays.indexOf(array));
        if (slot < 0) {
            arrays.append(array);
            perArray.append(QList<Shape*> {});
            slot = int(arrays.size()) - 1;
        }
        perArray[slot].append(preview);
        added.append(preview);
        removed.append(sources[i]);
    }
    if (!added.isEmpty()) {
        applying = true;
        UndoManager& history = UndoManager::Instance();
        history.BeginGroup();
        history.SetGroupName(QCoreApplication::translate("RefitShapesTool", "Optimize shapes"));
        for (int k = 0; k < arrays.size(); ++k)
            history.Push(new UndoAddNewShapes(perArray[k], arrays[k], true));
        // Pushed between adding and deleting, so that the copies are added before they are
        // selected and the selection names them before the sources go.
        history.Push(new UndoChangeSelection(added));
        history.Push(new UndoDeleteShapes(removed, false));
        history.EndGroup();
        // The document owns them now.
        previews.clear();
        sources.clear();
        applying = false;
    }
    ReturnToSelectionTool();
}

bool RefitShapesTool::Cancel()
{
    ReturnToSelectionTool();
    return true;
}

void RefitShapesTool::ReturnToSelectionTool()
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    // The lambda captures the window and uses the application as its context, so the mode switch
    // still runs if this tool has been destroyed by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [window] { window->SetToolMode(ToolMode_Select); });
}

void RefitShapesTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (PathShape* preview : std::as_const(previews)) {
        if (!preview || preview->prims().isEmpty()) continue;
        const QTransform toWidget = preview->GetWorldTransform().ToQTransform(sceneToWidget);
        painter->setPen(QPen(QColor(255, 96, 0, 192), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(toWidget.map(preview->ToPainterPath()));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 96, 0, 200));
        for (const Vert& v : preview->verts()) {
            const QPointF c = toWidget.map(QPointF(v.pos.x, v.pos.y));
            // The square is built after mapping, so it keeps its size of 5 at any zoom.
            painter->drawRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5.0, 5.0));
        }
    }
    painter->restore();
}
