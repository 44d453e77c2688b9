#pragma once

#include "undo/UndoShapeHost.h"

#include <QHash>
#include <QList>

class ProjectPage;
class Shape;

// The open project. Its pages hold the shapes; it publishes itself to the
// undo steps while it is the application's project.
class Project : public UndoShapeHost
{
public:
    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Makes this the application's project (and the undo steps' host).
    void MakeCurrent();

    ProjectPage* AddPage();
    int PageCount() const { return int(pages.size()); }
    ProjectPage* Page(int index) const;
    ProjectPage* CurrentPage() const { return Page(currentPage); }
    // The page whose list holds the shape at top level, or -1.
    int PageOf(const Shape* shape) const;

    void AddShape(Shape* shape, bool countReferences) override;
    void RemoveShape(Shape* shape, bool releaseReferences) override;
    void InsertShapeAfter(Shape* shape, bool countReferences, Shape* anchor) override;
    void InsertShapeOnPage(Shape* shape, bool countReferences, int page, bool front, Shape* anchor) override;
    void RemoveShapeFromPage(Shape* shape, bool releaseReferences, int page) override;
    bool HasShape(const Shape* shape) const override;
    Shape* FirstShapeOfCurrentPage() const override;
    Shape* LastShapeOfCurrentPage() const override;
    int CurrentPageIndex() const override { return currentPage; }
    void LinkShapes(Shape* shape, Shape* partner) override;
    void UnlinkShape(Shape* shape) override;
    Shape* LinkedShape(const Shape* shape) const;

    QList<ProjectPage*> pages;
    int currentPage = 0;
    bool modified = false;

private:
    void MarkModified(ProjectPage* page);
    QHash<const Shape*, Shape*> linkedShapes;
};
