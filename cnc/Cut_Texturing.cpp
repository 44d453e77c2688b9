/*
 * Manages the settings of strokes with varying length and depth: defaults, copying and the schema.
 * ResetOwn is the one source of default values, used by the constructor, by a reset and, through a
 * fresh object, by the schema. The final depth is handled apart from the rest, as construction and
 * copying derive it from the start depth.
 */
#include "cnc/Cut_Texturing.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Texturing::Cut_Texturing()
{
    ResetOwn();
    // Only a new operation gets this; a reset leaves the final depth at 0.
    finalDepth = startDepth + 2.0f;
}

// The fields have no initialisers, so a new one must be assigned here or it stays undefined in new
// objects.
void Cut_Texturing::ResetOwn()
{
    stepOver = 2.0f;
    rasterAngle = 0.0f;
    stockToLeave = 0.0f;
    depthShape = 1;
    entryExitPercent = 45.0f;
    maxDepth = 2.0f;
    minDepth = 0.2f;
    maxLength = 20.0f;
    minLength = 8.0f;
    discardBelow = 1.0f;
    stepOverVariation = 0.0f;
    overlapVariation = 0.0f;
    offsetAlternating = false;
}

void Cut_Texturing::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Texturing::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Texturing::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_Texturing::CopyValues(Cut_Texturing& d, const Cut_Texturing& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.stepOver = s.stepOver;
    d.rasterAngle = s.rasterAngle;
    d.stockToLeave = s.stockToLeave;
    d.depthShape = s.depthShape;
    d.entryExitPercent = s.entryExitPercent;
    d.maxDepth = s.maxDepth;
    d.minDepth = s.minDepth;
    d.maxLength = s.maxLength;
    d.minLength = s.minLength;
    d.discardBelow = s.discardBelow;
    d.stepOverVariation = s.stepOverVariation;
    d.overlapVariation = s.overlapVariation;
    d.offsetAlternating = s.offsetAlternating;
    // Runs after the assignments above because it needs the copied maxDepth. With startDepth 1 and
    // maxDepth 2 the copy gets 3, whatever final depth the source had, so a clone can differ from
    // its source in this value.
    d.finalDepth = d.startDepth + d.maxDepth;
}

const DataPropertyMap& Cut_Texturing::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    // A freshly built object supplies the defaults, so changing a number in ResetOwn also moves
    // the value at which the XML element is left out.
    const Cut_Texturing defaults;
    SchemaBuilder<Cut_Texturing>(map, defaults)
        .Defaulted("depthShape", &Cut_Texturing::depthShape)
        .Defaulted("discardBelow", &Cut_Texturing::discardBelow)
        .Defaulted("entryExitPercent", &Cut_Texturing::entryExitPercent)
        .Defaulted("maxDepth", &Cut_Texturing::maxDepth)
        .Defaulted("maxLength", &Cut_Texturing::maxLength)
        .Defaulted("minDepth", &Cut_Texturing::minDepth)
        .Defaulted("minLength", &Cut_Texturing::minLength)
        .Defaulted("offsetAlternating", &Cut_Texturing::offsetAlternating)
        .Defaulted<float>(
            "overlapVariation", [](const Cut_Texturing* o) { return o->overlapVariation; },
            [](Cut_Texturing* o, float v) {
                // Written so that a NaN lands on the lower bound.
                o->overlapVariation = !(v >= -95.0f) ? -95.0f : (v > 95.0f ? 95.0f : v);
            })
        .Defaulted("rasterAngle", &Cut_Texturing::rasterAngle)
        .Defaulted("stepOver", &Cut_Texturing::stepOver)
        .Defaulted<float>(
            "stepOverVariation", [](const Cut_Texturing* o) { return o->stepOverVariation; },
            [](Cut_Texturing* o, float v) {
                // Out-of-range input is clamped, not refused: -5 and NaN both give 0, and 130
                // gives 100. Code that assigns the field directly, such as CopyValues, bypasses
                // this.
                o->stepOverVariation = !(v >= 0.0f) ? 0.0f : (v > 100.0f ? 100.0f : v);
            })
        .Defaulted("stockToLeave", &Cut_Texturing::stockToLeave);
    return map;
}
