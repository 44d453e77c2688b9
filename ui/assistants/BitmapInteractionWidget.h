#pragma once

#include "core/Point2.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// Something drawn over the picture, in the view's transform.
class BitmapViewOverlay
{
public:
    virtual ~BitmapViewOverlay() = default;
    virtual void draw(const QTransform& transform, QPainter& painter) = 0;
};

// A pixmap shown in a world with Y pointing up: the wheel zooms about the
// pointer, a left or middle drag pans, clicks and double-clicks report world
// points, and in selection mode a left drag marks a rectangle centred on the
// press. Marker points, a polyline through them and overlays are drawn on
// top; a render function, when set, paints everything instead and turns the
// mouse off. The owner sets the members directly and calls
// UpdateTransform after changing the frame.
class BitmapInteractionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BitmapInteractionWidget(QWidget* parent = nullptr);
    ~BitmapInteractionWidget() override;

    void UpdateTransform();

    QList<QPointF> markerPoints;
    QList<BitmapViewOverlay*> overlays; // not owned
    float minimumZoom = 1.0f;
    float maximumZoom = 20.0f;
    QPointF boundsOrigin { 0, 0 };
    QSizeF boundsExtent { 0, 0 };
    QSizeF viewExtent { 1, 1 };
    QPointF centre { 0, 0 };
    float zoom = 0.92f;
    float unitsPerPixel = 1.0f;
    float pixelsPerUnit = 1.0f;
    QSizeF logicalSize { 1, 1 };
    float xSign = 1.0f;
    float ySign = -1.0f;
    int wheelRemainder = 0;
    bool zoomAndPanEnabled = true;
    bool panning = false;
    bool useLogicalSize = false;
    bool pixelSnap = false;
    bool drawPolyline = false;
    bool selectionMode = false;
    bool selecting = false;
    bool snapToPoint = false;
    std::optional<QPointF> snapPoint;
    QPointF selectionStart { 0, 0 };
    QRectF selection;
    QTransform viewTransform;
    QTransform inverseViewTransform;
    QTransform pictureTransform;
    QPixmap pixmap;
    QPixmap reducedPixmap;
    std::function<QPixmap(const QSize&)> renderFunction;

signals:
    void imageClicked(QPointF& point);
    void imageDoubleClicked(QPointF& point);
    void viewCenterChanged(Point2 newCenter);
    void viewScaleChanged(float newScale);
    void viewCenterAndScaleChanged(Point2 newCenter, float newScale);
    void selectionChanged(QRectF rect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointF ToPicture(const QPointF& screen) const;
    QPointF ToWorld(const QPointF& screen) const;
    Point2 NormalisedCentre() const;
    void Paint(QPainter& painter);

    QPointF lastPosition;
};
