#pragma once

#include "undo/UndoNode.h"

#include <QList>

#include <memory>

class ProjectPage;
class Shape;

// A copy of a page and its shapes placed after it and made current.
class UndoDuplicatePage : public UndoNode
{
public:
    explicit UndoDuplicatePage(int index);
    ~UndoDuplicatePage() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    qint32 sourceIndex = 0;
    qint32 pageIndex = -1;
    qint32 previousPage = 0;
    std::unique_ptr<ProjectPage> page;
    QList<Shape*> selection;
};
