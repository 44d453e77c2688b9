#pragma once

#include "undo/UndoNode.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class Shape;

// One extra sheet of a nesting run: the page made for it, what goes onto it.
struct NestPageEntry
{
    NestPageEntry();
    ~NestPageEntry();
    NestPageEntry(NestPageEntry&&) noexcept;
    NestPageEntry& operator=(NestPageEntry&&) noexcept;

    // A copy of the sheet outline, held while it is not on its page.
    std::unique_ptr<Shape> sheet;
    // The outermost shapes nested onto the sheet.
    QList<Shape*> shapes;
    // The page's name; empty keeps the generated one.
    QString name;
    qint32 pageIndex = -1;
    bool hadSheet = false;
};

// The result of a nesting run spread over new pages at the end of the
// project, one for each extra sheet; undo takes the pages away and puts
// their shapes back on the page they came from.
class UndoNestToPages : public UndoNode
{
public:
    explicit UndoNestToPages(std::vector<NestPageEntry> entries);
    ~UndoNestToPages() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    void ForgetShapes(const QSet<const Shape*>& shapes) override;
    qint32 TypeId() const override;

    std::vector<NestPageEntry> entries;
    qint32 currentPage = 0;
    qint32 returnPage = 0;
    QList<Shape*> selection;
    bool applied = false;
};
