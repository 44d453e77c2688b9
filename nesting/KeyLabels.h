#pragma once

// Part keys: a number on every nested part (its nest part's index plus one) so
// that cut parts can be matched with the list of parts. Each label is sized to the
// largest centred box of its proportions that fits inside the part's outline.

#include "nesting/FullNest.h"

#include <QString>

#include <memory>
#include <vector>

class FullNestSession;
class TextShape;

namespace FullNest {

// The centre (units) and height (units) of the tallest axis-parallel box of the
// aspect (width over height) that fits inside the outline, simplified inward by
// the tolerance first, found by bisection; false when the outline has no area or
// the aspect is not positive.
bool FindLabelSpot(
    const Contours& outline, double aspect, std::int64_t simplifyTolerance, Point64& centre, double& height);

// A key label: the text in "Arial" (the registry's empty font when it has none),
// the given height in millimetres, centred both ways, not welded, on no operation,
// with the identity transform.
std::unique_ptr<TextShape> MakeKeyLabelShape(const QString& text, float height);

// One label per nest part, in the part's own coordinates, null where none fits;
// at most keyMaxHeight high.
std::vector<std::unique_ptr<TextShape>> MakeKeyLabels(const FullNestSession& session);

} // namespace FullNest
