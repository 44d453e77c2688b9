/*
 * Keeps a scene transform, an off-screen renderer and the tool of the current mode in step, and
 * draws the renderer's frame into the widget. Changes to the view go through the transform, then
 * UpdateTransform publishes the new scale, then the tool hears ViewChanged and a repaint is
 * requested. The renderer holds a reference to the same transform, so a paint refreshes it before
 * rendering. A 100 ms timer moves the selection dashes and counts down a flashing layer. Depth
 * maps queued while drawing are computed later from the event loop, with painting frozen to the
 * last frame.
 */
#include "editor/widgets/EditWindow.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "editor/EditWindowHost.h"
#include "editor/ToolFactory.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolMode.h"
#include "editor/ToolPreferences.h"
#include "editor/UITool.h"
#include "editor/shapetools/GenerateTangentCircleTool.h"
#include "editor/widgets/ToolToolBar.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QResizeEvent>
#include <QTimer>
#include <QtDebug>

#include <cmath>

// Plain globals shared by the whole program: they read 1 until the first UpdateTransform and, with
// several views, hold the scale of whichever updated last.
float ViewMillimetresPerPixel = 1.0f;
float ViewPixelsPerMillimetre = 1.0f;

namespace {

// A relaxed load is enough because the flag gates log output and orders no other data.
bool DebugLogging()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// Without a project the origin is zero, so the read-out then shows plain scene coordinates.
Point2 ProjectOrigin()
{
    return theApp.project ? theApp.project->GetOriginOffset() : Point2(0, 0);
}

bool RunPrintDialog(QPrinter& printer, const QString& title, bool selectionOption, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The print holds the whole page either way.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionOption);
    return dialog.exec() == QDialog::Accepted;
}

// Walks a sibling list and descends into groups at any depth. Groups themselves are not collected,
// and a null head adds nothing.
void CollectModels(Shape* first, QSet<ModelShape*>& out)
{
    for (Shape* s = first; s; s = static_cast<Shape*>(s->next)) {
        if (s->GetType() == ShapeType::Group)
            CollectModels(static_cast<Shape*>(static_cast<GroupShape*>(s)->Children.head), out);
        else if (s->GetType() == ShapeType::Model)
            out.insert(static_cast<ModelShape*>(s));
    }
}

} // namespace

EditWindow::EditWindow(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    transform.SetExtent(theApp.workArea);
    transform.CentreOnSize();
    // Starting from the present origin means FollowDeviceOrigin pans for later moves and not for
    // the origin the view was built with.
    followedDeviceOrigin = theApp.workArea.deviceOrigin;
    renderer.font = font();
    // QueueModelDepthMap just records the model and posts a timer, so the renderer can call it in
    // the middle of a paint.
    renderer.queueDepthMap = [this](ModelShape* model) { QueueModelDepthMap(model); };
    toolFactory = &CreateToolForMode;
    RegisterToolToolBars();
    runPrintDialog = [this](QPrinter& printer, const QString& title, bool selection) {
        return RunPrintDialog(printer, title, selection, this);
    };
    // Every model owns 100 steps of one shared bar: with three models, 40 percent of the second
    // shows as 140 of 300. The null button text leaves the dialog without a cancel button.
    computeDepthMaps = [this](const QList<ModelShape*>& models) {
        QProgressDialog progress(tr("Computing depth maps"), QString(), 0, 100 * int(models.size()), this);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        for (qsizetype i = 0; i < models.size(); ++i) {
            const int base = 100 * int(i);
            models[i]->RefreshDepthMap([&](int percent) { progress.setValue(base + percent); });
        }
    };
    tickTimer.start(100, Qt::CoarseTimer, this);
    // The first view built becomes the current one; views built later do not displace it.
    if (!CurrentEditWindow) CurrentEditWindow = this;
    BindProject(theApp.project);
}

