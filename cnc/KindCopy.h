#pragma once

#include "cnc/CutSetting.h"

// Clone and value copy of a kind through its CopyValues helper.
template<typename Kind> CutSetting* CloneKind(const Kind& source)
{
    Kind* copy = new Kind;
    Kind::CopyValues(*copy, source);
    return copy;
}

template<typename Kind> bool CopyKindFrom(Kind& destination, const CutSetting& other)
{
    if (other.GetType() != destination.GetType()) return false;
    const Kind* source = dynamic_cast<const Kind*>(&other);
    if (!source) return false;
    Kind::CopyValues(destination, *source);
    return true;
}
