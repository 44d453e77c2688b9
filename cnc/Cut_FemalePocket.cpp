/*
 * Extends the pocket values with an allowance that shifts the tool centre. Reset, copying and the
 * schema go through Cut_Pocket before the allowance is handled.
 */
#include "cnc/Cut_FemalePocket.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_FemalePocket::Cut_FemalePocket()
{
    ResetOwn();
}

void Cut_FemalePocket::ResetOwn()
{
    allowance = 0.25f;
}

void Cut_FemalePocket::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_FemalePocket::Clone() const
{
    return CloneKind(*this);
}

bool Cut_FemalePocket::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

float Cut_FemalePocket::ToolCenterOffset() const
{
    // A tool 6 across with the default 0.25 gives -2.75, the mirror of the +2.75 that
    // Cut_MaleInlay returns for equal values. The inherited stockToLeave is not counted.
    return allowance - ToolDef.diameter * 0.5f;
}

void Cut_FemalePocket::CopyValues(Cut_FemalePocket& d, const Cut_FemalePocket& s)
{
    Cut_Pocket::CopyValues(d, s);
    d.allowance = s.allowance;
}

const DataPropertyMap& Cut_FemalePocket::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Pocket::GetSchema());
    const Cut_FemalePocket defaults;
    SchemaBuilder<Cut_FemalePocket>(map, defaults).Defaulted("allowance", &Cut_FemalePocket::allowance);
    return map;
}
