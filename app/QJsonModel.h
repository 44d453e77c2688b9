#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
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

    // A tree of the value: object members in key order, array elements keyed
    // by their position. The caller sets the type of the returned item; the
    // children get theirs here.
    static JsonTreeItem* Load(const QJsonValue& value, JsonTreeItem* parent = nullptr);

    // The member name, or the element position inside an array.
    QString key;
    // The value as text; empty for arrays and objects.
    QString value;
    QJsonValue::Type type = QJsonValue::Null;
    QList<JsonTreeItem*> children;
    JsonTreeItem* parent = nullptr;
};

// Two-column item model ("key", "value") over a JSON tree. Values of scalar
// items are editable.
class QJsonModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QJsonModel(QObject* parent = nullptr);
    ~QJsonModel() override;

    // Replaces the tree; the model owns the new root.
    void setRootItem(std::unique_ptr<JsonTreeItem> root);
    JsonTreeItem* rootItem() const { return root.get(); }
    // Replaces the tree with the document's; text that is not JSON keeps the
    // old tree and answers false.
    bool loadJson(const QByteArray& json);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    JsonTreeItem* itemAt(const QModelIndex& index) const;

    std::unique_ptr<JsonTreeItem> root;
    QStringList headers;
};