EditWindow::~EditWindow()
{
    // A tool may still use the view while it goes.
    delete tool;
    tool = nullptr;
    // The hooks capture this view, so they must not outlive it. The pointer is compared with the
    // application's project before it is dereferenced, which keeps a project that has since been
    // replaced from being touched.
    if (boundProject && boundProject == theApp.project) {
        boundProject->visibleSceneRect = nullptr;
        boundProject->showViewRect = nullptr;
    }
    if (CurrentEditWindow == this) CurrentEditWindow = nullptr;
}

void EditWindow::Attach(ToolMainWindow* window, EditWindowHost* mainWindow)
{
    toolWindow = window;
    host = mainWindow;
}

// Moves the hooks from the old project to the new one. Passing null just unbinds; binding the same
// project again installs the hooks afresh.
void EditWindow::BindProject(Project* project)
{
    if (boundProject && boundProject != project && boundProject == theApp.project) {
        boundProject->visibleSceneRect = nullptr;
        boundProject->showViewRect = nullptr;
    }
    boundProject = project;
    if (!project) return;
    project->visibleSceneRect = [this] {
        const Rect2 r = GetViewRect();
        return QRectF(r.x, r.y, r.width, r.height);
    };
    project->showViewRect = [this](const QRectF& r) {
        SetViewRect(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    };
}

// --- ToolView -----------------------------------------------------------

Point2 EditWindow::MapToScene(const QPointF& widgetPoint) const
{
    // Uses the matrix from the last transform update and does not refresh it, so a resize counts
    // only after UpdateTransform has run.
    const QPointF p = transform.widgetToScene.map(widgetPoint);
    return Point2(float(p.x()), float(p.y()));
}

QPointF EditWindow::MapFromScene(const Point2& scenePoint) const
{
    return transform.MapFromScene(scenePoint);
}

QTransform EditWindow::SceneToWidget() const
{
    return transform.sceneToWidget;
}

float EditWindow::ViewPixelSize() const
{
    return transform.millimetresPerPixel;
}

Rect2 EditWindow::VisibleSceneRect() const
{
    // Returns the rectangle stored in the renderer; GetViewRect is the call that recomputes it
    // from the current widget size.
    return renderer.visibleSceneRect;
}

QSizeF EditWindow::WidgetSize() const
{
    return QSizeF(size());
}

void EditWindow::SetViewCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void EditWindow::RequestRepaint()
{
    update();
}

void EditWindow::PanByPixels(float dx, float dy)
{
    transform.PanByPixels(dx, dy);
    update();
}

Qt::KeyboardModifiers EditWindow::KeyboardModifiers() const
{
    return QGuiApplication::keyboardModifiers();
}

void EditWindow::SetToolTipText(const QString& text)
{
    // Setting a tool tip sends a change event even for equal text, so repeated calls with the same
    // text stop here.
    if (toolTip() != text) setToolTip(text);
}

ToolMainWindow* EditWindow::MainWindow() const
{
    return toolWindow;
}

// --- Transform, zoom and pan --------------------------------------------

void EditWindow::UpdateTransform()
{
    // Size and extent go in before Update, and the globals are copied after it, so that they match
    // the finished transform.
    transform.SetWidgetSize(width(), height());
    transform.SetExtent(theApp.workArea);
    transform.Update();
    ViewMillimetresPerPixel = transform.millimetresPerPixel;
    ViewPixelsPerMillimetre = transform.pixelsPerMillimetre;
}

Point2 EditWindow::MapToScene(int x, int y) const
{
    return transform.MapToScene(x, y);
}

Rect2 EditWindow::GetViewRect()
{
    UpdateTransform();
    return transform.GetViewRect();
}

void EditWindow::SetViewRect(float x, float y, float w, float h)
{
    transform.SetWidgetSize(width(), height());
    transform.SetExtent(theApp.workArea);
    // A refused rectangle ends the call without telling the tool or repainting.
    if (!transform.SetViewRect(x, y, w, h)) return;
    UpdateTransform();
    // Stored now and not left to the next paint, so a tool that asks for VisibleSceneRect inside
    // ViewChanged gets the new area.
    renderer.visibleSceneRect = transform.GetViewRect();
    if (tool) tool->ViewChanged();
    update();
}

void EditWindow::ZoomAtPoint(const QPointF& widgetPoint, float factor)
{
    // The first update makes the zoom start from the current widget size and work area; the
    // second, after the zoom, publishes the new scale before the tool is told. The other zoom
    // methods keep the same order.
    UpdateTransform();
    if (!transform.ZoomAtPoint(widgetPoint, factor)) return;
    UpdateTransform();
    if (tool) tool->ViewChanged();
    update();
}

void EditWindow::Zoom(float factor)
{
    UpdateTransform();
    transform.Zoom(factor);
    UpdateTransform();
    if (tool) tool->ViewChanged();
    update();
}

void EditWindow::ZoomToRect(const Point2& a, const Point2& b)
{
    UpdateTransform();
    transform.ZoomToRect(a, b);
    UpdateTransform();
    if (tool) tool->ViewChanged();
    update();
}

void EditWindow::ZoomToFit()
{
    UpdateTransform();
    transform.ZoomToFit();
    UpdateTransform();
    if (tool) tool->ViewChanged();
    update();
}

void EditWindow::FollowDeviceOrigin()
{
    const WorkArea& area = theApp.workArea;
    if (area.deviceOrigin == followedDeviceOrigin) return;
    // Recorded even when the device area is off, so that turning it on later does not replay an
    // old move.
    followedDeviceOrigin = area.deviceOrigin;
    if (!area.useDeviceArea) return;
    // The extent starts at minus the origin: a larger origin moves the work
    // area left and down in the scene, so the content moves right and up.
    const QPointF shift = area.lastOriginShift();
    // Converts millimetres to pixels and flips y, since scene y runs up and widget y down: a shift
    // of (10, 5) mm at 2 pixels per millimetre pans by (20, -10) pixels.
    PanByPixels(
        float(shift.x()) * transform.pixelsPerMillimetre, -float(shift.y()) * transform.pixelsPerMillimetre);
}

// --- Read-out -----------------------------------------------------------

void EditWindow::UpdateCursorReadoutAt(const QPoint& widgetPoint)
{
    const Point2 p = MapToScene(widgetPoint.x(), widgetPoint.y());
    // Holding Ctrl shows the exact pointer position, with no snapping to the grid.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        UpdateCursorReadout(p);
        return;
    }
    Preferences& prefs = ToolPrefs();
    const Point2 o = ProjectOrigin();
    // Snapping works relative to the project origin, so the grid lines start there; the origin is
    // added back before the point is shown.
    const QPointF raw(p.x - o.x, p.y - o.y);
    QPointF snapped = raw;
    prefs.SnapToGrid(snapped);
    const double d = std::hypot(snapped.x() - raw.x(), snapped.y() - raw.y());
    // The reach scales with the zoom: with a grid snap value of 1 and 0.2 mm per pixel, the
    // snapped point is shown when it lies less than 1 mm from the pointer, otherwise the raw one.
    if (d < prefs.GetGridSnap() * transform.millimetresPerPixel * 5)
        UpdateCursorReadout(Point2(float(o.x + snapped.x()), float(o.y + snapped.y())));
    else
        UpdateCursorReadout(p);
}

