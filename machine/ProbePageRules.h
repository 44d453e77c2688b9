#pragma once

#include "core/AxisPosition.h"

#include <QString>

// What the probing wizard's last page shows and allows, from the probe type,
// the axis selection and the tool diameter; the page only applies it.

// The parameter rows a probe type uses.
struct ProbeParameterRows
{
    bool toolDiameter = false;
    bool searchXY = false; // Search X, Search Y and XY Probe Depth
    bool goToSpeed = false;
    bool searchZ = false; // Search Z, both probe speeds, the precise and back-off distances
    bool gcode = false; // the caption and text of the "tool_probe" block
};
ProbeParameterRows ProbeParameterRowsFor(int probeType);

struct ProbeActionInputs
{
    // Valid axes are selected; x and y carry the direction.
    AxisPosition selection;
    int probeType = -1;
    // Millimetres.
    float toolDiameter = 0.0f;
    bool zProbed = false;
    // The project's Z zero is at the bottom of the stock.
    bool zZeroAtBottom = false;
};

struct ProbeActionView
{
    // Instruction and action row of X and Y; the positive or the negative button.
    bool xShown = false, xPositive = true, xNote = false;
    bool yShown = false, yPositive = true, yNote = false;
    bool zShown = false;
    // Whether the shown X and Y buttons are enabled. Without a tool diameter
    // every X and Y button is disabled.
    bool xyEnabled = false;
    bool diameterMissing = false;
    bool toolShown = false;
    bool allShown = false, allEnabled = false;
    // The tool-diameter warning beside its field.
    bool diameterWarning = false;
};
ProbeActionView ProbeActionsFor(const ProbeActionInputs& in);

// Below this a tool diameter counts as not given.
constexpr float kMinimumToolDiameter = 0.001f;

// The X, Y and Z instruction texts with their distances filled in; a missing
// tool diameter adds its note to X and Y.
QString ProbeInstructionX(float searchMm, bool note);
QString ProbeInstructionY(float searchMm, bool note);
QString ProbeInstructionZ(float searchMm);

// The message of a tool length probe's result; empty for those that show none
// (0 done, 2 cancelled).
QString ToolProbeResultText(int result);
