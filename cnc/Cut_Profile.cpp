/*
 * Manages the values of a cut along a shape's edge: side, stock left, tabs, trochoidal and relief
 * settings. The side decides the sign of the tool centre offset and the name given for it. Reset,
 * copying and the schema run the Cut_Cnc part first and then the fields added here.
 */
#include "cnc/Cut_Profile.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

Cut_Profile::Cut_Profile()
{
    ResetOwn();
}

void Cut_Profile::ResetOwn()
{
    // None of the sides 0 to 2, so until one is set SideName gives a null string and
    // ToolCenterOffset gives 0, the same as for a cut on the line.
    whichSide = -1;
    stockToLeave = 0.0f;
    tabs = CNCTabs();
    useTrochoidal = false;
    trochoidDiameter = 1.0f;
    trochoidStepSize = 0.5f;
    halfCircle = true;
    reliefDist = 0.0f;
    reliefPass = false;
}

void Cut_Profile::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Profile::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Profile::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

float Cut_Profile::ToolCenterOffset() const
{
    const float r = ToolDef.diameter * 0.5f;
    // A diameter of 6 and a stockToLeave of 0.5 give 3.5 outside and -3.5 inside. For other sides
    // stockToLeave has no effect.
    if (whichSide == 2) return r + stockToLeave;
    if (whichSide == 1) return -(r + stockToLeave);
    return 0.0f;
}

void Cut_Profile::CopyValues(Cut_Profile& d, const Cut_Profile& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.whichSide = s.whichSide;
    d.stockToLeave = s.stockToLeave;
    d.tabs = s.tabs;
    d.useTrochoidal = s.useTrochoidal;
    d.trochoidDiameter = s.trochoidDiameter;
    d.trochoidStepSize = s.trochoidStepSize;
    d.halfCircle = s.halfCircle;
    d.reliefDist = s.reliefDist;
    d.reliefPass = s.reliefPass;
}

QString Cut_Profile::SideName(int side)
{
    switch (side) {
    case 0:
        return QObject::tr("On", "type of profile operation");
    case 1:
        return QObject::tr("Inside", "type of profile operation");
    case 2:
        return QObject::tr("Outside", "type of profile operation");
    default:
        return QString();
    }
}

const DataPropertyMap& Cut_Profile::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    // A fresh object supplies the default values, so they follow ResetOwn and need no second list.
    const Cut_Profile defaults;
    SchemaBuilder<Cut_Profile>(map, defaults)
        .Typed("Tabs", &Cut_Profile::tabs)
        .Defaulted("halfCircle", &Cut_Profile::halfCircle)
        .Defaulted("reliefDist", &Cut_Profile::reliefDist)
        .Defaulted("reliefPass", &Cut_Profile::reliefPass)
        .Defaulted("stockToLeave", &Cut_Profile::stockToLeave)
        .Defaulted("trochoidDiameter", &Cut_Profile::trochoidDiameter)
        .Defaulted("trochoidStepSize", &Cut_Profile::trochoidStepSize)
        .Defaulted("useTrochoidal", &Cut_Profile::useTrochoidal)
        .Defaulted("whichSide", &Cut_Profile::whichSide);
    return map;
}
