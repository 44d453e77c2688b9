#pragma once

#include "undo/UndoNode.h"

#include <QList>

#include <memory>
#include <vector>

class ProjectPage;
class Shape;

// The pages of another file added after the project's pages; an empty
// current page is replaced by them. The step holds the imported pages before
// it is applied and while it is undone, and the replaced page meanwhile.
class UndoImportPages : public UndoNode
{
public:
    // Takes the pages.
    explicit UndoImportPages(const QList<ProjectPage*>& imported);
    ~UndoImportPages() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;
    qint32 TypeId() const override;

    std::vector<std::unique_ptr<ProjectPage>> pages;
    qint32 pageCount = 0;
    qint32 firstIndex = -1;
    bool replaceCurrent = false;
    qint32 replacedIndex = 0;
    std::unique_ptr<ProjectPage> replacedPage;
    qint32 previousPage = 0;
    QList<Shape*> selection;
    bool holdsPages = true;
};
