/*
 * Adds three inlay values to the V-carve settings. Reset, copy and schema each run the V-carve
 * version first, which in turn runs that of Cut_Cnc, so every layer looks after its own fields.
 */
#include "cnc/Cut_VCarveInlayPlug.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_VCarveInlayPlug::Cut_VCarveInlayPlug()
{
    ResetOwn();
}

void Cut_VCarveInlayPlug::ResetOwn()
{
    surfaceGap = 0.5f;
    inlayDepth = 6.0f;
    glueGap = 0.5f;
}

void Cut_VCarveInlayPlug::ResetToDefaults()
{
    // This runs the V-carve's own ResetOwn, not the one here, since ResetOwn is not virtual; hence
    // the separate call that follows.
    Cut_VCarve::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_VCarveInlayPlug::Clone() const
{
    return CloneKind(*this);
}

bool Cut_VCarveInlayPlug::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_VCarveInlayPlug::CopyValues(Cut_VCarveInlayPlug& d, const Cut_VCarveInlayPlug& s)
{
    // Both arguments bind to their V-carve base part, so the three inlay values still have to be
    // copied below.
    Cut_VCarve::CopyValues(d, s);
    d.surfaceGap = s.surfaceGap;
    d.inlayDepth = s.inlayDepth;
    d.glueGap = s.glueGap;
}

const DataPropertyMap& Cut_VCarveInlayPlug::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_VCarve::GetSchema());
    const Cut_VCarveInlayPlug defaults;
    SchemaBuilder<Cut_VCarveInlayPlug>(map, defaults)
        .Defaulted("glueGap", &Cut_VCarveInlayPlug::glueGap)
        .Defaulted("inlayDepth", &Cut_VCarveInlayPlug::inlayDepth)
        .Defaulted("surfaceGap", &Cut_VCarveInlayPlug::surfaceGap);
    return map;
}
