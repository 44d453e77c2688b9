#include "ui/imports/ModelArcball.h"

#include "ui/imports/Model3DViewMath.h"

#include <algorithm>
#include <cmath>

void ModelArcball::startDrag(const QPointF& position)
{
    dragging = true;
    start = current;
    startVector = ArcballSpherePoint(position, viewport);
}

void ModelArcball::dragTo(const QPointF& position)
{
    if (!dragging) return;
    const QVector3D v = ArcballSpherePoint(position, viewport);
    QVector3D axis = QVector3D::crossProduct(startVector, v);
    if (axis.lengthSquared() < 1e-10f) return;
    axis.normalize();
    const float cosine = std::clamp(QVector3D::dotProduct(startVector, v), -1.0f, 1.0f);
    const float degrees = std::acos(cosine) * 57.29578f;
    current = (QQuaternion::fromAxisAndAngle(axis, degrees) * start).normalized();
}
