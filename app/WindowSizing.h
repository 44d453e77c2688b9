#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

// The main window's size model and the geometry arithmetic of its first show,
// from plain values so that any screen arrangement can be reasoned about.

// The smallest main window, in pixels, for a UI font size (8..24) and a
// tool-button size step (0..6), with one or two rows of docks on the right.
int MinimumWindowWidth(int fontSize, int buttonStep);
int MinimumWindowHeight(int fontSize, int buttonStep, int dockRows);
// The largest font and step whose minimum window is smaller than the area;
// font 8 and step 0 when none is.
void FindFittingUiSizes(
    int availableWidth, int availableHeight, int dockRows, int& fontSize, int& buttonStep);

// A rectangle of the wanted size, no larger than the bounds, at the wanted
// position moved inside them; one that would pass the right (bottom) edge is
// centred across instead. Relative answers from the bounds' top-left corner.
QRect FitRectInto(const QRect& bounds, const QRect& wanted, bool relative);
// Each side times the factor, rounded half away from zero, within int.
QSize ScaleSize(const QSize& size, double factor);
int RoundToInt(double value);

// The window's scale: its device pixel ratio when above 1, else guessed from
// the title bar (31 pixels at 100 %), to the nearest quarter. False when no
// guess can be made (full screen, no or too thin a frame).
bool EstimateWindowScale(
    double devicePixelRatio, bool fullScreen, int frameHeight, int geometryHeight, float& scale);

// What the first show knows of a screen.
struct ScreenDescription
{
    QString name;
    QString serialNumber;
    QRect geometry;
    QRect availableGeometry;
    double devicePixelRatio = 1.0;
};

// The screen's available area in device pixels.
QSize PhysicalAvailableSize(const ScreenDescription& screen);
// At least 1111 by 770 device pixels available.
bool IsUsableScreen(const ScreenDescription& screen);
inline constexpr int UsableScreenWidth = 1111;
inline constexpr int UsableScreenHeight = 770;

// The font offset and button step proposed with high-DPI scaling on a screen
// of the given size; scale is the window's estimated scale (1 when unknown).
struct UiSizeProposal
{
    int fontOffset = 0;
    int buttonStep = 0;
};
UiSizeProposal ProposeHighDpiSizes(const QSize& screenSize, const QSize& availableSize, float scale);

// The UI font the one-time font fix sets for a stored font and a scale; 0 when
// the scale is below 1 and nothing changes.
int FontDpiFixValue(float displayFontHeight, float scale);
// h / 1080 to the nearest quarter.
float QuarterScaleOfHeight(int screenHeight);

// Where a stored window (device pixels, from the top-left corner of the
// usable area) comes back: the screen's available area less the frame
// (left and top by the frame's extra width and height), the rectangle
// converted by the screen's ratio and fitted into it.
QRect RestoredWindowGeometry(
    const QRect& storedDevice, const ScreenDescription& screen, const QSize& frameExtra);
