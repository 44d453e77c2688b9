/*
 * Holds the values common to the operations built on Cut_Cnc and decides when their results are
 * cleared. Reset, copying and a changed stock thickness call ClearLinkedResults, while taking over
 * the tool's feeds calls ClearResults. Derived classes run the reset, copy and schema methods here
 * first and then add their own fields. A new field has to be entered in the copy constructor,
 * ResetOwn, CopyValues and GetSchema, because none of them picks it up by itself.
 */
#include "cnc/Cut_Cnc.h"

#include "cnc/SchemaBuilder.h"

#include <cmath>

Cut_Cnc::Cut_Cnc()
{
    ResetOwn();
}

// The base is default-constructed and then filled by hand, so a CutSetting field not assigned here
// keeps its fresh value. As result is a shared_ptr, both objects hold the same OP_INFO, and
// resetting one leaves the other's in place.
Cut_Cnc::Cut_Cnc(const Cut_Cnc& o)
    : CutSetting()
{
    messages = o.messages;
    label = o.label;
    name = o.name;
    ToolDef = o.ToolDef;
    buildIndex = o.buildIndex;
    doOutput = o.doOutput;
    paintColor = o.paintColor;
    vacuum = o.vacuum;
    coolant = o.coolant;
    regenerateTabs = o.regenerateTabs;
    pendingShapeIds = o.pendingShapeIds;

    startDepth = o.startDepth;
    finalDepth = o.finalDepth;
    passDepth = o.passDepth;
    rampAngle = o.rampAngle;
    startDepth_pcnt = o.startDepth_pcnt;
    finalDepth_pcnt = o.finalDepth_pcnt;
    cutDirection = o.cutDirection;
    cutEntryType = o.cutEntryType;
    depthOrder = o.depthOrder;
    feedRate = o.feedRate;
    plungeRate = o.plungeRate;
    rampRate = o.rampRate;
    spindleSpeed = o.spindleSpeed;
    doAutoUseLayer = o.doAutoUseLayer;
    autoUseLayer = o.autoUseLayer;
    result = o.result;
}

void Cut_Cnc::ResetOwn()
{
    startDepth = 0.0f;
    finalDepth = 0.0f;
    passDepth = 0.0f;
    rampAngle = 22.5f;
    // Minus one fails the range test in ApplyPercent, so a new operation uses its absolute depths.
    startDepth_pcnt = -1.0f;
    finalDepth_pcnt = -1.0f;
    cutDirection = 0;
    cutEntryType = 1;
    depthOrder = 0;
    feedRate = 100.0f;
    plungeRate = 100.0f;
    rampRate = 100.0f;
    spindleSpeed = 5000.0f;
    doAutoUseLayer = false;
    autoUseLayer = 0;
}

void Cut_Cnc::ResetToDefaults()
{
    CutSetting::ResetToDefaults();
    ResetOwn();
    ClearLinkedResults();
}

// A depth percentage outside [0, 100.001] means the absolute depth applies.
static bool ApplyPercent(float percent, float thickness, float& depth)
{
    // Written as a negated test so that NaN is turned away too.
    if (!(percent >= 0.0f && double(percent) <= 100.001)) return false;
    const float wanted = percent * thickness / 100.0f;
    const float difference = wanted - depth;
    // Differences up to 0.001 are ignored, so rounding alone does not count as a change. With 50
    // percent of a thickness of 18, wanted is 9: a depth of 9.0005 stays, a depth of 8 becomes 9.
    if (!(std::fabs(double(difference)) > 0.001)) return false;
    depth = wanted;
    return true;
}

void Cut_Cnc::ApplyStockThickness(float thickness)
{
    bool changed = ApplyPercent(startDepth_pcnt, thickness, startDepth);
    // The call stands left of || so that it runs even when the start depth has changed; the other
    // way round, the final depth would then keep its old value.
    changed = ApplyPercent(finalDepth_pcnt, thickness, finalDepth) || changed;
    if (changed) ClearLinkedResults();
}

void Cut_Cnc::ApplyToolFeeds()
{
    feedRate = ToolDef.feedRate;
    plungeRate = ToolDef.plungeRate;
    rampRate = ToolDef.rampRate;
    rampAngle = ToolDef.rampAngle;
    spindleSpeed = ToolDef.spindleSpeed;
    SetStepOver(ToolDef.stepOver);
    ClearResults();
}

void Cut_Cnc::CopyValues(Cut_Cnc& d, const Cut_Cnc& s)
{
    d.CopyBaseValues(s);
    d.name = s.name;
    d.buildIndex = s.buildIndex;
    d.startDepth = s.startDepth;
    d.finalDepth = s.finalDepth;
    d.passDepth = s.passDepth;
    d.rampAngle = s.rampAngle;
    d.startDepth_pcnt = s.startDepth_pcnt;
    d.finalDepth_pcnt = s.finalDepth_pcnt;
    d.cutDirection = s.cutDirection;
    d.cutEntryType = s.cutEntryType;
    d.depthOrder = s.depthOrder;
    d.feedRate = s.feedRate;
    d.plungeRate = s.plungeRate;
    d.rampRate = s.rampRate;
    d.spindleSpeed = s.spindleSpeed;
    d.doAutoUseLayer = s.doAutoUseLayer;
    d.autoUseLayer = s.autoUseLayer;
    // The source's result is not copied, and a toolpath d already had belongs to its old values.
    d.ClearLinkedResults();
}

const DataPropertyMap& Cut_Cnc::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(CutSetting::GetSchema());
    const Cut_Cnc defaults;
    // autoUseLayer is a quint8 handled as an int, and its setter keeps the low eight bits: 300 is
    // stored as 44.
    SchemaBuilder<Cut_Cnc>(map, defaults)
        .Defaulted<int>(
            "autoUseLayer", [](const Cut_Cnc* o) { return int(o->autoUseLayer); },
            [](Cut_Cnc* o, int v) { o->autoUseLayer = quint8(v & 0xff); })
        .Defaulted("cutDirection", &Cut_Cnc::cutDirection)
        .Defaulted("cutEntryType", &Cut_Cnc::cutEntryType)
        .Defaulted("depthOrder", &Cut_Cnc::depthOrder)
        .Defaulted("doAutoUseLayer", &Cut_Cnc::doAutoUseLayer)
        .Defaulted("feedRate", &Cut_Cnc::feedRate)
        .Defaulted("finalDepth", &Cut_Cnc::finalDepth)
        .Defaulted("finalDepth_pcnt", &Cut_Cnc::finalDepth_pcnt)
        .Defaulted("passDepth", &Cut_Cnc::passDepth)
        .Defaulted("plungeRate", &Cut_Cnc::plungeRate)
        .Defaulted("rampAngle", &Cut_Cnc::rampAngle)
        .Defaulted("rampRate", &Cut_Cnc::rampRate)
        .Defaulted("spindleSpeed", &Cut_Cnc::spindleSpeed)
        .Defaulted("startDepth", &Cut_Cnc::startDepth)
        .Defaulted("startDepth_pcnt", &Cut_Cnc::startDepth_pcnt);
    return map;
}
