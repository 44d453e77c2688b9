#include "ui/assistants/PreviewWidget.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "ui/assistants/BitmapViewGeometry.h"
#include "ui/assistants/PreviewViewGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 PaintBudgetMs = 100;

QColor ThemeColour(int role, const QColor& fallback)
{
    return theApp.theme ? theApp.theme->color(role) : fallback;
}

bool MirrorX()
{
    return theApp.preferences && theApp.preferences->mirrorX;
}

bool MirrorY()
{
    return theApp.preferences && theApp.preferences->mirrorY;
}

} // namespace

PreviewWidget::PreviewWidget(QWidget* parent)
    : QWidget(parent)
    , pathColour(ThemeColour(ImageTraceLine, Qt::black))
    , backgroundColour(ThemeColour(ImageTraceBackground, Qt::white))
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("PreviewWidget"));
    setWindowTitle(tr("Preview"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(400, 300);
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (drawnItems < totalItems || (drawnItems == 0 && totalItems == 0)) update();
    });
    timer.start();
}

PreviewWidget::~PreviewWidget() = default;

void PreviewWidget::setShapes(const QList<Shape*>* shapes, bool refit)
{
    restartDrawing();
    shapeList = shapes;
    const QList<Shape*> empty;
    const QList<Shape*>& list = shapes ? *shapes : empty;
    bool any = false;
    for (Shape* shape : list) {
        if (!shape) continue;
        const Rect2 b = shape->GetBounds();
        if (any) {
            contentBounds.Unite(b);
        } else {
            contentBounds = b;
            any = true;
        }
    }
    totalItems = PathPreview::CountItems(list);
    if (refit || !contentKnown) {
        if (!any) contentBounds = Rect2::FromCoords(0, 0, 100, 100);
        extent = QSizeF(contentBounds.width, contentBounds.height);
        viewCentre
            = Point2(contentBounds.x + contentBounds.width / 2, contentBounds.y + contentBounds.height / 2);
    }
    if (any) contentKnown = true;
}

void PreviewWidget::setShowTravel(bool on)
{
    travel = on;
    restartDrawing();
    update();
}

void PreviewWidget::setShadeByValue(bool on)
{
    // Paths carry no value per vertex to shade by: the switch is kept, and
    // segments keep the path colour.
    shade = on;
    restartDrawing();
    update();
}

void PreviewWidget::restartDrawing()
{
    drawnItems = 0;
    shapeIndex = 0;
    primIndex = 0;
}

void PreviewWidget::updateViewTransform()
{
    view = PathPreview::ViewTransform(QSizeF(size()), extent, viewCentre, zoomFactor, MirrorX(), MirrorY());
    inverse = view.inverted();
    pixelSize = float(std::abs(inverse.m11()));
}

Point2 PreviewWidget::toDesign(const QPointF& screen) const
{
    const QPointF p = inverse.map(screen);
    return Point2(float(p.x()), float(p.y()));
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    QElapsedTimer clock;
    clock.start();
    const qreal ratio
        = theApp.preferences && !theApp.preferences->DPIDrawScaleEnabled ? 1.0 : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (image.size() != pixels) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        restartDrawing();
    }
    lastPaintBitmaps.clear();
    const bool fresh = drawnItems == 0 || !shapeList || shapeList->isEmpty();
    if (fresh) {
        image.fill(backgroundColour);
        updateViewTransform();
        restartDrawing();
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(
            QPainter::Antialiasing, !theApp.preferences || theApp.preferences->Antialiasing);
        if (fresh) {
            lastEndDesign = Point2(0, 0);
            lastEnd = view.map(QPointF(0, 0));
            firstTravel = QLineF();
        }
        if (shapeList && shapeList->size() == 1 && shapeList->first()
            && shapeList->first()->GetType() == ShapeType::Bitmap)
            drawBitmap(painter, static_cast<BitmapShape*>(shapeList->first()));
        drawPaths(painter, clock);
    }
    QPainter out(this);
    out.drawImage(0, 0, image);
    if (rectangleMode && rectangleValid) {
        const QPointF a = view.map(QPointF(rectangle.x, rectangle.y));
        const QPointF b = view.map(QPointF(rectangle.x + rectangle.width, rectangle.y + rectangle.height));
        out.setPen(QColor(255, 0, 0, 128));
        out.setBrush(Qt::NoBrush);
        out.drawRect(QRectF(a, b).normalized());
        out.setPen(QColor(0, 0, 0, 128));
        for (const QPointF& corner : { a, b, QPointF(a.x(), b.y()), QPointF(b.x(), a.y()) })
            out.drawRect(QRectF(corner.x() - 3, corner.y() - 3, 6, 6));
    }
}

