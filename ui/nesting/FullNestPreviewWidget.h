#pragma once

#include "nesting/FullNest.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

// Draws nesting geometry (containers, parts, locked shapes) as filled outlines
// in the theme's workspace colours, framed in the widget; the wheel zooms about
// the cursor and a drag pans. Knows nothing of jobs or snapshots: its users
// hand it polygon sets in engine units with the scale and an offset.
class FullNestPreviewWidget : public QWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        ContainerKind = 0,
        PlacedKind = 1,
        LockedKind = 2,
        PartKind = 3
    };

    explicit FullNestPreviewWidget(QWidget* parent = nullptr);

    // Removes every item; the framed rectangle and the view stay.
    void clear();
    // One item from integer polygons; scale is engine units per millimetre, the
    // offset (millimetres) is added after scaling. Polygons of fewer than two
    // points are left out, and an item with nothing left is not added.
    void addPaths(const FullNest::Contours& paths, int kind, double scale, const QPointF& offset);
    // The rectangle to frame (millimetres); a different one resets zoom and pan,
    // the same one keeps them so that a running nest can refresh the picture.
    void setBounds(const QRectF& rect);
    // The project's mirroring: with x mirrored the scene's right is drawn on the
    // left; y points up unless y is mirrored.
    void setMirror(bool x, bool y);

    double zoom() const { return m_zoom; }
    QPointF viewCenter() const;
    QRectF framed() const { return m_bounds.isEmpty() ? m_content : m_bounds; }
    QRectF content() const { return m_content; }
    int itemCount() const { return int(m_items.size()); }
    QTransform viewTransform() const;

    QSize sizeHint() const override { return { 320, 320 }; }
    QSize minimumSizeHint() const override { return { 120, 120 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Item
    {
        QPainterPath path;
        int kind = PlacedKind;
    };
    void clampCenter();

    QList<Item> m_items;
    QRectF m_bounds;
    QRectF m_content;
    double m_zoom = 1.0;
    QPointF m_center;
    bool m_moved = false;
    bool m_dragging = false;
    QPoint m_lastPosition;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
};
