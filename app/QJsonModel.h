#pragma once

#include <QAbstractItemModel>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One node of a JSON tree: an object member or an array element.
class JsonTreeItem
{
public:
    explicit JsonTreeItem(JsonTreeItem* parent = nullptr);
    ~JsonTreeItem();
    JsonTreeItem(const JsonTreeItem&) = delete;
    JsonTreeItem& operator=(const JsonTreeItem&) = delete;

    // Takes ownership; the child's parent becomes this item.
    void appendChild(JsonTreeItem* child);
    JsonTreeItem* child(int row) const { return row >= 0 && row < children.size() ? children[row] : nullptr; }
    int childCount() const { return int(children.size()); }
    // Position among the parent's children: 0 without a parent, -1 when the
    // parent does not hold it.
    int row() const;

    // The member name, or the element position inside an array.
    QString key;
    // The value as text; empty for arrays and objects.
    QString value;
    QJsonValue::Type type = QJsonValue::Null;
    QList<JsonTreeItem*> children;
    JsonTreeItem* parent = nullptr;
};

// Two-column item model ("key", "value") over a JSON tree. Values of scalar
// items are editable; filling the tree from a document is the job of the
// code that shows it (setRootItem).
class QJsonModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QJsonModel(QObject* parent = nullptr);
    ~QJsonModel() override;

    // Replaces the tree; the model owns the new root.
    void setRootItem(std::unique_ptr<JsonTreeItem> root);
    JsonTreeItem* rootItem() const { return root.get(); }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    JsonTreeItem* itemAt(const QModelIndex& index) const;

    std::unique_ptr<JsonTreeItem> root;
    QStringList headers;
};
