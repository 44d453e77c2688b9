#pragma once

#include "project/PageSetup.h"
#include "undo/UndoNode.h"

// One page's own stock setup as the project setup dialog left it, recorded
// after the dialog applied it: the page had or has a setup of its own, or
// follows the project's.
class UndoChangeCncPageOverride : public UndoNode
{
public:
    UndoChangeCncPageOverride(int pageIndex, bool oldHasOwnSetup, const PageSetup& oldPageSetup,
        bool newHasOwnSetup, const PageSetup& newPageSetup);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;

    qint32 pageIndex = 0;
    bool oldHasOwnSetup = false;
    bool newHasOwnSetup = false;
    PageSetup oldPageSetup;
    PageSetup newPageSetup;

private:
    void Apply(bool own, const PageSetup& setup);
};
