/*
 * Sets the defaults of a depth pass and manages the list that owns the passes' rings.
 */
#include "cnc/VCarvePasses.h"

#include "shapes/PathShape.h"

DepthPass::DepthPass()
{
    params.stayDownDistance = 0.0;
    params.lastGroup = true;
    params.retractToSafe = false;
    params.reverseForConventional = true;
    params.feedFactor = 1.0f;
    params.pointTolerance = 0.000625f;
}

void DepthPassList::Clear()
{
    for (DepthPass& pass : passes)
        qDeleteAll(pass.ownedRings);
    passes.clear();
}

DepthPass& DepthPassList::At(size_t index)
{
    // At(3) on an empty list creates passes 0 to 3, with the constructor's defaults.
    if (passes.size() <= index) passes.resize(index + 1);
    return passes[index];
}
