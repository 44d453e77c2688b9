#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class OperationsLibraryFile;

// One node of an operations library tree: the model's invisible root, the
// root of one library file, a folder or a stored operation. A folder or an
// operation owns its children; a library's root entry belongs to its file and
// the model's root only lists the library roots.
class OperationsLibraryEntry
{
public:
    enum Kind : int
    {
        Root = 0,
        Library = 1,
        Folder = 2,
        Operation = 3
    };

    OperationsLibraryEntry() = default;
    OperationsLibraryEntry(Kind kind, OperationsLibraryFile* file);
    ~OperationsLibraryEntry();
    OperationsLibraryEntry(const OperationsLibraryEntry&) = delete;
    OperationsLibraryEntry& operator=(const OperationsLibraryEntry&) = delete;

    Kind kind = Root;
    // Library entries: "name", "desc", "icon", "size", "exists"; folders and
    // operations: "icon" ("folder", or "operation:" and the operation's type).
    QMap<QString, QVariant> properties;
    // A folder's or operation's object as read or last written.
    QJsonObject json;
    bool checkable = false;
    bool checkState = false;
    bool enabled = true;
    OperationsLibraryFile* file = nullptr;
    OperationsLibraryEntry* parent = nullptr;
    QList<OperationsLibraryEntry*> children;

    // Deletes every child with its whole subtree and empties the list.
    void deleteChildren();
    bool isAncestorOf(const OperationsLibraryEntry* other) const;

    // Attaches child at the end of parent's children; no model is told.
    static void AppendChild(OperationsLibraryEntry* parent, OperationsLibraryEntry* child);
    // Position among the parent's children: 0 without a parent, -1 when the
    // parent does not list it.
    static int row(const OperationsLibraryEntry* entry);
};
