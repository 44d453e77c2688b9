#pragma once

#include "cnc/TabRelocation.h"
#include "cnc/trochoid/TrochoidState.h"

#include <QList>

class PathRTree;
class PathShape;

// Helpers of the trochoidal profile that build its spans.

// The wall span at corner vertex j of row k: from where the loop centred on
// the corner touches the wall before the corner to where it touches after.
// False when either touch does not lie at the loop radius.
bool BuildCornerSpan(int k, int j, const TrochoidRow& row, const PathShape& rowPath,
    const PathRTree& wallTree, const PathShape& wall, PathSpan& span);

// Appends the tab spans of row k to Trochoid().tabSpans: the tab positions
// (relocated ones when given, else the row's own tab points) grown by half a
// tab plus the tool and loop radii each way. Rows too short get none.
void BuildTabSpans(float distance, int k, const QList<TabRecord>* relocated, PathRTreeHolder& treeHolder);

// Moves the start of a closed row out of a tab span that wraps over it.
void MoveRowStartOutOfTabs(int k);

// A position found by walking a distance along a row from a position,
// backwards or forwards, wrapping.
PathPos WalkRow(const TrochoidRow& row, int segment, float fraction, float distance, bool forward);
