/*
 * Supplies the numbers the operation editor needs, with no state of its own. The width from
 * CuttingWidth goes into LargestStepover, and that limit then caps the two conversions between
 * stepover distance and percentage. ClearingFinalDepth reads the settings of a chain's primary
 * operation, and StockThickness reads the open project.
 */
#include "ui/operations/OperationEditorRules.h"

#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace OperationEditorRules {

bool HasTrochoidalPaths(int kind)
{
    switch (kind) {
    case OpType_Profile:
    case OpType_Pocket:
    case OpType_RestPocket:
    case OpType_FemalePocket:
    case OpType_Surfacing:
    case OpType_Face:
        return true;
    default:
        return false;
    }
}

bool IsAreaClearing(int kind)
{
    // Derived from the list above, so a kind added there also counts as area clearing and gets the
    // wider TrochoidalLimit unless it is excluded here.
    return kind != OpType_Profile && HasTrochoidalPaths(kind);
}

float CuttingWidth(float toolDiameter, bool trochoidal, float trochoidDiameter)
{
    return trochoidal ? toolDiameter + trochoidDiameter : toolDiameter;
}

float LargestStepover(float width, float stepSize, int pattern, bool trochoidal)
{
    if (!trochoidal || (pattern != 0 && pattern != 1)) return width;
    // The max keeps the root real when the step exceeds the width. Width 10 and step 6 give a
    // chord of 8, so pattern 1 allows 10 - 2 * 1.1 = 7.8 and pattern 0 allows 10 - 2 * 0.5 = 9.
    const float chord = std::sqrt(std::max(0.0f, width * width - stepSize * stepSize));
    if (pattern == 1) return float(std::trunc((width - (width - chord) * 1.1) * 100.0) / 100.0);
    return float(std::trunc((width - (width - chord) * 0.5f) * 100.0f) / 100.0);
}

Stepover StepoverFromDistance(float distance, float width, float largest)
{
    Stepover out;
    out.distance = std::min(distance, largest);
    // Taken from the limited distance, not the typed one: 8 typed with width 10 and limit 7.8
    // gives 78 percent. A width of zero reports 100 instead of dividing by it.
    out.percent = width > 0.0f ? out.distance / width * 100.0f : 100.0f;
    out.percent = std::max(0.1f, std::min(out.percent, 100.0f));
    return out;
}

float StepoverDistanceFromPercent(float percent, float width, float largest)
{
    const float distance = std::min(percent / 100.0f * width, largest);
    // The floor comes last, so 0 percent still gives a usable 0.01.
    return std::max(distance, 0.01f);
}

std::optional<double> ChipLoad(double feed, double spindleRpm, int flutes, bool speedsPerSecond)
{
    // Feed and revolutions must share a time unit: 18000 rpm is 300 per second, so a feed of 30
    // per second with 2 flutes gives 0.05.
    const double revolutions = speedsPerSecond ? spindleRpm / 60.0 : spindleRpm;
    if (feed == 0.0 || flutes == 0 || revolutions == 0.0) return std::nullopt;
    return feed / (flutes * revolutions);
}

float TrochoidalLimit(int kind, float toolDiameter)
{
    return IsAreaClearing(kind) ? toolDiameter * 4.0f : toolDiameter;
}

DictatedDepth ClearingFinalDepth(const CutSetting& primary)
{
    DictatedDepth out;
    const auto tr = [](const char* text) { return QCoreApplication::translate("CNCOperationWidget", text); };
    switch (primary.GetType()) {
    case OpType_VCarve: {
        const auto& carve = static_cast<const Cut_VCarve&>(primary);
        out.dictated = true;
        if (carve.useMaxDepth) {
            out.value = carve.startDepth + carve.maxDepth;
            out.tooltip = tr("Calculated from V-Carve settings");
        } else {
            out.value = 1.0f;
            out.unconverted = true;
            out.tooltip = tr("Calculated when the V-Carve operation is generated");
        }
        break;
    }
    case OpType_VCarveInlayPocket: {
        const auto& pocket = static_cast<const Cut_VCarveInlayPocket&>(primary);
        out.dictated = true;
        out.value = pocket.startDepth + pocket.inlayDepth;
        out.tooltip = tr("Calculated from V-Carved Inlay Pocket settings");
        break;
    }
    case OpType_VCarveInlayPlug: {
        const auto& plug = static_cast<const Cut_VCarveInlayPlug&>(primary);
        out.dictated = true;
        // Start 0, inlay 5, glue gap 0.5 and surface gap 1 give 5.5.
        out.value = plug.startDepth + plug.inlayDepth - plug.glueGap + plug.surfaceGap;
        out.tooltip = tr("Calculated from V-Carved Inlay Plug settings");
        break;
    }
    default:
        break;
    }
    return out;
}

std::optional<float> StockThickness()
{
    if (!theApp.project) return std::nullopt;
    if (const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
        return binding->cncSetup.MaxDepth;
    // A project without a current binding falls back to the depth of a default setup.
    return CNCProjectSetup().MaxDepth;
}

} // namespace OperationEditorRules