void EditWindow::UpdateCursorReadout(const Point2& point)
{
    // Compared before the new point is stored. The valid flag makes the first read-out count as a
    // change even if the point equals the initial one.
    const bool changed = !(point == renderer.readoutPoint) || !renderer.readoutValid;
    renderer.readoutPoint = point;
    renderer.readoutValid = true;
    QString toolText;
    bool replace = false;
    // The tool's text either replaces the coordinates or is appended to them, as the tool chooses
    // through the replace flag.
    const bool hasText = tool && tool->StatusText(toolText, replace);
    QString text;
    if (hasText && replace) {
        text = toolText;
    } else {
        const Point2 o = ProjectOrigin();
        const QLocale locale;
        const double x = point.x - o.x;
        const double y = point.y - o.y;
        // The scene stays in millimetres and just the text is converted: 25.4 mm reads as 1.000
        // in. The locale supplies the decimal separator.
        if (theApp.designUnits.type > 1) {
            text = QStringLiteral("x: %1, y: %2 in  ")
                       .arg(locale.toString(x * 0.03937008, 'f', 3), locale.toString(y * 0.03937008, 'f', 3));
        } else {
            text = QStringLiteral("x: %1, y: %2 mm  ")
                       .arg(locale.toString(x, 'f', 2), locale.toString(y, 'f', 2));
        }
        if (hasText) text += toolText;
    }
    if (host) host->ShowCursorReadout(text);
    // The full-span cursor is part of the frame, so it needs a repaint when the point moves; the
    // status text alone does not.
    if (changed && ToolPrefs().ShowFullSpanCursor) update();
}

