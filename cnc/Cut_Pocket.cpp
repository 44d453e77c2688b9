/*
 * Holds the clearing settings shared by plain pockets, facing cuts and inlay pockets. Cut_Face and
 * Cut_FemalePocket build on the reset, copy and schema methods here, so a changed default or
 * copied field reaches them too unless they set it again. The tool centre offset is negative,
 * meaning inside the shape, and both subclasses replace it.
 */
#include "cnc/Cut_Pocket.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

Cut_Pocket::Cut_Pocket()
{
    ResetOwn();
}

void Cut_Pocket::ResetOwn()
{
    // A starting value only: ApplyToolFeeds overwrites it with the tool's step-over through
    // SetStepOver.
    stepOver = 0.5f;
    rasterAngle = 0.0f;
    stockToLeave = 0.0f;
    initialFeedScale = 50.0f;
    useInitialFeedScale = false;
    pocketMethod = 0;
    outlinePass = 2;
    useTrochoidal = false;
    trochoidDiameter = 1.0f;
    trochoidStepSize = 0.5f;
    halfCircle = true;
}

void Cut_Pocket::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Pocket::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Pocket::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

float Cut_Pocket::ToolCenterOffset() const
{
    // The radius puts the tool's edge on the wall, and stockToLeave holds it further back: a
    // diameter of 6 and a stock of 0.5 give -3.5.
    return -(ToolDef.diameter * 0.5f + stockToLeave);
}

// Assignment is deleted in Cut_Cnc, so an existing pocket takes over values field by field. A
// field left out here would keep d's old value without any error.
void Cut_Pocket::CopyValues(Cut_Pocket& d, const Cut_Pocket& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.stepOver = s.stepOver;
    d.rasterAngle = s.rasterAngle;
    d.stockToLeave = s.stockToLeave;
    d.initialFeedScale = s.initialFeedScale;
    d.useInitialFeedScale = s.useInitialFeedScale;
    d.pocketMethod = s.pocketMethod;
    d.outlinePass = s.outlinePass;
    d.useTrochoidal = s.useTrochoidal;
    d.trochoidDiameter = s.trochoidDiameter;
    d.trochoidStepSize = s.trochoidStepSize;
    d.halfCircle = s.halfCircle;
}

// A method other than 0 or 1 gives a null QString, so callers can test for an unknown value.
QString Cut_Pocket::MethodName(int method)
{
    switch (method) {
    case 0:
        return QObject::tr("Offset", "type of pocket method");
    case 1:
        return QObject::tr("Raster", "type of pocket method");
    default:
        return QString();
    }
}

const DataPropertyMap& Cut_Pocket::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_Pocket defaults;
    SchemaBuilder<Cut_Pocket>(map, defaults)
        .Defaulted("halfCircle", &Cut_Pocket::halfCircle)
        .Defaulted("initialFeedScale", &Cut_Pocket::initialFeedScale)
        .Defaulted("outlinePass", &Cut_Pocket::outlinePass)
        .Defaulted("pocketMethod", &Cut_Pocket::pocketMethod)
        .Defaulted("rasterAngle", &Cut_Pocket::rasterAngle)
        .Defaulted("stepOver", &Cut_Pocket::stepOver)
        .Defaulted("stockToLeave", &Cut_Pocket::stockToLeave)
        .Defaulted("trochoidDiameter", &Cut_Pocket::trochoidDiameter)
        .Defaulted("trochoidStepSize", &Cut_Pocket::trochoidStepSize)
        .Defaulted("useInitialFeedScale", &Cut_Pocket::useInitialFeedScale)
        .Defaulted("useTrochoidal", &Cut_Pocket::useTrochoidal);
    return map;
}
