/*
 * Keeps the current page's shapes and bounds in a list that Entries hands out by reference and
 * refills in place once Current finds that the project, page, shape list, revision or event count
 * differs. A later call can therefore change a list the caller still holds.
 */
#include "editor/PageShapeCache.h"

#include "core/LaserEventDelivery.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Shape.h"

PageShapeCache& PageShapeCache::Shared()
{
    static PageShapeCache cache;
    return cache;
}

void PageShapeCache::Invalidate()
{
    valid = false;
}

bool PageShapeCache::Current(const Project* p) const
{
    if (!valid || p != project || !p) return false;
    const ProjectPage* current = p->CurrentPage();
    // The stored page and list ends are only compared, never followed, so they may outlive what
    // they pointed to.
    return current == page && current && current->shapes.count == count && current->shapes.head == head
        && current->shapes.tail == tail && p->revision == revision && DocumentEventCount() == events;
}

const std::vector<PageShapeCache::Entry>& PageShapeCache::Entries(const Project* p)
{
    if (Current(p)) return entries;
    ++generation;
    entries.clear();
    project = p;
    page = p ? p->CurrentPage() : nullptr;
    if (page) {
        entries.reserve(size_t(page->shapes.count));
        for (MinNode* n = page->shapes.head; n; n = n->next) {
            auto* s = static_cast<Shape*>(n);
            entries.push_back({ s, s->GetBounds() });
        }
        head = page->shapes.head;
        tail = page->shapes.tail;
        count = page->shapes.count;
    }
    revision = p ? p->revision : 0;
    // Read after the bounds: bringing them up to date may itself report.
    events = DocumentEventCount();
    // Without a page the list stays invalid, so each call makes it again and raises the
    // generation.
    valid = page != nullptr;
    return entries;
}
