#include "editor/ShapeControlSteps.h"

#include "undo/parametric/UndoChangePolygonSides.h"
#include "undo/parametric/UndoChangeRectCornerRadius.h"
#include "undo/text/UndoChangeTextBend.h"

// Every update of a drag pushes one of these; the history merges the steps
// of one shape's drag into one entry.

UndoNode* MakeTextBendStep(TextShape* text, bool bendOn, const Point2& bendPoint)
{
    return text ? new UndoChangeTextBend(text, bendOn, bendPoint) : nullptr;
}

UndoNode* MakeRectCornerRadiusStep(RectShape* rect, float radius)
{
    return rect ? new UndoChangeRectCornerRadius(rect, radius) : nullptr;
}

UndoNode* MakePolygonSidesStep(PolygonShape* polygon, int sides)
{
    return polygon ? new UndoChangePolygonSides(polygon, sides) : nullptr;
}
