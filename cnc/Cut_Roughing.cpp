/*
 * Sets up a pocket operation whose pocketMethod is 1 after construction and after each reset. It
 * has no values of its own to copy; only the schema entry for pocketMethod differs from the
 * pocket's.
 */
#include "cnc/Cut_Roughing.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Roughing::Cut_Roughing()
{
    ResetOwn();
}

void Cut_Roughing::ResetOwn()
{
    pocketMethod = 1;
}

void Cut_Roughing::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    // Comes last because the pocket's reset runs first and may assign pocketMethod too.
    ResetOwn();
}

CutSetting* Cut_Roughing::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Roughing::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

const DataPropertyMap& Cut_Roughing::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Pocket::GetSchema());
    // Same name and meaning as the pocket's, with raster as the default.
    const Cut_Roughing defaults;
    SchemaBuilder<Cut_Roughing>(map, defaults)
        .Defaulted<int>(
            "pocketMethod", [](const Cut_Roughing* o) { return o->pocketMethod; },
            [](Cut_Roughing* o, int v) { o->pocketMethod = v; });
    return map;
}
