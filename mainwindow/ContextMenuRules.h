#pragma once

#include <QList>

class Shape;

// One entry of the design view's context menu: an action by its object
// name, a separator, or the "Move to Page" submenu. enabled -1 leaves the
// action's state as the selection rules set it; 0 and 1 set it.
struct ContextMenuEntry
{
    enum Kind
    {
        Action,
        Separator,
        MoveToPage
    };
    Kind kind = Action;
    const char* action = nullptr;
    int enabled = -1;
};

// The entries for the selection, in menu order. canCropImage is the
// selection's crop test (one bitmap without crop and a shape that can crop
// it); the "Move to Page" submenu needs more than one page.
QList<ContextMenuEntry> ContextMenuEntries(const QList<Shape*>& selection, int pageCount, bool canCropImage);
