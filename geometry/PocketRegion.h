#pragma once

#include <QList>
#include <cstdint>

class PathShape;

// A pocket's region: the outer outline first, then its holes, each made of
// line primitives. A boundary position names a point on the region as the
// global primitive index (the primitive counts of the earlier paths plus the
// index in its path) plus the parameter along that primitive; -1 is unknown.
class PocketRegion
{
public:
    // Reduces the region's medial axis to open chains for the pocket toolpath.
    // markedCorners[p] holds primitive indices of path p whose start corners
    // are marked: branches into them are kept whole, branches into other
    // corners only when long enough. The five outputs grow in step, one entry
    // per chain. Returns the number of chains in `chains`, or 0 when the
    // region has no path or its outline no primitive.
    int32_t BuildMedialChains(const QList<QList<int32_t>>& markedCorners, QList<PathShape*>& chains,
        QList<QList<float>>& radii, QList<QList<float>>& leftContacts, QList<QList<float>>& rightContacts,
        QList<QList<int32_t>>& junctionPositions, const QList<int32_t>& pathFlags, double tolerance) const;

    QList<PathShape*> paths; // not owned
};