// --- Small state --------------------------------------------------------

void EditWindow::SetMachinePosition(float x, float y)
{
    renderer.machinePosition = Point2(x, y);
    // The position is kept while the marker is hidden, so showing it later uses the latest value.
    if (renderer.machineMarkerShown) update();
}

void EditWindow::SetShowMachinePosition(bool show)
{
    renderer.machineMarkerShown = show;
    update();
}

void EditWindow::SetTextEntryActive(bool active)
{
    textEntryActive = active;
}

void EditWindow::SetTabWizardOpen(bool open)
{
    renderer.tabWizardOpen = open;
    update();
}

void EditWindow::FlashLayer(const Layer* layer, int ticks)
{
    // Tick does the counting, so ten ticks last about a second. A new call replaces a flash in
    // progress.
    renderer.flashingLayer = layer;
    renderer.flashCountdown = ticks;
    update();
}

void EditWindow::NotifyModifiersChanged()
{
    if (!tool) return;
    tool->ModifiersChanged();
    update();
}

void EditWindow::NotifyDocumentChanged()
{
    if (!tool) return;
    tool->DocumentChanged();
    update();
    // The text depends on the project origin, the units and the tool's status, which a document
    // change may alter while the pointer stands still.
    UpdateCursorReadout(renderer.readoutPoint);
}

void EditWindow::NotifyUndoApplied()
{
    if (tool) tool->UndoApplied();
    update();
}

void EditWindow::CancelTool()
{
    if (!tool) return;
    tool->Cancel();
    update();
}

bool EditWindow::PasteTextToTool(const QString& text)
{
    // False means the text was not taken, either because another mode is active or because the
    // tool declined it.
    if (toolMode != ToolMode_Text || !tool) return false;
    return tool->TextInput(text);
}

void EditWindow::SetBackgroundCapture(BitmapShape* capture, float opacity)
{
    // The view takes ownership and deletes the previous bitmap. The renderer keeps a bare pointer,
    // so it must be reassigned together with the owner, before any paint. Null is accepted and
    // also turns saving off in the host.
    backgroundCapture.reset(capture);
    renderer.backgroundCapture = capture;
    renderer.backgroundCaptureOpacity = opacity;
    if (host) host->SetBackgroundCaptureSaveEnabled(capture != nullptr);
    update();
}

void EditWindow::ClearBackgroundCapture()
{
    backgroundCapture.reset();
    renderer.backgroundCapture = nullptr;
    if (host) host->SetBackgroundCaptureSaveEnabled(false);
    update();
}

void EditWindow::SetSecondOverlay(BitmapShape* overlay, float opacity)
{
    // Ownership passes as for the background capture; null removes the overlay.
    secondOverlay.reset(overlay);
    renderer.secondOverlay = overlay;
    renderer.secondOverlayOpacity = opacity;
    update();
}

// --- Depth maps ---------------------------------------------------------

