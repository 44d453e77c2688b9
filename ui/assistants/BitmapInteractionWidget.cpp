/*
 * Shows a pixmap in a view that can be zoomed and panned, with overlays, a selection rectangle and
 * markers on top. The state is a centre in world units and a zoom: handlers change these, call
 * UpdateTransform to derive the matrices, ask for a repaint and then emit the new view. Pictures
 * go through pictureTransform into the world and through viewTransform onto the screen. Once
 * renderFunction is set, it supplies the whole image, and mouse and wheel input is ignored.
 */
#include "ui/assistants/BitmapInteractionWidget.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "ui/assistants/BitmapViewGeometry.h"

#include <QDebug>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <new>

BitmapInteractionWidget::BitmapInteractionWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BitmapInteractionWidget"));
    setWindowTitle(QString());
    resize(400, 300);
    // A hidden widget gets no resize event until it is shown, so the matrices are computed here to
    // be usable before that.
    UpdateTransform();
}

BitmapInteractionWidget::~BitmapInteractionWidget() = default;

void BitmapInteractionWidget::UpdateTransform()
{
    BitmapViewFrame frame;
    frame.widget = QSizeF(size());
    frame.viewExtent = viewExtent;
    frame.centre = centre;
    frame.zoom = zoom;
    frame.xSign = xSign;
    frame.ySign = ySign;
    frame.pixelSnap = pixelSnap;
    frame.pixmapWidth = float(pixmap.width());
    frame.logicalWidth = useLogicalSize ? float(logicalSize.width()) : 0.0f;
    const BitmapViewTransform t = BitmapView::ComputeTransform(frame);
    viewTransform = t.view;
    inverseViewTransform = t.inverse;
    pixelsPerUnit = t.pixelsPerUnit;
    unitsPerPixel = t.unitsPerPixel;
    // zoom goes in and comes back, so the computation may adjust it. Signals that report zoom are
    // therefore emitted after this call.
    zoom = t.zoom;
}

QPointF BitmapInteractionWidget::ToPicture(const QPointF& screen) const
{
    // Qt applies the left matrix first: picture to world, then world to screen. The inverse takes
    // a screen point back to picture pixels.
    return (pictureTransform * viewTransform).inverted().map(screen);
}

QPointF BitmapInteractionWidget::ToWorld(const QPointF& screen) const
{
    return inverseViewTransform.map(screen);
}

Point2 BitmapInteractionWidget::NormalisedCentre() const
{
    const QPointF n = BitmapView::NormalisedCentre(centre, boundsOrigin, boundsExtent);
    return Point2(float(n.x()), float(n.y()));
}

void BitmapInteractionWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateTransform();
}

void BitmapInteractionWidget::wheelEvent(QWheelEvent* event)
{
    if (!zoomAndPanEnabled || renderFunction) return;
    const Preferences* prefs = theApp.preferences;
    const int angle = event->angleDelta().y();
    const int steps
        = BitmapView::TakeWheelSteps(wheelRemainder, prefs && prefs->InvertMouseZoom ? -angle : angle);
    // Movement too small for a whole step is left in wheelRemainder for the next event.
    if (steps == 0) return;
    const double factor = BitmapView::WheelZoomFactor(steps);
    // At a limit the event is dropped before the centre moves; otherwise the picture would shift
    // without changing scale.
    if ((factor < 1.0 && zoom == minimumZoom) || (factor > 1.0 && zoom == maximumZoom)) return;
    // ToWorld needs the matrices from before the zoom, so this comes ahead of UpdateTransform.
    centre = BitmapView::ZoomAboutPoint(centre, ToWorld(event->position()), factor);
    zoom = std::clamp(float(zoom * factor), minimumZoom, maximumZoom);
    UpdateTransform();
    update();
    emit viewCenterAndScaleChanged(NormalisedCentre(), zoom);
}

void BitmapInteractionWidget::mousePressEvent(QMouseEvent* event)
{
    if (renderFunction) return;
    const QPointF at = event->position();
    if (selectionMode && event->button() == Qt::LeftButton) {
        // The selection is kept in picture pixels, so it stays on the same part of the picture
        // when the view changes.
        selectionStart = snapToPoint && snapPoint ? *snapPoint : ToPicture(at);
        selection = QRectF(selectionStart, QSizeF(0, 0));
        selecting = true;
        update();
        return;
    }
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        panning = true;
        lastPosition = at;
    }
}

void BitmapInteractionWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (renderFunction) return;
    const QPointF at = event->position();
    if (selecting) {
        const QPointF p = ToPicture(at);
        const QPointF d(std::abs(p.x() - selectionStart.x()), std::abs(p.y() - selectionStart.y()));
        // The start point is the middle of the rectangle, not a corner. From (50, 40) to (70, 30)
        // the distances are 20 and 10, giving x 30 to 70 and y 30 to 50, cut to the picture.
        selection = QRectF(selectionStart - d, selectionStart + d)
                        .intersected(QRectF(0, 0, pixmap.width(), pixmap.height()));
        update();
        return;
    }
    if (!panning || !zoomAndPanEnabled) return;
    UpdateTransform();
    const QPointF moved = at - lastPosition;
    // Only the centre moves: the picture stays where its owner put it in
    // the world, so the two transforms never drift apart.
    centre += QPointF(-moved.x() * unitsPerPixel * xSign, -moved.y() * unitsPerPixel * ySign);
    centre = BitmapView::ClampToBounds(centre, boundsOrigin, boundsExtent);
    UpdateTransform();
    lastPosition = at;
    update();
    emit viewCenterChanged(NormalisedCentre());
}

void BitmapInteractionWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (renderFunction) return;
    const QPointF at = event->position();
    if (selecting && event->button() == Qt::LeftButton) {
        selecting = false;
        // Less than 5 picture pixels either way counts as no selection. The signal is still sent,
        // with an empty rectangle, so listeners learn that the old one is gone.
        if (selection.width() < 5 || selection.height() < 5) selection = QRectF();
        emit selectionChanged(selection);
        update();
        return;
    }
    if (panning && event->button() == Qt::LeftButton && QLineF(at, lastPosition).length() < 3.0) {
        QPointF world = ToWorld(at);
        emit imageClicked(world);
    }
    panning = false;
}

void BitmapInteractionWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (renderFunction) return;
    if (event->button() == Qt::MiddleButton && zoomAndPanEnabled) {
        zoom = 0.92f;
        centre = boundsOrigin + QPointF(boundsExtent.width() / 2, boundsExtent.height() / 2);
        UpdateTransform();
        update();
        emit viewCenterAndScaleChanged(NormalisedCentre(), zoom);
    } else if (event->button() == Qt::LeftButton) {
        QPointF world = ToWorld(event->position());
        emit imageDoubleClicked(world);
    }
}

void BitmapInteractionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Qt does not support exceptions leaving an event handler, so they end here and the frame
    // stays incomplete.
    try {
        Paint(painter);
    } catch (const std::bad_alloc& e) {
        qWarning() << e.what() << ": ran out of memory allocating output data";
    } catch (...) {
        qWarning() << "something non-memory related died";
    }
}

void BitmapInteractionWidget::Paint(QPainter& painter)
{
    if (renderFunction) {
        painter.drawPixmap(0, 0, renderFunction(size()));
        return;
    }
    const Preferences* prefs = theApp.preferences;
    painter.setRenderHint(QPainter::Antialiasing, !prefs || prefs->Antialiasing);
    const QTransform transform = pictureTransform * viewTransform;
    painter.setTransform(transform);
    if (!pixmap.isNull()) {
        bool smooth = false;
        const QPixmap* shown = &pixmap;
        if (pixelSnap) {
            BitmapViewFrame frame;
            frame.pixmapWidth = float(pixmap.width());
            frame.logicalWidth = useLogicalSize ? float(logicalSize.width()) : 0.0f;
            // Below 0.75 screen pixels per picture pixel the reduced copy is used if there is one;
            // up to 0.99 the full pixmap is smoothed; above that, pixels stay sharp. So 0.5 takes
            // the copy and 0.9 the smoothed original.
            const float s = BitmapView::PicturePixelScreenSize(frame, pixelsPerUnit);
            if (s < 0.75f && !reducedPixmap.isNull()) {
                shown = &reducedPixmap;
                smooth = true;
            } else if (s < 0.99f) {
                smooth = true;
            }
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // The copy is stretched over the full pixmap's rectangle, so picture coordinates stay the
        // same for what is drawn on top.
        if (shown == &reducedPixmap)
            painter.drawPixmap(
                QRectF(0, 0, pixmap.width(), pixmap.height()), reducedPixmap, QRectF(reducedPixmap.rect()));
        else
            painter.drawPixmap(0, 0, pixmap);
    }
    for (BitmapViewOverlay* overlay : std::as_const(overlays))
        if (overlay) overlay->draw(transform, painter);
    if (!selection.isEmpty()) {
        const QColor blue(50, 130, 220);
        QColor fill = blue;
        fill.setAlpha(40);
        painter.fillRect(selection, fill);
        QColor line = blue;
        line.setAlpha(220);
        // The division undoes the view's scale: at 4 pixels per unit the pen is 0.5 wide, which is
        // 2 pixels on screen if pictureTransform does not scale.
        QPen pen(
            line, pixelsPerUnit > 0 ? 2.0 / pixelsPerUnit : 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selection);
    }
    // Markers and their polyline are drawn in screen pixels.
    painter.resetTransform();
    // Mapped with the saved matrix, as the painter's own has just been reset. The crosses thus
    // stay 20 pixels wide at any zoom.
    QList<QPointF> onScreen;
    for (const QPointF& p : std::as_const(markerPoints))
        onScreen << transform.map(p);
    if (drawPolyline && onScreen.size() >= 2) {
        QColor red(Qt::red);
        red.setAlpha(64);
        painter.setPen(QPen(red, 1.0));
        painter.drawPolyline(onScreen.constData(), int(onScreen.size()));
    }
    painter.setPen(QPen(Qt::red, 1.0));
    for (const QPointF& p : std::as_const(onScreen)) {
        painter.drawLine(p - QPointF(10, 0), p + QPointF(10, 0));
        painter.drawLine(p - QPointF(0, 10), p + QPointF(0, 10));
    }
}
