/*
 * Adds a single depth value to the V-carve settings and carries it through reset, copy and schema,
 * each time after the V-carve part.
 */
#include "cnc/Cut_VCarveInlayPocket.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_VCarveInlayPocket::Cut_VCarveInlayPocket()
{
    ResetOwn();
}

void Cut_VCarveInlayPocket::ResetOwn()
{
    // The same starting value as in the inlay plug; change both together if the two defaults are
    // to stay equal.
    inlayDepth = 6.0f;
}

void Cut_VCarveInlayPocket::ResetToDefaults()
{
    Cut_VCarve::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_VCarveInlayPocket::Clone() const
{
    return CloneKind(*this);
}

bool Cut_VCarveInlayPocket::CopyValuesFrom(const CutSetting& other)
{
    // Returns false and changes nothing unless the other operation has exactly this type; an inlay
    // plug is refused although it is a V-carve too.
    return CopyKindFrom(*this, other);
}

void Cut_VCarveInlayPocket::CopyValues(Cut_VCarveInlayPocket& d, const Cut_VCarveInlayPocket& s)
{
    Cut_VCarve::CopyValues(d, s);
    d.inlayDepth = s.inlayDepth;
}

const DataPropertyMap& Cut_VCarveInlayPocket::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_VCarve::GetSchema());
    const Cut_VCarveInlayPocket defaults;
    SchemaBuilder<Cut_VCarveInlayPocket>(map, defaults)
        .Defaulted("inlayDepth", &Cut_VCarveInlayPocket::inlayDepth);
    return map;
}
