#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QTimer>
#include <QTransform>
#include <QWidget>

class BitmapShape;
class QPainter;
class Shape;

// Shows path outlines and bitmaps in design coordinates and lets the user
// pan (right or middle button), zoom (wheel) and, in rectangle mode, drag a
// crop rectangle (left button). Paths are drawn progressively into an
// off-screen image, at most about 100 ms a paint, and a 100 ms timer keeps
// painting until every segment is drawn, so that very large traces never
// block the interface.
class PreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    // The list is not owned: the caller keeps it and its shapes alive while
    // they show. Fits the view to them on refit or before the view knows any
    // content (a 100 x 100 square for an empty list). Repaints with the timer.
    void setShapes(const QList<Shape*>* shapes, bool refit);
    void setShowTravel(bool on);
    void setShadeByValue(bool on);
    void restartDrawing();
    void updateViewTransform();

    float minimumZoom = 0.001f;
    float maximumZoom = 5000.0f;
    bool rectangleMode = false;
    bool rectangleValid = false;
    // Bitmaps drawn in their pixel units at the origin, their own transform
    // ignored.
    bool untransformedBitmaps = false;
    Rect2 rectangle;
    bool showNodes = false;
    QColor pathColour;
    int bitmapOpacity = 255;
    QColor backgroundColour;

    // Read by tests and owners.
    const QTransform& viewTransform() const { return view; }
    const QTransform& screenToDesign() const { return inverse; }
    Point2 centre() const { return viewCentre; }
    float zoom() const { return zoomFactor; }
    int itemTotal() const { return totalItems; }
    int itemsDrawn() const { return drawnItems; }
    bool showTravel() const { return travel; }
    bool shadeByValue() const { return shade; }
    // The bitmaps drawn by the last paint, in order (tests).
    QList<const Shape*> lastPaintBitmaps;
    // The first travel line of the last fresh drawing, from where to where (screen).
    QLineF firstTravel;

signals:
    void dragRectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void drawBitmap(QPainter& painter, BitmapShape* bitmap);
    // Draws from the saved place on; false once every item is drawn or the
    // time is up.
    void drawPaths(QPainter& painter, const QElapsedTimer& clock);
    Point2 toDesign(const QPointF& screen) const;

    bool contentKnown = false;
    Rect2 contentBounds;
    QSizeF extent { 100, 100 };
    Point2 viewCentre { 50, 50 };
    float zoomFactor = 0.92f;
    float pixelSize = 1.0f;
    int wheelRemainder = 0;
    bool panning = false;
    bool dragging = false;
    QPointF lastPan;
    Point2 dragAnchor;
    Point2 dragPoint;
    QTransform inverse;
    QTransform view;
    const QList<Shape*>* shapeList = nullptr;
    int totalItems = 0;
    bool travel = true;
    bool shade = false;
    int drawnItems = 0;
    int shapeIndex = 0;
    int primIndex = 0;
    // Where the previous segment ended: in design coordinates for the travel
    // test, on the screen for the line.
    Point2 lastEndDesign;
    QPointF lastEnd;
    QImage image;
    QTimer timer;
};
