#include "app/QJsonModel.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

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

JsonTreeItem* JsonTreeItem::Load(const QJsonValue& value, JsonTreeItem* parent)
{
    auto* item = new JsonTreeItem(parent);
    item->key = QStringLiteral("root");
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            JsonTreeItem* child = Load(it.value(), item);
            child->key = it.key();
            child->type = it.value().type();
            item->appendChild(child);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            JsonTreeItem* child = Load(array.at(i), item);
            child->key = QString::number(i);
            child->type = array.at(i).type();
            item->appendChild(child);
        }
    } else {
        item->value = value.toVariant().toString();
        item->type = value.type();
    }
    return item;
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

bool QJsonModel::loadJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull()) {
        qDebug() << Q_FUNC_INFO << "cannot load json";
        return false;
    }
    beginResetModel();
    if (document.isArray()) {
        root.reset(JsonTreeItem::Load(document.array()));
        root->type = QJsonValue::Array;
    } else {
        root.reset(JsonTreeItem::Load(document.object()));
        root->type = QJsonValue::Object;
    }
    endResetModel();
    return true;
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
    if (!index.isValid()) return {};
    const JsonTreeItem* item = itemAt(index);
    if (role == Qt::DisplayRole) return index.column() == 0 ? item->key : item->value;
    if (role == Qt::EditRole && index.column() == 1) return item->value;
    return {};
}

bool QJsonModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != 1) return false;
    itemAt(index)->value = value.toString();
    emit dataChanged(index, index, { Qt::EditRole });
    return true;
}

QVariant QJsonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section >= 0 && section < headers.size() ? headers[section] : QString();
}
