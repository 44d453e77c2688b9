#pragma once

class ShapeCommandUndo;
class ShapeSelection;

// "Break apart": every selected, unlocked shape of more than one primitive is
// replaced by one path per primitive of its outline, as one undo group.
void BreakApart(ShapeSelection& selection, ShapeCommandUndo& undo);
