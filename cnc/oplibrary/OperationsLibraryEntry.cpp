/*
 * Links the nodes of a library tree through plain parent and child pointers; deleting a node takes
 * its whole subtree along but does not take it out of its own parent's list.
 */
#include "cnc/oplibrary/OperationsLibraryEntry.h"

#include <utility>

OperationsLibraryEntry::OperationsLibraryEntry(Kind kind, OperationsLibraryFile* file)
    : kind(kind)
    , file(file)
{
}

OperationsLibraryEntry::~OperationsLibraryEntry()
{
    deleteChildren();
}

void OperationsLibraryEntry::deleteChildren()
{
    // The list is emptied before the entries die, so children never names a deleted entry.
    const QList<OperationsLibraryEntry*> gone = std::exchange(children, {});
    qDeleteAll(gone);
}

bool OperationsLibraryEntry::isAncestorOf(const OperationsLibraryEntry* other) const
{
    for (const OperationsLibraryEntry* e = other ? other->parent : nullptr; e; e = e->parent)
        if (e == this) return true;
    return false;
}

void OperationsLibraryEntry::AppendChild(OperationsLibraryEntry* parent, OperationsLibraryEntry* child)
{
    parent->children.append(child);
    child->parent = parent;
}

int OperationsLibraryEntry::row(const OperationsLibraryEntry* entry)
{
    if (!entry->parent) return 0;
    return int(entry->parent->children.indexOf(entry));
}
