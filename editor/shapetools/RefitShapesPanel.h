#pragma once

#include "geometry/PathRefit.h"

#include <QString>

#include <functional>

// Points, straight primitives and curves of a set of paths.
struct RefitCounts
{
    int points = 0;
    int lines = 0;
    int curves = 0;

    bool operator==(const RefitCounts&) const = default;
};

// The refit dialog as the refit tool drives it: the options it reads, the
// counts it shows, and the dialog's three signals as callbacks. The main
// window makes it (ToolMainWindow::CreateRefitShapesPanel); the tool shows it
// and disposes of it.
class RefitShapesPanel
{
public:
    virtual ~RefitShapesPanel() = default;

    virtual RefitSettings Options() const = 0;
    virtual void ShowCounts(const RefitCounts& before, const RefitCounts& after) = 0;
    virtual void ShowPanel() = 0;
    // Hides the dialog and deletes it once control is back in the event loop.
    virtual void Dispose() = 0;

    std::function<void()> optionsChanged;
    std::function<void()> applyRequested;
    std::function<void()> rejected;
};

// The options of the dialog's sliders: a tolerance of 10^(slider / 50)
// micrometres, a pre-smooth width of 0.025 mm per step when it is on, and
// the corner angle in degrees when it is on (60 otherwise).
RefitSettings RefitOptionsFromSliders(
    int toleranceSlider, bool preSmooth, int smoothSlider, bool cornerAngle, int cornerSlider);

// "%1 points, %2 lines, %3 curves  →  %4 points, %5 lines, %6 curves".
QString RefitCountsText(const RefitCounts& before, const RefitCounts& after);
