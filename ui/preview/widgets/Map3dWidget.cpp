/*
 * Shows the cut stock in 3D and lets the mouse move the camera. Input handlers change the plain
 * camera fields, UpdateView() turns those into two matrices, and paintEvent() hands the matrices
 * to the renderer and draws its picture. The time of each frame feeds the quality of the next one
 * during a drag. When views are linked, moves and wheel zooms are also copied into the simulation
 * view.
 */
#include "ui/preview/widgets/Map3dWidget.h"

#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

Map3dWidget::Map3dWidget(QWidget* parent)
    : QWidget(parent)
    , renderer(theApp.cutRegistry)
{
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateView();
}

// The renderer (a member) stops its workers as it goes.
Map3dWidget::~Map3dWidget() = default;

void Map3dWidget::UpdateView()
{
    // A larger zoom brings the camera closer: 200 / 0.92 puts it about 217 units away.
    distance = distanceBase / zoom;

    cameraToWorld = Matrix3(Point3(0.0f, 0.0f, -distance));
    cameraToWorld.RotateX(-tilt);
    cameraToWorld.RotateZ(spin);
    cameraToWorld.Translate(Point3(-panX, panY, panZ));

    // The inverse of the matrix above, built from the same steps in reverse order with opposite
    // signs. A change to one has to be mirrored in the other.
    worldToCamera = Matrix3(Point3(panX, -panY, -panZ));
    worldToCamera.RotateZ(-spin);
    worldToCamera.RotateX(tilt);
    worldToCamera.Translate(Point3(0.0f, 0.0f, distance));

    if (projection == 1) {
        const float h = distanceBase / zoom;
        const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
        renderer.SetOrthographicExtent(h * aspect, h);
    }
}

qreal Map3dWidget::DrawRatio() const
{
    return PreviewPrefs().DPIDrawScaleEnabled ? devicePixelRatioF() : 1.0;
}

int Map3dWidget::PaintQuality() const
{
    if (!dragging) return 0;
    // The estimate is for a full-quality frame: 100 ms gives quality 1 and 160 ms gives quality 2.
    // Without a drag the picture is rendered in full however long it takes.
    if (frameEstimateMs > 150) return 2;
    if (frameEstimateMs > 75) return 1;
    return 0;
}

void Map3dWidget::paintEvent(QPaintEvent*)
{
    const qreal ratio = DrawRatio();
    renderer.Resize(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)), true);
    // The camera reaches the renderer at every frame.
    UpdateView();
    renderer.SetCameraToWorld(cameraToWorld);
    renderer.SetWorldToCamera(worldToCamera);
    renderer.SetProjection(projection);

    const int quality = PaintQuality();
    QElapsedTimer timer;
    timer.start();
    renderer.Render(quality);
    const int elapsed = int(timer.elapsed());
    // Scales a reduced frame's time back to full quality, so that quality does not jump up just
    // because the cheaper frame was quick. At quality 2, 30 ms counts as 180 and stays at 2, while
    // 20 ms counts as 120 and moves to 1.
    frameEstimateMs = quality == 2 ? elapsed * 6 : quality == 1 ? elapsed * 3 : elapsed;
    lastQuality = quality;
    lastFrameMs = elapsed;
    if (DebugLogEnabled) qDebug().noquote() << "Draw:" << elapsed << "ms";

    QImage picture = renderer.Picture();
    // The picture has ratio times the widget's logical size in pixels; tagging it makes it cover
    // the widget exactly once.
    picture.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture);
}

void Map3dWidget::MarkTouched()
{
    touched = true;
    if (simulation) simulation->handledLast = false;
}

void Map3dWidget::SyncIfLinked()
{
    if (syncViews && simulation) SyncToSimulation();
}

void Map3dWidget::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton || button == Qt::MiddleButton) {
        dragging = true;
        panDrag = button == Qt::MiddleButton;
        lastMouse = event->position();
        MarkTouched();
        update();
    } else if (button == Qt::RightButton) {
        projection = projection == 0 ? 1 : 0;
        UpdateView();
        update();
        if (syncViews && simulation) {
            simulation->SetProjection(projection);
            simulation->update();
        }
        MarkTouched();
    }
}

