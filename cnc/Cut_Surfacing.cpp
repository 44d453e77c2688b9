/*
 * Implements a pocket operation with its own type but no settings of its own, so reset, copy and
 * schema all come down to the pocket's.
 */
#include "cnc/Cut_Surfacing.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Surfacing::Cut_Surfacing()
{
    ResetOwn();
}

void Cut_Surfacing::ResetOwn() { }

void Cut_Surfacing::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Surfacing::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Surfacing::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

const DataPropertyMap& Cut_Surfacing::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    // Merging into an empty map takes over the pocket's entries as they are.
    map.Merge(Cut_Pocket::GetSchema());
    return map;
}
