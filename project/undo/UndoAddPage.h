#pragma once

#include "undo/UndoNode.h"

#include <QList>

#include <memory>

class ProjectPage;
class Shape;

// A new empty page, inserted at an index or appended, made current. Undone,
// the step holds the page (and whatever shapes it got meanwhile).
class UndoAddPage : public UndoNode
{
public:
    // A negative index appends.
    explicit UndoAddPage(int index = -1);
    ~UndoAddPage() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    qint32 pageIndex = -1;
    qint32 previousPage = 0;
    qint32 requestedIndex = -1;
    std::unique_ptr<ProjectPage> page;
    QList<Shape*> selection;
};
