/*
 * Turns the pocket operation into one that starts with pocketMethod 1. Construction and reset both
 * run ResetOwn after the pocket part, and cloning and copying use the inherited
 * Cut_Pocket::CopyValues, as this class adds no fields.
 */
#include "cnc/Cut_Relief.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Relief::Cut_Relief()
{
    ResetOwn();
}

void Cut_Relief::ResetOwn()
{
    pocketMethod = 1;
}

void Cut_Relief::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Relief::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Relief::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

const DataPropertyMap& Cut_Relief::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    // Has to come before the builder: Merge lets the base win on equal names and would bring back
    // the pocket's own pocketMethod entry.
    map.Merge(Cut_Pocket::GetSchema());
    // Same name and meaning as the pocket's, with raster as the default.
    const Cut_Relief defaults;
    SchemaBuilder<Cut_Relief>(map, defaults)
        .Defaulted<int>(
            "pocketMethod", [](const Cut_Relief* o) { return o->pocketMethod; },
            [](Cut_Relief* o, int v) { o->pocketMethod = v; });
    return map;
}
