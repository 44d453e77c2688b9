/*
 * Stands in for a widget under a QPainter and turns drawing calls into a list that tests can
 * search. The painter gets its engine from the device, reports brush and pen changes to it, and
 * each recorded primitive is stored with the brush and pen in force at that moment. The device
 * owns the engine and hands out the same one to every painter, so items pile up over several
 * passes until Clear() is called.
 */
#pragma once

// A paint device that keeps what was drawn on it as a list of rectangles,
// ellipses and lines with their brush and pen, so that an overlay's marker
// sizes and colours can be checked exactly.
#include <QBrush>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <memory>

// The kind decides which geometry is valid: rectangles and ellipses fill rect, lines fill line and
// leave rect null.
struct PaintItem
{
    enum Kind
    {
        Rect,
        Ellipse,
        Line,
    };
    Kind kind = Rect;
    QRectF rect;
    QLineF line;
    QBrush brush;
    QPen pen;

    // A line is placed by its start point, not its middle, so one from (0, 0) to (10, 0) is found
    // at (0, 0).
    QPointF Centre() const { return kind == Line ? line.p1() : rect.center(); }
    bool Filled() const { return brush.style() != Qt::NoBrush; }
    // A default QPen is solid, so this is true unless the pen was set to Qt::NoPen.
    bool Outlined() const { return pen.style() != Qt::NoPen; }
};

class PaintRecordEngine : public QPaintEngine
{
public:
    // With all features claimed, QPainter leaves transforms to the engine, and updateState()
    // doesn't read them. Coordinates are therefore kept as passed: a 10 wide rectangle under a
    // scale of 2 is still recorded as 10.
    PaintRecordEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // Only what is flagged as changed is taken over; the other value stays from before.
        if (state.state() & DirtyBrush) brush = state.brush();
        if (state.state() & DirtyPen) pen = state.pen();
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(PaintItem::Rect, rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(PaintItem::Rect, QRectF(rects[i]));
    }
    void drawEllipse(const QRectF& r) override { Add(PaintItem::Ellipse, r); }
    void drawEllipse(const QRect& r) override { Add(PaintItem::Ellipse, QRectF(r)); }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintItem item;
            item.kind = PaintItem::Line;
            item.line = lines[i];
            item.brush = brush;
            item.pen = pen;
            items.append(item);
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    // Paths, polygons, pixmaps, images and text leave no item, so an empty list speaks only for
    // the recorded kinds.
    void drawPath(const QPainterPath&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
    void drawTextItem(const QPointF&, const QTextItem&) override { }
    Type type() const override { return User; }

    QList<PaintItem> items;

private:
    void Add(PaintItem::Kind kind, const QRectF& r)
    {
        PaintItem item;
        item.kind = kind;
        item.rect = r;
        item.brush = brush;
        item.pen = pen;
        items.append(item);
    }
    QBrush brush;
    QPen pen;
};

class PaintRecorder : public QPaintDevice
{
public:
    explicit PaintRecorder(QSize size = QSize(800, 600))
        : size(size)
        , engine(new PaintRecordEngine)
    {
    }
    ~PaintRecorder() override { }
    QPaintEngine* paintEngine() const override { return engine.get(); }
    const QList<PaintItem>& Items() const { return engine->items; }
    void Clear() { engine->items.clear(); }

    // The items drawn around the widget point (their centre within a pixel).
    QList<PaintItem> At(const QPointF& p, qreal within = 0.6) const
    {
        QList<PaintItem> out;
        for (const PaintItem& i : engine->items) {
            // Each axis is compared by itself, so the area is a square: an offset of (0.5, 0.5)
            // matches, (0.7, 0) does not.
            const QPointF c = i.Centre();
            if (std::abs(c.x() - p.x()) <= within && std::abs(c.y() - p.y()) <= within) out.append(i);
        }
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            // A quarter of a millimetre per pixel, close to the 96 dpi below: 800 pixels give 200
            // mm.
            return size.width() / 4;
        case PdmHeightMM:
            return size.height() / 4;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, so returning the scale itself means a
            // ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size;
    std::unique_ptr<PaintRecordEngine> engine;
};
