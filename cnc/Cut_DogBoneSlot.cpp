/*
 * Keeps the step-over and corner style of a slot on top of the Cut_Cnc values and works out how
 * far the tool centre shifts for the minimal style. Construction, reset, copying and the schema
 * let Cut_Cnc go first and then handle the two fields added here.
 */
#include "cnc/Cut_DogBoneSlot.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

#include <QObject>

#include "core/SharedConstants.h"

#include <cmath>

Cut_DogBoneSlot::Cut_DogBoneSlot()
{
    ResetOwn();
}

void Cut_DogBoneSlot::ResetOwn()
{
    stepOver = 0.5f;
    style = 0;
}

void Cut_DogBoneSlot::ResetToDefaults()
{
    Cut_Cnc::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_DogBoneSlot::Clone() const
{
    return CloneKind(*this);
}

bool Cut_DogBoneSlot::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

void Cut_DogBoneSlot::CopyValues(Cut_DogBoneSlot& d, const Cut_DogBoneSlot& s)
{
    Cut_Cnc::CopyValues(d, s);
    d.stepOver = s.stepOver;
    d.style = s.style;
}

const DataPropertyMap& Cut_DogBoneSlot::GetSchema() const
{
    static DataPropertyMap map;
    if (!map.IsEmpty()) return map;
    map.Merge(Cut_Cnc::GetSchema());
    const Cut_DogBoneSlot defaults;
    SchemaBuilder<Cut_DogBoneSlot>(map, defaults)
        .Defaulted("stepOver", &Cut_DogBoneSlot::stepOver)
        .Defaulted("style", &Cut_DogBoneSlot::style);
    return map;
}

float Cut_DogBoneSlot::ToolCenterOffset() const
{
    if (style != 2) return 0.0f;
    // The minimal relief reaches into the corner along its 45-degree line.
    const float r = ToolDef.diameter * 0.5f;
    // The factor is about 0.293, so a tool 6 across has r = 3 and gets an offset of about -0.88.
    const float factor = float(1.0 - std::sin(45.0 * Pi / 180.0));
    return -(factor * r);
}
