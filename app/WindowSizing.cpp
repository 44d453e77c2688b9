/*
 * Works out window and font sizes from a table-driven model of the smallest main window, and
 * places rectangles on a screen. The minimum width and height are sums over increment tables; the
 * size search and the high-DPI proposal both test candidates against them. Restoring a window
 * converts stored device pixels to logical ones, then fits the result into the usable area. No
 * state is kept between calls.
 */
#include "app/WindowSizing.h"

#include "app/PixelHelpers.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

// Increments over the smallest window: one more font point, one more step.
constexpr int WidthByFont[17] = { 889, 41, 23, 62, 15, 47, 45, 31, 37, 46, 54, 23, 54, 27, 53, 37, 51 };
constexpr int WidthByButton[7] = { 0, 6, 7, 16, 16, 24, 24 };
// The first row serves one row of docks, the second two; each starts with the whole height at font
// 8 and step 0.
constexpr int HeightByFont[2][17] = {
    { 529, 5, 13, 12, 17, 19, 35, 19, 19, 20, 36, 35, 17, 17, 37, 19, 17 },
    { 728, 5, 13, 12, 17, 20, 44, 26, 26, 29, 49, 50, 24, 24, 52, 26, 24 },
};
constexpr int HeightByButton[2][7] = {
    { 0, 16, 20, 50, 40, 66, 101 },
    { 0, 16, 20, 50, 45, 78, 125 },
};

// Sums the entries 0 to last inclusive, so last must stay below N; the callers clamp theirs first.
template<std::size_t N> int PrefixSum(const int (&values)[N], int last)
{
    int sum = 0;
    for (int i = 0; i <= last; ++i)
        sum += values[i];
    return sum;
}

} // namespace

int MinimumWindowWidth(int fontSize, int buttonStep)
{
    const int f = qBound(8, fontSize, 24) - 8;
    const int s = qBound(0, buttonStep, 6);
    // Font 10 and step 2 need 889 + 41 + 23 plus 0 + 6 + 7, which is 966.
    return PrefixSum(WidthByButton, s) + PrefixSum(WidthByFont, f);
}

int MinimumWindowHeight(int fontSize, int buttonStep, int dockRows)
{
    const int f = qBound(8, fontSize, 24) - 8;
    const int s = qBound(0, buttonStep, 6);
    const int r = qBound(1, dockRows, 2) - 1;
    return PrefixSum(HeightByButton[r], s) + PrefixSum(HeightByFont[r], f);
}

void FindFittingUiSizes(int availableWidth, int availableHeight, int dockRows, int& fontSize, int& buttonStep)
{
    // Each step takes its share of the 17 font sizes, largest first.
    const float share = 17.0f / 7.0f;
    for (int step = 6; step >= 0; --step) {
        // The range excludes last, so neighbouring steps share no font: step 6 tries indexes 17 to
        // 15, step 5 goes on with 14 and 13. Index 17 would be font 25, which the size functions
        // and the result clamp to 24.
        const int first = int(float(step + 1) * share);
        const int last = int(float(step) * share);
        for (int i = first; i > last; --i) {
            if (MinimumWindowWidth(i + 8, step) < availableWidth
                && MinimumWindowHeight(i + 8, step, dockRows) < availableHeight) {
                fontSize = qMin(i + 8, 24);
                buttonStep = step;
                return;
            }
        }
    }
    fontSize = 8;
    buttonStep = 0;
}

QRect FitRectInto(const QRect& bounds, const QRect& wanted, bool relative)
{
    const int width = qMin(wanted.width(), bounds.width());
    const int height = qMin(wanted.height(), bounds.height());
    int left = qMax(wanted.left(), bounds.left());
    int top = qMax(wanted.top(), bounds.top());
    // Width is already capped, so centring stays inside: bounds from 0 with width 1000, a wanted
    // left of 900 and width 400 give left 300.
    if (left + width > bounds.left() + bounds.width()) left = bounds.left() + (bounds.width() - width) / 2;
    if (top + height > bounds.top() + bounds.height()) top = bounds.top() + (bounds.height() - height) / 2;
    QRect result(left, top, width, height);
    if (relative) result.translate(-bounds.topLeft());
    return result;
}

