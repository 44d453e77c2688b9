#pragma once

#include "core/Rect2.h"

// What the print-and-cut wizard asks of the main window, which keeps the
// targets in GlobalPrintCut and computes the output transform from them.
class PrintAndCutHost
{
public:
    virtual ~PrintAndCutHost() = default;

    // The window's target commands: the one selected shape's centre and the
    // machine's position become the target.
    virtual void SetFirstTargetPosition() = 0;
    virtual void SetSecondTargetPosition() = 0;
    // Aligns the output to both targets, scaled or not; nothing unless both
    // are valid.
    virtual void AlignOutputToTargets(bool scaled, bool clicked) = 0;
    // Clears both targets and the alignment.
    virtual void ResetPrintAndCutTargets() = 0;
    // The bounds of the selection; false when nothing is selected.
    virtual bool SelectionBounds(Rect2& bounds) const = 0;
};
