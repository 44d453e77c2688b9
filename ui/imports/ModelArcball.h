#pragma once

#include <QPointF>
#include <QQuaternion>
#include <QSizeF>
#include <QVector3D>

// Turns a model with the mouse: a drag from one point of a virtual sphere to
// another turns the rotation the drag started with by the arc between them.
class ModelArcball
{
public:
    void setViewportSize(const QSizeF& size) { viewport = size; }
    QSizeF viewportSize() const { return viewport; }
    void startDrag(const QPointF& position);
    // Only while dragging; a point parallel to the start changes nothing.
    void dragTo(const QPointF& position);
    void endDrag() { dragging = false; }
    bool isDragging() const { return dragging; }

    QQuaternion rotation() const { return current; }
    void setRotation(const QQuaternion& value) { current = value.normalized(); }

private:
    QSizeF viewport { 100.0, 100.0 };
    QQuaternion current;
    QQuaternion start;
    QVector3D startVector;
    bool dragging = false;
};
