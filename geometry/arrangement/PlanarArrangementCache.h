#pragma once

#include "geometry/arrangement/Arrangement.h"

#include <QList>

// The arrangement the shape maker built last, kept so that activating the tool again
// on the same selection skips the build. Any project change drops it: the main window
// hands its project-modified events to handleEvent.
class PlanarArrangementCache
{
public:
    // The arrangement of these segments, with its path records as the build made them.
    Arrangement& arrangementFor(const QList<Arrangement::Segment>& segments);
    void invalidate();
    // Invalidates on LE_PROJECT_MODIFIED and LE_PROJECT_MODIFIED_NOREDRAW.
    void handleEvent(unsigned type);
    bool isValid() const { return m_valid; }

private:
    QList<Arrangement::Segment> m_segments;
    QList<Arrangement::PathRecord> m_builtPaths;
    Arrangement m_arrangement;
    bool m_valid = false;
};
