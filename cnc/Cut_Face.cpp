/*
 * Turns a pocket into a facing cut: the pocket values are kept, but two get other defaults and the
 * tool centre moves outside the boundary instead of inside.
 */
#include "cnc/Cut_Face.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_Face::Cut_Face()
{
    ResetOwn();
}

void Cut_Face::ResetOwn()
{
    faceClearancePcnt = 1.0f;
    // This and outlinePass replace the 0 and 2 that Cut_Pocket has just set, so ResetOwn must run
    // after the pocket's constructor or reset.
    pocketMethod = 1;
    outlinePass = 0;
}

void Cut_Face::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_Face::Clone() const
{
    return CloneKind(*this);
}

bool Cut_Face::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

float Cut_Face::ToolCenterOffset() const
{
    // With a diameter of 10 and the default of 1 percent, the offset is 1.01 * 5 = 5.05. The
    // inherited stockToLeave plays no part.
    return (faceClearancePcnt / 100.0f + 1.0f) * (ToolDef.diameter * 0.5f);
}

void Cut_Face::CopyValues(Cut_Face& d, const Cut_Face& s)
{
    Cut_Pocket::CopyValues(d, s);
    d.faceClearancePcnt = s.faceClearancePcnt;
}

const DataPropertyMap& Cut_Face::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Pocket::GetSchema());
    const Cut_Face defaults;
    SchemaBuilder<Cut_Face>(map, defaults).Defaulted("faceClearancePcnt", &Cut_Face::faceClearancePcnt);
    return map;
}
