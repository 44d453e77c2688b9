#include "project/Project.h"
#include "project/ProjectPage.h"

bool Project::IsPageModified(int index) const
{
    const ProjectPage* page = Page(index);
    return page && page->modified;
}

bool Project::IsEmpty() const
{
    for (int i = int(pages.size()) - 1; i >= 0; --i)
        if (pages.at(i)->shapes.head) return false;
    return notes.isEmpty() && !modified && fileName.isEmpty();
}
