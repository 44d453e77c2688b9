/*
 * Rebuilds the arrangement only when the segment list differs from the last one; on a match it
 * just puts the saved path records back, and project events clear everything.
 */
#include "geometry/arrangement/PlanarArrangementCache.h"

#include "core/LaserEventType.h"

namespace {

bool SameSegment(const Arrangement::Segment& a, const Arrangement::Segment& b)
{
    if (a.isLine != b.isLine || a.shapeIndex != b.shapeIndex || a.subpathIndex != b.subpathIndex
        || a.closed != b.closed || !(a.p0 == b.p0) || !(a.p3 == b.p3))
        return false;
    // A line's controls are ignored by the build, so they may differ.
    return a.isLine || (a.c1 == b.c1 && a.c2 == b.c2);
}

// Order counts: the same segments listed differently are a miss and cause a build.
bool SameSegments(const QList<Arrangement::Segment>& a, const QList<Arrangement::Segment>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!SameSegment(a[i], b[i])) return false;
    return true;
}

} // namespace

Arrangement& PlanarArrangementCache::arrangementFor(const QList<Arrangement::Segment>& segments)
{
    if (m_valid && SameSegments(m_segments, segments)) {
        // The last user may have run region operations on the records.
        m_arrangement.restorePaths(m_builtPaths);
        return m_arrangement;
    }
    buildArrangement(m_arrangement, segments);
    m_segments = segments;
    // Copied before the caller can edit the records, since restorePaths needs them as built.
    m_builtPaths = m_arrangement.paths;
    m_valid = true;
    // The reference is to the member, so a later call with other segments rebuilds the same object
    // under its holder.
    return m_arrangement;
}

void PlanarArrangementCache::invalidate()
{
    m_valid = false;
    m_segments.clear();
    m_builtPaths.clear();
    m_arrangement.reset();
}

void PlanarArrangementCache::handleEvent(unsigned type)
{
    if (type == LE_PROJECT_MODIFIED || type == LE_PROJECT_MODIFIED_NOREDRAW) invalidate();
}
