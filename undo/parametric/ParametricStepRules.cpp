/*
 * Marks a shape's cached state and geometry as stale first, then sends the events, so listeners
 * find it already invalidated.
 */
#include "undo/parametric/ParametricStepRules.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"

namespace ParametricStepRules {

void Changed(Shape& shape)
{
    shape.InvalidateAll();
    shape.GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}

} // namespace ParametricStepRules
