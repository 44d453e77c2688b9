/*
 * Implements a pocket operation that sets pocketMethod to 0 whenever it is built or reset.
 */
#include "cnc/Cut_VCarveClear.h"

#include "cnc/KindCopy.h"
#include "cnc/SchemaBuilder.h"

Cut_VCarveClear::Cut_VCarveClear()
{
    ResetOwn();
}

void Cut_VCarveClear::ResetOwn()
{
    pocketMethod = 0;
}

void Cut_VCarveClear::ResetToDefaults()
{
    Cut_Pocket::ResetToDefaults();
    ResetOwn();
}

CutSetting* Cut_VCarveClear::Clone() const
{
    return CloneKind(*this);
}

bool Cut_VCarveClear::CopyValuesFrom(const CutSetting& other)
{
    return CopyKindFrom(*this, other);
}

const DataPropertyMap& Cut_VCarveClear::GetSchema() const
{
    // The class name is required: a plain GetSchema() would call this override again without end.
    return Cut_Pocket::GetSchema();
}
