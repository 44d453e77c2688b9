/*
 * Narrows a profile to an inside cut by setting its own fixed values after the profile's and
 * exposing just one profile property.
 */
#include "cnc/Cut_Bore.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Bore::Cut_Bore()
{
    ResetOwn();
}

void Cut_Bore::ResetOwn()
{
    tabs = CNCTabs();
    cutEntryType = 2;
    whichSide = 1;
    useTrochoidal = false;
}

void Cut_Bore::ResetToDefaults()
{
    Cut_Profile::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Bore::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Bore::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

float Cut_Bore::ToolCenterOffset() const
{
    // Negative, so the tool centre runs inside the outline: diameter 6 with 0.5 stock gives -3.5.
    return -(ToolDef.diameter * 0.5f + stockToLeave);
}

const DataPropertyMap& Cut_Bore::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    // Starts from Cut_Cnc's schema, not Cut_Profile's, which keeps the other profile properties
    // out.
    map.Merge(Cut_Cnc::GetSchema());
    // The property is the profile's, with the profile's default.
    const Cut_Profile defaults;
    SchemaBuilder<Cut_Profile>(map, defaults).Defaulted("stockToLeave", &Cut_Profile::stockToLeave);
    return map;
}
