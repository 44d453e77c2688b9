#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class CutSetting;

// The arithmetic of the operation editor, apart from its widgets: the
// stepover limits, the chip load, the trochoidal ranges and the depths that a
// linked operation dictates. Lengths in millimetres unless said otherwise.
namespace OperationEditorRules {

constexpr quint64 KindBit(int kind)
{
    return kind >= 0 && kind < 64 ? quint64(1) << kind : 0;
}

// The kinds whose paths can be trochoidal.
bool HasTrochoidalPaths(int kind);
// The kinds that clear an area and use the wider trochoidal limit.
bool IsAreaClearing(int kind);

// The width one pass cuts: the tool, widened by the loop of a trochoidal path.
float CuttingWidth(float toolDiameter, bool trochoidal, float trochoidDiameter);
// The largest stepover a pass of that width allows. A trochoidal path loses
// the chord its loops leave uncut, with a margin for raster passes (pattern 1)
// that cross their own loops; other patterns and direct paths allow the full
// width. Truncated to hundredths.
float LargestStepover(float width, float stepSize, int pattern, bool trochoidal);

struct Stepover
{
    float distance = 0.0f;
    float percent = 0.0f;
};
// A typed distance limited to the largest stepover, with its percentage of
// the width (0.1 to 100).
Stepover StepoverFromDistance(float distance, float width, float largest);
// A typed percentage of the width as a distance, at most the largest
// stepover and at least 0.01 mm.
float StepoverDistanceFromPercent(float percent, float width, float largest);

// Feed per tooth in display length units: the feed as shown over flutes
// times revolutions per display time unit. None without flutes, feed or
// spindle speed.
std::optional<double> ChipLoad(double feed, double spindleRpm, int flutes, bool speedsPerSecond);

// Upper limit of the trochoidal diameter and step size for a kind and tool.
float TrochoidalLimit(int kind, float toolDiameter);

// What the final depth of a clearing operation shows when its chain's
// primary sets it. In millimetres unless unconverted is set (the placeholder
// of a carving whose depth is known only when it is generated).
struct DictatedDepth
{
    bool dictated = false;
    float value = 0.0f;
    bool unconverted = false;
    QString tooltip;
};
DictatedDepth ClearingFinalDepth(const CutSetting& primary);

// The stock thickness of the open project; none without a project.
std::optional<float> StockThickness();

} // namespace OperationEditorRules
