/*
 * Extends the pocket settings by two values and carries them through reset, copy and schema. Each
 * of these steps handles the pocket part first and then the two additions, so a new field needs a
 * line in ResetOwn, CopyValues and GetSchema.
 */
#include "cnc/Cut_RestPocket.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_RestPocket::Cut_RestPocket()
{
    ResetOwn();
}

void Cut_RestPocket::ResetOwn()
{
    clearDiameter = 3.0f;
    useClearedPocket = true;
}

void Cut_RestPocket::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_RestPocket::Clone() const
{
    return CloneKind(*this);
}

bool Cut_RestPocket::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_RestPocket::CopyValues(Cut_RestPocket& d, const Cut_RestPocket& s)
{
    Cut_Pocket::CopyValues(d, s);
    d.clearDiameter = s.clearDiameter;
    d.useClearedPocket = s.useClearedPocket;
}

const DataPropertyMap& Cut_RestPocket::GetSchema() const
{
    static DataPropertyMap map;
    // Filled on the first call only; later calls return the same map.
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Pocket::GetSchema());
    const Cut_RestPocket defaults;
    SchemaBuilder<Cut_RestPocket>(map, defaults)
        .Defaulted("clearDiameter", &Cut_RestPocket::clearDiameter)
        .Defaulted("useClearedPocket", &Cut_RestPocket::useClearedPocket);
    return map;
}
