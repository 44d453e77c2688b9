#include "app/QJsonModel.h"

JsonTreeItem::JsonTreeItem(JsonTreeItem* parent)
    : parent(parent)
{
}

JsonTreeItem::~JsonTreeItem()
{
    qDeleteAll(children);
}

void JsonTreeItem::appendChild(JsonTreeItem* child)
{
    child->parent = this;
    children.append(child);
}

int JsonTreeItem::row() const
{
    if (!parent) return 0;
    return int(parent->children.indexOf(const_cast<JsonTreeItem*>(this)));
}

QJsonModel::QJsonModel(QObject* parent)
    : QAbstractItemModel(parent)
    , root(std::make_unique<JsonTreeItem>())
    , headers { QStringLiteral("key"), QStringLiteral("value") }
{
}

QJsonModel::~QJsonModel() = default;

void QJsonModel::setRootItem(std::unique_ptr<JsonTreeItem> item)
{
    beginResetModel();
    root = item ? std::move(item) : std::make_unique<JsonTreeItem>();
    root->parent = nullptr;
    endResetModel();
}

JsonTreeItem* QJsonModel::itemAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<JsonTreeItem*>(index.internalPointer()) : root.get();
}

Qt::ItemFlags QJsonModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (!index.isValid() || index.column() != 1) return f;
    const QJsonValue::Type t = itemAt(index)->type;
    if (t != QJsonValue::Array && t != QJsonValue::Object) f |= Qt::ItemIsEditable;
    return f;
}

QModelIndex QJsonModel::parent(const QModelIndex& index) const
{
    if (!index.isValid()) return {};
    const JsonTreeItem* item = itemAt(index);
    JsonTreeItem* p = item->parent;
    if (!p || p == root.get()) return {};
    return createIndex(p->row(), 0, p);
}

QModelIndex QJsonModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= 2) return {};
    JsonTreeItem* child = itemAt(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

int QJsonModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    return itemAt(parent)->childCount();
}

int QJsonModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant QJsonModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const JsonTreeItem* item = itemAt(index);
    return index.column() == 0 ? item->key : item->value;
}

QVariant QJsonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= headers.size())
        return {};
    return headers[section];
}