void EditWindow::QueueModelDepthMap(ModelShape* shape)
{
    // Requests made while the view is frozen are dropped, so such a model has to be queued again
    // later.
    if (frozen || !shape) return;
    pendingModels.insert(shape);
    // One pending timer serves every model queued in the same frame, and the set removes
    // duplicates.
    if (depthMapsScheduled) return;
    depthMapsScheduled = true;
    QTimer::singleShot(0, this, &EditWindow::ProcessQueuedDepthMaps);
}

void EditWindow::ProcessQueuedDepthMaps()
{
    // Cleared before any early return, so the next queued model can schedule a new run. If the
    // view is frozen, models already waiting stay in the set until then.
    depthMapsScheduled = false;
    if (frozen || pendingModels.isEmpty()) return;
    // A model deleted since it was queued (an undo, a new page) is dropped:
    // only models still on the current page are computed.
    QSet<ModelShape*> onPage;
    if (Project* project = theApp.project) {
        if (ProjectPage* page = project->CurrentPage())
            CollectModels(static_cast<Shape*>(page->shapes.head), onPage);
    }
    QList<ModelShape*> models;
    // The queued pointers are merely compared here, so a deleted model is not dereferenced.
    for (ModelShape* m : std::as_const(pendingModels))
        if (onPage.contains(m)) models.append(m);
    pendingModels.clear();
    if (models.isEmpty()) return;
    // A modal progress dialog processes events while it runs. Freezing makes paints in that time
    // repeat the last frame instead of rendering models that are being computed.
    frozen = true;
    if (computeDepthMaps) computeDepthMaps(models);
    frozen = false;
    update();
    if (!pendingModels.isEmpty() && !depthMapsScheduled) {
        depthMapsScheduled = true;
        QTimer::singleShot(0, this, &EditWindow::ProcessQueuedDepthMaps);
    }
}

// --- Tool modes ---------------------------------------------------------

void EditWindow::SwitchMode(int mode)
{
    if (host)
        host->SetToolMode(mode);
    else
        setToolMode(mode);
}

void EditWindow::setToolMode(int mode)
{
    // The saved cursor is restored before the new tool is made, so a cursor set by that tool is
    // not overwritten.
    if (toolMode == ToolMode_ViewDrag && mode != ToolMode_ViewDrag) {
        if (DebugLogging()) qDebug() << "ReleaseViewDrag";
        if (leftClickViewDrag) {
            if (DebugLogging()) qDebug() << "-- turned off LeftClickViewDrag";
            leftClickViewDrag = false;
            setCursor(savedCursor);
        }
    }
    // Tests the mode being left, so it has to come before the assignment below. It also applies
    // when the tangent-circle mode is entered again.
    if (toolMode == ToolMode_TangentCircle)
        UndoManager::Instance().DiscardNewestOfType(UndoTypeId::GenerateTangentCircle);
    toolMode = mode;
    if (tool) {
        if (DebugLogging()) qDebug() << "Releasing Tool:" << tool->ToolName();
        delete tool;
        tool = nullptr;
    }
    // The old tool is gone by now. A mode may yield no tool, which is why users of the pointer
    // check it for null.
    tool = toolFactory ? toolFactory(mode, this) : nullptr;
    if (mode == ToolMode_ViewDrag) {
        if (DebugLogging()) qDebug() << "SetupViewDrag";
        // Entering the mode twice must not save the closed hand as the cursor to return to, so the
        // cursor is stored just the first time.
        if (!leftClickViewDrag) {
            if (DebugLogging()) qDebug() << "-- turned on LeftClickViewDrag";
            leftClickViewDrag = true;
            savedCursor = cursor();
            setCursor(Qt::ClosedHandCursor);
        }
    }
    if (tool) {
        UpdateToolGeometry();
        if (host) {
            if (DebugLogging()) qDebug() << "Created Tool:" << tool->ToolName();
            tool->ViewChanged();
            const Preferences& prefs = ToolPrefs();
            host->ApplyToolButtonSize(
                prefs.envHighDpiScaling ? prefs.ToolButtonSizeHDPI : prefs.ToolButtonSize,
                tool->GetToolBar());
        }
    }
    // A tangent-circle tool with nothing to offer hands back to the
    // selection tool before anything is painted.
    if (auto* tangent = dynamic_cast<GenerateTangentCircleTool*>(tool); tangent && !tangent->IsReady())
        SwitchMode(ToolMode_Select);
    // The switch above may already have deleted the tool made in this call, so nothing from here
    // on uses it.
    update();
}