void Map3dWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!dragging) return;
    const QPointF position = event->position();
    const float dx = float(position.x() - lastMouse.x());
    const float dy = float(position.y() - lastMouse.y());
    if (!panDrag && !(event->modifiers() & Qt::AltModifier)) {
        spin += dx * 0.25f;
        tilt += dy * 0.25f;
    } else {
        // Turns the mouse movement from screen axes into the stock's axes, so the stock follows
        // the pointer at any angle. With a base distance of 200, zoom 1 and a height of 400, one
        // pixel is 0.5 units.
        Matrix3 turn;
        turn.RotateX(-tilt);
        turn.RotateZ(-spin);
        const float scale = height() > 0 ? distanceBase / (float(height()) * zoom) : 0.0f;
        const Point3 d = turn.Map(Point3(dx, dy, 0.0f)) * scale;
        const float W = StockWidth(), H = StockHeight(), D = StockThickness();
        // Pan is measured from the stock's centre. A width of 100 allows -62.5 to 62.5, and a
        // thickness of 20 allows -12.5 to 20 in Z.
        panX = std::clamp(panX + d.x, 1.25f * (-W / 2), 1.25f * (W / 2));
        panY = std::clamp(panY + d.y, 1.25f * (-H / 2), 1.25f * (H / 2));
        panZ = std::clamp(panZ + d.z, 1.25f * (-D / 2), 2.0f * (D / 2));
    }
    lastMouse = position;
    UpdateView();
    update();
    SyncIfLinked();
    MarkTouched();
}

void Map3dWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    dragging = false;
    panDrag = false;
    MarkTouched();
    // With dragging off, this repaint replaces a reduced frame by a full-quality one.
    update();
}

void Map3dWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        zoom = 0.92f;
        UpdateView();
        MarkTouched();
        update();
    } else if (event->button() == Qt::LeftButton) {
        const qreal ratio = DrawRatio();
        int column = 0, row = 0, height = 0;
        // The renderer counts in its own picture's pixels, so the logical mouse position is scaled
        // by the ratio used in paintEvent().
        const bool found = renderer.PickCell(
            int(event->position().x() * ratio), int(event->position().y() * ratio), column, row, height);
        if (DebugLogEnabled) qDebug().noquote() << "Map3d:" << found << column << row << height;
        if (found) renderer.RemovePiece(column, row);
        MarkTouched();
    }
}

void Map3dWidget::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    if (PreviewPrefs().InvertMouseZoom) delta = -delta;
    const int steps = TakeWheelSteps(wheelRest, delta);
    if (steps == 0) return;
    // The lower limit stays above zero, which UpdateView() needs because it divides by zoom.
    zoom = std::clamp(zoom * WheelZoomFactor(steps), zoomMin, zoomMax);
    UpdateView();
    update();
    SyncIfLinked();
    MarkTouched();
}

void Map3dWidget::SyncToSimulation()
{
    if (!simulation) return;
    SimulationWidget& sim = *simulation;
    const bool linked = sim.HasJob() && sim.map == this;
    const float W = linked ? StockWidth() : 0.0f;
    const float H = linked ? StockHeight() : 0.0f;
    const float D = linked ? StockThickness() : 0.0f;
    const QPointF c = linked ? sim.JobCentre() : QPointF();
    const float z0 = linked ? sim.JobZReference() : 0.0f;

    sim.zoom = zoom;
    sim.tilt = tilt;
    sim.rotation = spin;
    sim.roll = 0.0f;
    // Moves the pan from the stock's centre to the job's coordinates and flips Y. With H 80, a
    // centre at y 40 and panY 5, the result is 40 - 40 - 5 = -5. Without a linked job the offsets
    // are zero.
    sim.panX = panX - W / 2 + float(c.x());
    sim.panY = float(c.y()) - H / 2 - panY;
    sim.panZ = panZ - (z0 - D / 2);
    sim.RestartPlayback();
    sim.UpdateViewTransform();
    sim.update();
}
