#pragma once

// The Quick Nest command: the selected parts as padded boxes into the target
// rectangle of the same selection, sheet after sheet, applied as one undo
// step. GUI thread only.

#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "nesting/NestOptimizer.h"

#include <QList>

class Preferences;
class Shape;
class UndoManager;
struct NestData;

// One sheet's run: the copies left unplaced, whether the sheet failed (nothing
// placed, or an extent beyond the sheet) and the source shapes of the placed
// copies with their new local transforms.
struct QuickNestSheetResult
{
    QList<Shape*> unplaced;
    bool failed = false;
    QList<Shape*> shapes;
    QList<Matrix2> transforms;
};

// Packs the remaining copies into a sheet of the size whose lower left corner
// is origin and moves the placed copies there (turned copies a quarter turn
// whose direction follows the view's mirroring). Nothing moves when it fails.
// The origin is in double, as the sheet was drawn: far from the origin of
// the design floats hold it only to their step there.
QuickNestSheetResult QuickNestRunSheet(const QList<Shape*>& remaining, NestOptimizer::Size sheet,
    const DPoint2& origin, const Preferences& prefs, const NestData& data);

// Runs the command over the selection: messages go to the user through the
// shape model's critical-message hook, changes into the history as the group
// "Quick Nest" (new pages for further sheets with NestMultisheet, then the
// moves).
void QuickNestSelection(const QList<Shape*>& selection, const Preferences& prefs, UndoManager& undo);
