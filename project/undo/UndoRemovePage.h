#pragma once

#include "undo/UndoNode.h"

#include <QList>

#include <memory>

class ProjectPage;
class Shape;

// A page taken out with its shapes, held by the step while the removal is in
// effect. The last page is never removed.
class UndoRemovePage : public UndoNode
{
public:
    explicit UndoRemovePage(int index);
    ~UndoRemovePage() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;

    qint32 pageIndex = -1;
    qint32 previousPage = 0;
    std::unique_ptr<ProjectPage> page;
    QList<Shape*> selection;
};
