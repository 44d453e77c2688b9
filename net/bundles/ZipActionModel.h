#pragma once

#include "net/bundles/ZipAction.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QMap>

// The item tree of the bundle dialogs: four columns (name, size, an empty
// one, notes), check boxes in column 0 for checkable nodes. The model owns
// every node given to it. A check toggled by the user only stores "checked"
// and emits rowChecked; the dialogs update linked rows and NotifyChanged.
class ZipActionModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit ZipActionModel(QObject* parent = nullptr);
    ~ZipActionModel() override;

    ZipAction& Root() { return root; }
    const ZipAction& Root() const { return root; }
    // The node of an index; null for an invalid one.
    static ZipAction* ActionAt(const QModelIndex& index);
    QModelIndex IndexOf(const ZipAction* node, int column = 0) const;

    // Takes the node. One with an "id" that some node already has is
    // destroyed and an invalid index returned.
    QModelIndex AddAction(ZipAction* node, const QModelIndex& parent = {});
    // Under the group node of that title, made at the end of the top level
    // on first use.
    QModelIndex AddToGroup(ZipAction* node, const QString& group);
    QModelIndex AddLink(const QModelIndex& parent, const QString& linkName, const QString& linkPath,
        const QString& linkIcon, bool linkedChecked);
    void Clear(const QModelIndex& parent = {});
    // Repaints the node's row after its properties were changed directly.
    void NotifyChanged(ZipAction* node);
    // The images of the file kinds, the program and each protocol, size x
    // size pixels. Group rows have none.
    void LoadIcons(int size);
    const QMap<QString, QVariant>& Icons() const { return icons; }

    // The path an imported item writes to: folder (ending with a separator)
    // + name when neither another item of this model nor a file (or link)
    // holds it, else "base_n.rest" (base up to the first dot) with the
    // smallest n free of both. The path handed out stays taken for as long
    // as the model lives.
    QString uniquePath(const QString& folder, const QString& fileName);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void rowChecked(const QModelIndex& index, bool checked);

private:
    ZipAction* NodeOf(const QModelIndex& index) const;

    ZipAction root;
    QMap<QString, QVariant> icons;
    // Handed-out or found-on-disk paths count 1 or more; a requested path
    // holds the next number to try.
    QHash<QString, int> reservedPaths;
};
