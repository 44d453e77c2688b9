#include "machine/PrintCutState.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/Shape.h"

#include <QDebug>
#include <QPainter>
#include <QTransform>

#include <algorithm>

PrintCutState GlobalPrintCut;

namespace {

Point2 Centre(const Rect2& r)
{
    return Point2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

bool Logging()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

} // namespace

void PrintCutState::Reset()
{
    first = Target();
    second = Target();
    alignScaled = false;
    alignUnscaled = false;
}

void PrintCutState::SetTarget(Target& t, Shape* shape, Protocol* protocol, const char* label)
{
    t.targetShape = shape;
    t.targetBounds = shape ? shape->GetBounds() : Rect2();
    t.designPos = Centre(t.targetBounds);
    float x = 0, y = 0;
    t.valid = shape && protocol && protocol->GetPositionXY(x, y);
    t.machinePos = t.valid ? Point2(x, y) : Point2();
    const UserDeviceDef* device = theApp.currentDevice;
    if (t.valid && device && device->EnableProcessOffset)
        t.machinePos = t.machinePos - Point2(device->ProcessOffsetX, device->ProcessOffsetY);
    if (Logging()) {
        qDebug().nospace() << label << " Target: " << t.designPos.x << ", " << t.designPos.y;
        qDebug().nospace() << label << " Actual: " << t.machinePos.x << ", " << t.machinePos.y;
        qDebug().nospace() << label << " Valid: " << t.valid;
    }
}

void PrintCutState::SetFirstTarget(Shape* shape, Protocol* protocol)
{
    SetTarget(first, shape, protocol, "1st");
}

void PrintCutState::SetSecondTarget(Shape* shape, Protocol* protocol)
{
    SetTarget(second, shape, protocol, "2nd");
    if (!second.valid) return;
    const float designDist = (first.designPos - second.designPos).Length();
    const float machineDist = (first.machinePos - second.machinePos).Length();
    if (Logging()) qDebug() << "target dist:" << designDist << "actual dist:" << machineDist;
    if (designDist < 1.0f || machineDist < 1.0f) {
        if (Logging()) qDebug() << " -- Not enough separation - aborted";
        second.valid = false;
    }
}

void PrintCutState::Validate()
{
    const bool wasFirst = first.valid;
    const bool wasSecond = second.valid;
    const Project* project = theApp.project;
    auto present = [project](const Shape* s) { return project && project->HasShape(s); };

    if (first.valid) first.valid = present(first.targetShape);
    if (second.valid) second.valid = first.valid && present(second.targetShape);
    if (first.valid && second.valid) {
        // Exact comparison: any move of a target invalidates the alignment.
        auto moved = [](const Target& t) {
            const Point2 now = Centre(t.targetShape->GetBounds());
            return now.x != t.designPos.x || now.y != t.designPos.y;
        };
        if (moved(first)) {
            first.valid = false;
            second.valid = false;
        } else if (moved(second)) {
            second.valid = false;
        }
    }
    if (setActionsChecked) setActionsChecked(first.valid, second.valid);
    if ((wasFirst && !first.valid) || (wasSecond && !second.valid)) {
        if (Logging()) qDebug() << "validate reset";
        first.valid = false;
        second.valid = false;
        if (resetPrintAndCut) resetPrintAndCut();
    }
}

void PrintCutState::Paint(QPainter& painter, const QTransform& view) const
{
    if (!first.valid && !second.valid) return;
    painter.save();
    painter.setBrush(Qt::transparent);
    auto circle = [&](const Target& t, const QColor& colour, float grow) {
        const QPointF c = view.map(QPointF(t.designPos.x, t.designPos.y));
        const QRectF r(t.targetBounds.x, t.targetBounds.y, t.targetBounds.width, t.targetBounds.height);
        const QRectF mapped = view.map(QPolygonF(r)).boundingRect();
        const qreal radius = std::max(mapped.width(), mapped.height()) * 0.5 + grow;
        painter.setPen(QPen(colour, 5));
        painter.drawEllipse(c, radius, radius);
    };
    if (first.valid) circle(first, Qt::red, 0);
    if (second.valid) circle(second, Qt::blue, 0);
    if (first.valid && second.valid) {
        if (alignScaled) {
            circle(first, Qt::green, 6);
            circle(second, Qt::green, 6);
        }
        if (alignUnscaled) {
            circle(first, Qt::cyan, 6);
            circle(second, Qt::cyan, 6);
        }
    }
    painter.restore();
}
