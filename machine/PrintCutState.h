#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

#include <functional>

class Protocol;
class QPainter;
class QTransform;
class Shape;

// The two registration targets of print and cut: a shape of the design and
// the machine position the user jogged to over its printed copy. The main
// window maps the job output from the design positions to the machine ones.
class PrintCutState
{
public:
    struct Target
    {
        Shape* targetShape = nullptr; // not owned
        Rect2 targetBounds;
        Point2 designPos;
        Point2 machinePos;
        bool valid = false;
    };

    void Reset();
    // Records the target and asks the protocol where the machine is; the
    // target is valid only when the query succeeded.
    void SetFirstTarget(Shape* shape, Protocol* protocol);
    // The same, and the second target also needs 1 mm of separation from the
    // first, both in the design and on the machine.
    void SetSecondTarget(Shape* shape, Protocol* protocol);
    // Drops targets whose shapes left the current project or moved.
    void Validate();
    // Target marks in view coordinates; view maps the document to the view.
    void Paint(QPainter& painter, const QTransform& view) const;

    Target first;
    Target second;
    bool alignScaled = false;
    bool alignUnscaled = false;

    // Set by the main window: the checked states of its two target actions,
    // and its full reset (this state, the actions, the output alignment).
    std::function<void(bool first, bool second)> setActionsChecked;
    std::function<void()> resetPrintAndCut;

private:
    void SetTarget(Target& t, Shape* shape, Protocol* protocol, const char* label);
};

extern PrintCutState GlobalPrintCut;
