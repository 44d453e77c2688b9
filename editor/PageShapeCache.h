#pragma once

#include "core/Rect2.h"

#include <QtGlobal>

#include <vector>

class Project;
class ProjectPage;
class Shape;

// The top-level shapes of the current page with their bounds, in page
// order, kept between pointer moves. The snapper and the guide search scan
// this compact list and touch only the shapes whose bounds come near, so a
// hover over a large page does not walk every shape object. The list is
// made again when the project, its current page or the page's shape list
// changed, or when an application event may have reported an edit (every
// edit of a shape reports one; code that changes a shape directly sends
// LE_SHAPES_EDITED or calls Invalidate).
class PageShapeCache
{
public:
    struct Entry
    {
        Shape* shape;
        Rect2 bounds;
    };

    // Empty without a project or a current page.
    const std::vector<Entry>& Entries(const Project* project);
    void Invalidate();
    // Goes up each time the list is made again: whatever follows the
    // entries one by one knows from it when to look at them again.
    quint64 Generation() const { return generation; }

    static PageShapeCache& Shared();

private:
    bool Current(const Project* project) const;

    std::vector<Entry> entries;
    const Project* project = nullptr;
    const ProjectPage* page = nullptr;
    const void* head = nullptr;
    const void* tail = nullptr;
    int count = -1;
    quint64 revision = 0;
    quint64 events = 0;
    quint64 generation = 0;
    bool valid = false;
};