void PreviewWidget::drawPaths(QPainter& painter, const QElapsedTimer& clock)
{
    if (!shapeList) return;
    const QList<Shape*>& list = *shapeList;
    while (drawnItems < totalItems && shapeIndex < list.size()) {
        Shape* shape = list[shapeIndex];
        if (shape && shape->GetType() == ShapeType::Bitmap) {
            drawBitmap(painter, static_cast<BitmapShape*>(shape));
            ++shapeIndex;
            primIndex = 0;
            continue;
        }
        if (!shape || shape->GetType() != ShapeType::Path) {
            ++shapeIndex;
            primIndex = 0;
            continue;
        }
        const auto* path = static_cast<const PathShape*>(shape);
        const QList<Vert>& verts = path->verts();
        const QList<Prim>& prims = path->prims();
        const QPen pen(pathColour, 0);
        for (; primIndex < prims.size();) {
            const Prim& prim = prims[primIndex];
            ++primIndex;
            if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) continue;
            const Vert& from = verts[prim.p0];
            const Vert& to = verts[prim.p1];
            const QPointF a = view.map(QPointF(from.pos.x, from.pos.y));
            const QPointF b = view.map(QPointF(to.pos.x, to.pos.y));
            if (from.pos.x != lastEndDesign.x || from.pos.y != lastEndDesign.y) {
                ++drawnItems;
                if (firstTravel.isNull()) firstTravel = QLineF(lastEnd, a);
                if (travel) {
                    painter.setPen(QPen(QColor(255, 0, 0, 64), 0));
                    painter.drawLine(lastEnd, a);
                }
                if (drawnItems >= totalItems) return;
            }
            if (prim.p1 != prim.p0) {
                painter.setPen(pen);
                if (showNodes) painter.drawRect(QRectF(a.x() - 2, a.y() - 2, 4, 4));
                if (prim.type == Prim::Bezier) {
                    const auto mapped = [this](const Point2& p) {
                        const QPointF q = view.map(QPointF(p.x, p.y));
                        return Point2(float(q.x()), float(q.y()));
                    };
                    QList<Point2> points;
                    FlattenBezier(
                        mapped(from.pos), mapped(from.c0), mapped(to.c1), mapped(to.pos), 0.5f, points);
                    QPolygonF line;
                    line.reserve(points.size());
                    for (const Point2& p : std::as_const(points))
                        line << QPointF(p.x, p.y);
                    painter.drawPolyline(line);
                } else {
                    painter.drawLine(a, b);
                }
                ++drawnItems;
            }
            lastEnd = b;
            lastEndDesign = to.pos;
            if (drawnItems >= totalItems || clock.elapsed() > PaintBudgetMs) return;
        }
        ++shapeIndex;
        primIndex = 0;
    }
}

void PreviewWidget::drawBitmap(QPainter& painter, BitmapShape* bitmap)
{
    if (!bitmap) return;
    lastPaintBitmaps << bitmap;
    const QImage& raster = bitmap->ProcessedImage.isNull() ? bitmap->SourceImage : bitmap->ProcessedImage;
    const QPixmap& pixmap = bitmap->GetPixmapForScale(
        float(std::abs(view.m11())) * 2 * bitmap->HalfWidth / float(std::max(raster.width(), 1)));
    if (pixmap.isNull()) return;
    const QTransform saved = painter.transform();
    painter.setOpacity(bitmapOpacity / 255.0);
    QRectF target;
    if (untransformedBitmaps) {
        painter.setTransform(view);
        target = QRectF(0, 0, raster.width(), raster.height());
    } else {
        painter.setTransform(bitmap->GetWorldTransform().ToQTransform() * view);
        target
            = QRectF(-bitmap->HalfWidth, -bitmap->HalfHeight, 2 * bitmap->HalfWidth, 2 * bitmap->HalfHeight);
    }
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.setTransform(saved);
    painter.setOpacity(1.0);
}

void PreviewWidget::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        panning = true;
        lastPan = event->position();
        return;
    }
    if (button != Qt::LeftButton || !rectangleMode) return;
    const Point2 click = toDesign(event->position());
    dragAnchor = click;
    if (rectangleValid) {
        const Point2 o = toDesign(QPointF(0, 0));
        const Point2 d = toDesign(QPointF(1, 1));
        const float reach = 5.0f * std::hypot(d.x - o.x, d.y - o.y);
        const int corner = PathPreview::GrabbedCorner(rectangle, click, reach);
        if (corner >= 0) dragAnchor = PathPreview::OppositeCorner(rectangle, corner);
    }
    dragPoint = click;
    dragging = true;
    rectangleValid = false;
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (panning) {
        QPointF delta = event->position() - lastPan;
        if (MirrorX()) delta.setX(-delta.x());
        if (MirrorY()) delta.setY(-delta.y());
        viewCentre = Point2(
            viewCentre.x - float(delta.x()) * pixelSize, viewCentre.y + float(delta.y()) * pixelSize);
        updateViewTransform();
        restartDrawing();
        lastPan = event->position();
        update();
        return;
    }
    if (!dragging) return;
    dragPoint = toDesign(event->position());
    rectangle = PathPreview::SpannedRect(dragAnchor, dragPoint);
    rectangleValid = true;
    update();
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        panning = false;
        return;
    }
    if (button == Qt::LeftButton && dragging) {
        dragging = false;
        emit dragRectChanged();
        update();
    }
}

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton && event->button() != Qt::MiddleButton) return;
    zoomFactor = 0.92f;
    viewCentre
        = Point2(contentBounds.x + contentBounds.width / 2, contentBounds.y + contentBounds.height / 2);
    updateViewTransform();
    restartDrawing();
    update();
}

void PreviewWidget::wheelEvent(QWheelEvent* event)
{
    int angle = event->angleDelta().y();
    if (theApp.preferences && theApp.preferences->InvertMouseZoom) angle = -angle;
    const int steps = BitmapView::TakeWheelSteps(wheelRemainder, angle);
    if (steps == 0) return;
    const double factor = BitmapView::WheelZoomFactor(steps);
    updateViewTransform();
    const Point2 fixed = toDesign(event->position());
    const float keep = float(1.0 - 1.0 / factor);
    viewCentre = Point2(
        viewCentre.x + (fixed.x - viewCentre.x) * keep, viewCentre.y + (fixed.y - viewCentre.y) * keep);
    zoomFactor = std::clamp(float(zoomFactor * factor), minimumZoom, maximumZoom);
    restartDrawing();
    updateViewTransform();
    update();
}