int RoundToInt(double value)
{
    const double rounded = std::round(value); // half away from zero
    // NaN differs from itself; it must leave here, because converting it to int is undefined.
    if (!(rounded == rounded)) return 0;
    return int(
        qBound(double(std::numeric_limits<int>::min()), rounded, double(std::numeric_limits<int>::max())));
}

QSize ScaleSize(const QSize& size, double factor)
{
    return QSize(RoundToInt(size.width() * factor), RoundToInt(size.height() * factor));
}

bool EstimateWindowScale(
    double devicePixelRatio, bool fullScreen, int frameHeight, int geometryHeight, float& scale)
{
    if (devicePixelRatio > 1.0) {
        scale = float(devicePixelRatio);
        return true;
    }
    if (fullScreen) return false;
    const int frame = frameHeight - geometryHeight;
    if (frame < 10) return false;
    const double q = frame / 31.0;
    if (q < 1.0) return false;
    // A frame of 47 pixels gives about 1.516, which rounds to 1.5. The false returns leave scale
    // as the caller set it.
    scale = float(std::round(q * 4.0) / 4.0);
    return true;
}

QSize PhysicalAvailableSize(const ScreenDescription& screen)
{
    return ScaleSize(screen.availableGeometry.size(), screen.devicePixelRatio);
}

bool IsUsableScreen(const ScreenDescription& screen)
{
    const QSize physical = PhysicalAvailableSize(screen);
    return physical.width() >= UsableScreenWidth && physical.height() >= UsableScreenHeight;
}

UiSizeProposal ProposeHighDpiSizes(const QSize& screenSize, const QSize& availableSize, float scale)
{
    if (screenSize.width() >= 2560 && screenSize.height() >= 1440) return {};
    UiSizeProposal proposal { -2, -2 };
    QSize logical = availableSize;
    if (scale > 1.0f) {
        logical = QSize(RoundToInt(availableSize.width() / double(scale)),
            RoundToInt(availableSize.height() / double(scale)));
        logical.setWidth(qMin(logical.width(), UsableScreenWidth));
        logical.setHeight(qMax(logical.height(), UsableScreenHeight));
    }
    // Tries fonts 10, 11 and 12 with steps 1, 1 and 2. A later fit replaces an earlier one, so the
    // largest wins; with none, the initial -2 stays.
    for (int i = -2; i <= 0; ++i) {
        const int font = i + 12;
        const int step = qMax(i + 2, 1);
        if (MinimumWindowWidth(font, step) <= logical.width()
            && int(MinimumWindowHeight(font, step, 2) * scale) <= logical.height())
            proposal = { i, i };
    }
    return proposal;
}

int FontDpiFixValue(float displayFontHeight, float scale)
{
    if (scale < 1.0f) return 0;
    // Heights up to 7 count as 12, so 7 at scale 1.5 gives 18; fractions are cut before scaling,
    // so 10.9 gives 15.
    const float base = displayFontHeight <= 7.0f ? 12.0f : displayFontHeight;
    return qBound(8, int(float(int(base)) * scale), 24);
}

float QuarterScaleOfHeight(int screenHeight)
{
    // A height of 1440 gives 1.333, which becomes 1.25.
    return float(std::round(screenHeight / 1080.0 * 4.0) / 4.0);
}

QRect RestoredWindowGeometry(
    const QRect& storedDevice, const ScreenDescription& screen, const QSize& frameExtra)
{
    const QRect available = screen.availableGeometry;
    const QRect area(available.left() + frameExtra.width(), available.top() + frameExtra.height(),
        available.width() - frameExtra.width(), available.height() - frameExtra.height());
    QRect wanted = toLogicalRect(storedDevice, screen.devicePixelRatio);
    // The stored position counts from the area's corner, so it is shifted to screen coordinates
    // before fitting.
    wanted.translate(area.topLeft());
    return FitRectInto(area, wanted, false);
}
