#pragma once

#include "core/Point2.h"

class PolygonShape;
class RectShape;
class TextShape;
class UndoNode;

// The undo steps of the single-shape controls: a text's bend point, a
// rectangle's corner radius and a polygon's side count. Each step applies
// itself when made; the tools push it, and the steps of one drag of one
// shape's handle merge into one entry. Null without a shape.
UndoNode* MakeTextBendStep(TextShape* text, bool bendOn, const Point2& bendPoint);
UndoNode* MakeRectCornerRadiusStep(RectShape* rect, float radius);
UndoNode* MakePolygonSidesStep(PolygonShape* polygon, int sides);
