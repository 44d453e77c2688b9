#include "editor/ShapeControlSteps.h"

// The history has no steps for these changes yet (a plain property change
// would not merge the many updates of one drag), so the controls stay
// inert.

UndoNode* MakeTextBendStep(TextShape*, bool, const Point2&)
{
    return nullptr;
}

UndoNode* MakeRectCornerRadiusStep(RectShape*, float)
{
    return nullptr;
}

UndoNode* MakePolygonSidesStep(PolygonShape*, int)
{
    return nullptr;
}
