#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "shapes/barcode/BarCodeShape.h"

#include <QByteArray>
#include <QList>

class Shape;

class Preferences;

// What a value typed into the numeric toolbar does to the selection, worked
// out apart from the window. The anchor is the point of the selection's
// bounds that the origin selector names, the same corner on the machine
// whatever the mirror settings.

// The selection's anchor for the origin selector's alignment (h, v), swapped
// left/right and top/bottom under the preferences' mirror flags.
Point2 SelectionAnchor(const Rect2& bounds, int h, int v, const Preferences* prefs);

// The turn of a typed rotation in radians (clockwise for a positive value);
// 0, meaning no step, for 0 degrees. A machine mirrored on one axis only
// turns the other way, so the angle is negated then.
float TypedRotationRadians(float degrees, bool mirrorX, bool mirrorY);

// Scale factors for a typed size or scale, or none when the value changes
// nothing.
struct TypedScale
{
    bool apply = false;
    Point2 factors { 1.0f, 1.0f };
};

// The size field: the factor that takes the extent on the edited axis to the
// value, on both axes with lockAspect. An extent of zero cannot be scaled:
// the value itself goes with the scale step's zero-extent marker (the
// largest float keeps proportions, the smallest normal float does not).
TypedScale TypedSizeFactors(const Rect2& bounds, bool isX, float value, bool lockAspect);
// The scale field: value percent on the edited axis, both with lockAspect.
TypedScale TypedScaleFactors(bool isX, float percent, bool lockAspect);

// The move that puts the anchor at origin + value on the edited axis; zero
// when it is there already. The value is measured from the project origin,
// which lies at originOffset on the stock.
Point2 TypedPositionOffset(const Point2& anchor, const Point2& originOffset, bool isX, float value);

// A bar-code edit the bar-code editor reports when its dialog closes: the
// shape it edits, whether the data, type or options differ from those it
// was opened with, and the new values.
struct BarCodeEdit
{
    BarCodeShape* shape = nullptr;
    bool changed = false;
    QByteArray content;
    int evaluationType = 0;
    int variableOffset = 0;
    BarCodeSettings settings;
};

// What the 3D model wizard reports after editing a copy of a model in place.
// A model group the wizard turned into other shapes gives the replacement
// (owned by the caller) and the output kind it chose: kind 2 dissolves a
// replacement group. Extra shapes (owned by the caller) take over the
// model's layer and first operation.
struct ModelEditOutcome
{
    bool changed = false;
    Shape* replacement = nullptr;
    int outputKind = 0;
    QList<Shape*> extraShapes;
};
