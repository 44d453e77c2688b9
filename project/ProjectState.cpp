#include "project/PathGeometryXml.h"
#include "project/Project.h"
#include "project/ProjectPage.h"

void Project::AssignGeometryIds(SharedPrimTable& table)
{
    PrepareForWrite(table);
}

void Project::AssignGeometryIds(SharedVertTable& table)
{
    PrepareForWrite(table);
}

bool Project::IsSharedGeometry(const SharedPrimTable& table, const QByteArray& key)
{
    return IsSharedInTable(table, key);
}

bool Project::IsSharedGeometry(const SharedVertTable& table, const QByteArray& key)
{
    return IsSharedInTable(table, key);
}

bool Project::IsEmpty() const
{
    for (qsizetype i = pages.size() - 1; i >= 0; --i)
        if (pages.at(i)->shapes.head) return false;
    return notes.isEmpty() && !modified && fileName.isEmpty();
}

bool Project::IsPageModified(int index) const
{
    const ProjectPage* page = Page(index);
    return page && page->modified;
}
