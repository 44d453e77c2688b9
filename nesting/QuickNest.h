#pragma once

// The Quick Nest command: the selected parts as padded boxes into the target
// rectangle of the same selection, sheet after sheet, applied as one undo
// step. GUI thread only.

#include "core/DMatrix2.h"
#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "nesting/NestOptimizer.h"

#include <QHash>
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

// The sheet as the placer takes it: its size, its lower left corner in the
// design in double (far from the origin floats hold it only to their step
// there), and the largest coordinates at which the floats of its left and
// right (or of a layout's far end along it) and of its bottom and top edges
// were rounded where it was measured.
struct QuickNestSheet
{
    NestOptimizer::Size size;
    DPoint2 origin;
    double widthReach = 0;
    double heightReach = 0;
};

// The turn of each copy, in double, by which its smallest enclosing
// rectangle lies along the axes; a copy without one goes as drawn.
using QuickNestTurns = QHash<Shape*, DMatrix2>;

// Packs the remaining copies into the sheet and moves the placed copies
// there (turned copies a quarter turn whose direction follows the view's
// mirroring). A box at most its part's tolerance (StripOpt::HeightToleranceAt
// at the larger of the part's and the sheet's reach) larger than a side of
// the sheet is packed as that side, its part centred on it, and a stack of
// boxes may stand out of the sheet's far side by as much. Before anything
// moves the layout is checked (ApplicablePlacements): a copy it would put
// off the sheet or over another stays unplaced. Nothing moves when it
// fails.
QuickNestSheetResult QuickNestRunSheet(const QList<Shape*>& remaining, const QuickNestSheet& sheet,
    const Preferences& prefs, const NestData& data, const QuickNestTurns& turns = {});

// Runs the command over the selection: messages go to the user through the
// shape model's critical-message hook, changes into the history as the group
// "Quick Nest" (new pages for further sheets with NestMultisheet, then the
// moves).
void QuickNestSelection(const QList<Shape*>& selection, const Preferences& prefs, UndoManager& undo);
