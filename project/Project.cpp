#include "project/Project.h"

#include "core/AppContext.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Shape.h"

Project::Project()
{
    AddPage();
}

Project::~Project()
{
    if (theApp.project == this) theApp.project = nullptr;
    qDeleteAll(pages);
}

void Project::MakeCurrent()
{
    theApp.project = this;
    UndoShapeHost::SetCurrent(this);
}

ProjectPage* Project::AddPage()
{
    auto* page = new ProjectPage;
    pages.append(page);
    return page;
}

ProjectPage* Project::Page(int index) const
{
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

int Project::PageOf(const Shape* shape) const
{
    if (!shape) return -1;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i)->shapes.Contains(shape)) return i;
    }
    return -1;
}

void Project::MarkModified(ProjectPage* page)
{
    if (page) page->modified = true;
    modified = true;
}

void Project::AddShape(Shape* shape, bool)
{
    ProjectPage* page = CurrentPage();
    if (!shape || !page) return;
    page->shapes.InsertAfter(page->shapes.tail, shape);
    MarkModified(page);
}

void Project::RemoveShape(Shape* shape, bool)
{
    ProjectPage* page = Page(PageOf(shape));
    if (!page) return;
    page->shapes.Remove(shape);
    MarkModified(page);
}

void Project::InsertShapeAfter(Shape* shape, bool, Shape* anchor)
{
    if (!shape) return;
    ProjectPage* page = anchor ? Page(PageOf(anchor)) : CurrentPage();
    if (!page) return;
    page->shapes.InsertAfter(anchor, shape);
    MarkModified(page);
}

void Project::InsertShapeOnPage(Shape* shape, bool, int index, bool front, Shape* anchor)
{
    ProjectPage* page = Page(index);
    if (!shape || !page) return;
    if (anchor && !page->shapes.Contains(anchor)) return;
    page->shapes.InsertAfter(anchor ? anchor : (front ? nullptr : page->shapes.tail), shape);
    MarkModified(page);
}

void Project::RemoveShapeFromPage(Shape* shape, bool, int index)
{
    ProjectPage* page = Page(index);
    if (!shape || !page || !page->shapes.Contains(shape)) return;
    page->shapes.Remove(shape);
    MarkModified(page);
}

namespace {
bool treeHolds(const MinList& list, const Shape* shape)
{
    for (MinNode* n = list.head; n; n = n->next) {
        auto* s = static_cast<Shape*>(n);
        if (s == shape) return true;
        if (s->GetType() == ShapeType::Group && static_cast<GroupShape*>(s)->ContainsDescendant(shape)) return true;
    }
    return false;
}
} // namespace

bool Project::HasShape(const Shape* shape) const
{
    if (!shape) return false;
    for (const ProjectPage* page : pages) {
        if (treeHolds(page->shapes, shape)) return true;
    }
    return false;
}

Shape* Project::FirstShapeOfCurrentPage() const
{
    ProjectPage* page = CurrentPage();
    return page ? static_cast<Shape*>(page->shapes.head) : nullptr;
}

Shape* Project::LastShapeOfCurrentPage() const
{
    ProjectPage* page = CurrentPage();
    return page ? static_cast<Shape*>(page->shapes.tail) : nullptr;
}

void Project::LinkShapes(Shape* shape, Shape* partner)
{
    if (!shape || !partner) return;
    linkedShapes.insert(shape, partner);
    linkedShapes.insert(partner, shape);
}

void Project::UnlinkShape(Shape* shape)
{
    Shape* partner = linkedShapes.take(shape);
    if (partner && linkedShapes.value(partner) == shape) linkedShapes.remove(partner);
}

Shape* Project::LinkedShape(const Shape* shape) const
{
    return linkedShapes.value(shape);
}
