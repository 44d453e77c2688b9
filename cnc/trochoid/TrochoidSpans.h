#pragma once

#include "cnc/trochoid/TrochoidState.h"

#include <QList>
#include <QStringList>

#include <optional>

class PathShape;

// Bookkeeping of the layer's span lists before loops are generated.

// Removes overlapping tab spans of Trochoid().tabSpans and detects tab spans
// lying over a corner, with the warnings that follow. corners, when given,
// are corner positions on the centre path of row (found by the pass's corner
// scan); without them the corners of the wall spans are used.
void CheckTabSpanConflicts(QStringList& warnings, const QList<int>* corners, int row);

// Removes unusable wall spans of one wall: those from index first on.
void FilterWallSpans(QList<PathSpan>& spans, int first, PathShape& wall);

// Links the wall spans of one wall into chains along the wall (deleting
// those that cannot be chained). With rotate, the rows of chained spans are
// rotated to start at the chained corner and returned in the order met.
std::optional<QList<int>> ChainWallSpans(QList<PathSpan>& spans, int centrePathCount, bool rotate);

// Rotates row so that its primitive a comes first, with the spans and
// metrics that refer to its primitives.
void RotateTrochoidRow(
    int a, int row, QList<PathSpan>& wallSpans, QList<PathSpan>& tabSpans, QList<TrochoidRow>& rows);
