/*
 * Turns a press point and a pointer position into a centre and a size that is never negative.
 */
#include "editor/shapetools/PlacementBox.h"

#include <algorithm>
#include <cmath>

PlacementBox PlacementBox::FromDrag(const Point2& press, const Point2& current, bool square, bool fromCentre)
{
    float dx = std::fabs(press.x - current.x);
    float dy = std::fabs(press.y - current.y);
    if (square) dx = dy = std::max(dx, dy);
    PlacementBox box;
    Point2 low;
    if (fromCentre) {
        box.width = 2 * dx;
        box.height = 2 * dy;
        low = Point2(press.x - dx, press.y - dy);
    } else {
        box.width = dx;
        box.height = dy;
        // The low corner is measured from the press point, since a square may reach past the
        // pointer: press (10, 10), pointer (4, 8), square gives low (4, 4) and centre (7, 7).
        low = Point2(
            press.x > current.x ? press.x - dx : press.x, press.y > current.y ? press.y - dy : press.y);
    }
    box.centre = Point2(low.x + box.width / 2, low.y + box.height / 2);
    return box;
}