void EditWindow::UpdateToolGeometry()
{
    // The rectangle is in the parent widget's coordinates. It is handed over when a tool is made
    // and after a resize.
    if (tool) tool->viewRect = QRectF(geometry());
}

bool EditWindow::TangentCirclesSaved() const
{
    // Judged by the newest undo step: any later step with another text makes this false again.
    return toolMode == ToolMode_TangentCircle
        && UndoManager::Instance().UndoText() == GenerateTangentCircleTool::SaveStepName();
}

// --- Tick, paint, print -------------------------------------------------

void EditWindow::Tick()
{
    // Both animations stand still without a project or a host, or while the host suspends ticks.
    if (!theApp.project || !host || host->TickSuspended()) return;
    if (toolWindow && toolWindow->Selection().Count() > 0) {
        renderer.antsPhase += 1;
        // The phase runs from 0 to 100 and wraps, giving a cycle of 101 ticks.
        if (renderer.antsPhase > 100) renderer.antsPhase = 0;
        update();
    }
    if (renderer.flashingLayer) {
        // With a countdown of 10, the tenth tick clears the layer, and the update below then draws
        // it without the flash.
        if (--renderer.flashCountdown <= 0) renderer.flashingLayer = nullptr;
        update();
    }
}

void EditWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == tickTimer.timerId())
        Tick();
    else
        QWidget::timerEvent(event);
}

qreal EditWindow::FrameRatio() const
{
    return ToolPrefs().DPIDrawScaleEnabled ? devicePixelRatioF() : 1.0;
}

void EditWindow::paintEvent(QPaintEvent*)
{
    // The renderer is busy with the printed page, so the widget leaves it alone until printing
    // ends.
    if (printing) return;
    QPainter painter(this);
    // Shows the last finished frame, or nothing if none has been rendered yet.
    if (frozen) {
        if (!renderer.Frame().isNull()) painter.drawImage(0, 0, renderer.Frame());
        return;
    }
    // Refreshing here picks up a changed widget size or work area before the renderer reads the
    // transform.
    UpdateTransform();
    renderer.font = font();
    const QImage& frame
        = renderer.Render(width(), height(), FrameRatio(), tool, host ? host->FocusedOperation() : nullptr);
    if (!frame.isNull()) painter.drawImage(0, 0, frame);
}

void EditWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateToolGeometry();
}

void EditWindow::Print(bool colour)
{
    Project* project = theApp.project;
    if (!project || project->CountPageShapes() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    const bool selection = toolWindow && toolWindow->Selection().Count() > 0;
    // A missing dialog function counts as a cancelled dialog, and nothing is printed.
    if (!runPrintDialog || !runPrintDialog(printer, tr("Print your design"), selection)) return;
    // Read after the dialog, because the user may have changed the paper, orientation or
    // resolution there.
    const QPageLayout layout = printer.pageLayout();
    const QSize pixels = layout.paintRectPixels(printer.resolution()).size();
    // The same printable area in both units gives the print scale: 190 mm at 600 dots per inch is
    // about 4488 pixels.
    const QSizeF pageMm = layout.paintRect(QPageLayout::Millimeter).size();
    printing = true;
    QPainter painter;
    if (painter.begin(&printer)) {
        renderer.PrintPage(painter, pixels, pageMm, colour);
        painter.end();
    }
    // Reset even when the printer could not be opened, since paintEvent draws nothing while the
    // flag is set.
    printing = false;
    UpdateTransform();
    update();
}
