#pragma once

#include "cnc/oplibrary/OperationsLibraryEntry.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QMap>
#include <QString>

class OperationsLibraryFile;

// The tree of every open operations library: one top-level row per library
// (in the order they were added), their folders and stored operations below,
// nine columns of operation data. Entries are dragged inside and between
// libraries in the format "Quenmark/operationslibrary-entries.json", which
// names them by their row paths and by the dragging model's domain, so data
// of another model never resolves. Inside one library a drop re-parents the
// entries; onto another library it copies them. Every drop saves the target
// library. GUI thread only.
class OperationsLibraryModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Type,
        Tool,
        Feed,
        Speed,
        StartDepth,
        FinalDepth,
        StepDown,
        StepOver,
        ColumnCount
    };

    explicit OperationsLibraryModel(QObject* parent = nullptr);
    ~OperationsLibraryModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The operation types' keys, display names and the file label.
    void buildTypeTables();

    OperationsLibraryEntry* entryOf(const QModelIndex& index) const;
    QModelIndex indexOfEntry(const OperationsLibraryEntry* entry, int column = 0) const;
    // The library row of the file, column 0; invalid when it is not listed.
    QModelIndex indexOfLibrary(const OperationsLibraryFile* library) const;
    // The rows of the libraries, in the order added.
    const QList<OperationsLibraryEntry*>& libraryEntries() const { return root.children; }

    // Lists the library as the last row.
    void appendLibrary(OperationsLibraryFile* library);
    // Attaches child at the end of parent's children, announcing the row.
    void appendEntry(OperationsLibraryEntry* parent, OperationsLibraryEntry* child);
    // Detaches the entry (with its subtree) from its parent, announcing the
    // removal; nothing is deleted. A detached entry has no parent.
    void removeEntry(OperationsLibraryEntry* entry);
    // Detaches every library row.
    void removeAllLibraries();
    // Tells the views that the entry's cell (or, with column -1, its row) changed.
    void entryChanged(OperationsLibraryEntry* entry, int column = -1);

    // Writes the library and tells the views its size changed; a failure
    // leaves it modified and is reported by saveFailed.
    bool saveLibrary(OperationsLibraryFile* library);

    // This model's drag-and-drop identity, new for every model.
    const QString domain;
    QMap<QString, int> typeNumberByKey;
    QMap<int, QString> typeNameByNumber;
    QString fileLabel;
    // Filled by the dock, by icon key ("default", "file", "folder", "tool",
    // "operation:<type>", "tool:<kind>").
    QMap<QString, QIcon> icons;

signals:
    void rowChecked(QModelIndex index, bool state);
    void saveFailed(OperationsLibraryFile* library, QString error);

private:
    QString typeText(const QJsonObject& json) const;
    QIcon iconFor(const QString& key, const QString& fallback) const;
    QList<OperationsLibraryEntry*> resolveDragged(const QMimeData* data) const;

    OperationsLibraryEntry root;
};
