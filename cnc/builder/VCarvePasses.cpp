#include "cnc/builder/VCarvePasses.h"

#include "geometry/MedialOffsetter.h"
#include "shapes/PathShape.h"

#include <QSet>

DepthPass::DepthPass()
{
    params.stayDownDistance = 0.0;
    params.lastGroup = true;
    params.retractToSafe = false;
    params.reverseForConventional = true;
    params.feedFactor = 1.0f;
    // Only a repeat of the last point, or one a rounding apart, is left out:
    // leaving out a point farther on cuts the corner it makes, into the
    // V-bit's wall (a ring may start just before one of its corners).
    params.pointTolerance = 1e-10f;
}

void DepthPassList::Clear()
{
    for (DepthPass& pass : passes)
        qDeleteAll(pass.ownedRings);
    passes.clear();
}

DepthPass& DepthPassList::At(size_t index)
{
    if (passes.size() <= index) passes.resize(index + 1);
    return passes[index];
}

void DropUntaken(MedialOffsetter& medial, const std::vector<PassGroup>& groups, QList<PathShape*>* alsoHeld)
{
    QSet<PathShape*> taken;
    for (const PassGroup& g : groups)
        for (PathShape* p : g.paths)
            taken.insert(p);
    for (PathShape* p : std::as_const(medial.shapes)) {
        if (taken.contains(p)) continue;
        if (alsoHeld) alsoHeld->removeAll(p);
        delete p;
    }
    medial.Clear();
}
