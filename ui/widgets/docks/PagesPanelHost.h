#pragma once

class Project;

// What the pages panel needs of the main window, which implements it: the
// open project and the window's own page commands, so that the panel and
// the page tabs change pages the same way (thumbnails kept fresh, one undo
// step each).
class PagesPanelHost
{
public:
    virtual ~PagesPanelHost() = default;

    // Null while no project is open.
    virtual Project* pagesProject() const = 0;
    virtual void changeToPage(int index) = 0;
    virtual void appendPage() = 0;
    virtual void insertPageAfterCurrent() = 0;
    virtual void duplicatePage(int index) = 0;
    // Unasked: the panel has asked already.
    virtual void removePage(int index) = 0;
    virtual void movePage(int from, int to) = 0;
    virtual void renamePage(int index) = 0;
    // The project set-up on the current page's workpiece.
    virtual void editPageSetup() = 0;
};
