/*
 * Keeps the allowance and tabs of an inlay part on top of the Cut_Cnc values, and carries both
 * through construction, reset, copying and the schema.
 */
#include "cnc/Cut_MaleInlay.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_MaleInlay::Cut_MaleInlay()
{
    ResetOwn();
}

void Cut_MaleInlay::ResetOwn()
{
    allowance = 0.25f;
    // Assigning a fresh CNCTabs replaces the earlier tab settings as a whole.
    tabs = CNCTabs();
}

void Cut_MaleInlay::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_MaleInlay::Clone() const
{
    return CloneKind(*this);
}

bool Cut_MaleInlay::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_MaleInlay::CopyValues(Cut_MaleInlay& d, const Cut_MaleInlay& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.allowance = s.allowance;
    d.tabs = s.tabs;
}

const DataPropertyMap& Cut_MaleInlay::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    // The qualified name matters: a plain GetSchema() would call this override again while map is
    // still empty, and never end.
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_MaleInlay defaults;
    SchemaBuilder<Cut_MaleInlay>(map, defaults)
        .Typed("Tabs", &Cut_MaleInlay::tabs)
        .Defaulted("allowance", &Cut_MaleInlay::allowance);
    return map;
}
