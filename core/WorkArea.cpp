/*
 * Keeps viewOrigin and viewSize equal to the area of the active mode. Changing the active area's
 * size or switching mode fits the view; a size change of the inactive area is stored and only asks
 * for a redraw.
 */
#include "core/WorkArea.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <cmath>

void WorkArea::SetDeviceSize(Size size)
{
    deviceSize = size;
    if (useDeviceArea) {
        viewOrigin = deviceOrigin;
        viewSize = size;
        sendLaserEvent(LE_FIT_WORKAREA);
    } else {
        sendLaserEvent(LE_REDRAW2);
    }
}

void WorkArea::SetStockSize(Size size)
{
    stockSize = size;
    if (!useDeviceArea) {
        viewOrigin = QPointF(0, 0);
        viewSize = size;
        sendLaserEvent(LE_FIT_WORKAREA);
    } else {
        sendLaserEvent(LE_REDRAW2);
    }
}

void WorkArea::SetDeviceOrigin(const QPointF& origin)
{
    if (origin == deviceOrigin) return;
    const QPointF old = deviceOrigin;
    deviceOrigin = origin;
    // In stock mode the new origin waits for UseDeviceArea, and the last shift keeps its old
    // value.
    if (!useDeviceArea) return;
    viewOrigin = origin;
    // Set before the event, whose handler may read it at once. Moving from 10.7 to 13.2 gives 2.
    lastOriginShift_ = QPointF(static_cast<float>(std::trunc(origin.x() - old.x())),
        static_cast<float>(std::trunc(origin.y() - old.y())));
    sendLaserEvent(LE_REDRAW2);
}

void WorkArea::UseDeviceArea()
{
    useDeviceArea = true;
    viewOrigin = deviceOrigin;
    viewSize = deviceSize;
    sendLaserEvent(LE_FIT_WORKAREA);
}

void WorkArea::UseStockArea()
{
    useDeviceArea = false;
    viewOrigin = QPointF(0, 0);
    viewSize = stockSize;
    sendLaserEvent(LE_FIT_WORKAREA);
}
