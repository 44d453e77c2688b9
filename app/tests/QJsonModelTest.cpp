#include "app/QJsonModel.h"

#include <gtest/gtest.h>

namespace {

JsonTreeItem* Item(const QString& key, QJsonValue::Type type, const QString& value = QString())
{
    auto* item = new JsonTreeItem;
    item->key = key;
    item->type = type;
    item->value = value;
    return item;
}

// { "name": "router", "size": 3, "on": true, "none": null,
//   "list": [ { "deep": 1 } ], "object": {} }
std::unique_ptr<JsonTreeItem> Fixture()
{
    auto root = std::make_unique<JsonTreeItem>();
    root->type = QJsonValue::Object;
    root->appendChild(Item("name", QJsonValue::String, "router"));
    root->appendChild(Item("size", QJsonValue::Double, "3"));
    root->appendChild(Item("on", QJsonValue::Bool, "true"));
    root->appendChild(Item("none", QJsonValue::Null));
    JsonTreeItem* list = Item("list", QJsonValue::Array);
    JsonTreeItem* element = Item("0", QJsonValue::Object);
    element->appendChild(Item("deep", QJsonValue::Double, "1"));
    list->appendChild(element);
    root->appendChild(list);
    root->appendChild(Item("object", QJsonValue::Object));
    return root;
}

} // namespace

TEST(QJsonModel, StartsEmptyWithTheKeyAndValueHeaders)
{
    QJsonModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_TRUE(model.rootItem()->key.isEmpty());
    EXPECT_EQ(model.rootItem()->parent, nullptr);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "key");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "value");
    EXPECT_NE(qobject_cast<QJsonModel*>(static_cast<QObject*>(&model)), nullptr);
    EXPECT_TRUE(model.inherits("QJsonModel"));
    EXPECT_TRUE(model.inherits("QAbstractItemModel"));
}

TEST(QJsonModel, OnlyScalarValuesAreEditable)
{
    QJsonModel model;
    model.setRootItem(Fixture());
    ASSERT_EQ(model.rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        const bool scalar = row < 4;
        EXPECT_EQ(bool(model.flags(model.index(row, 1)) & Qt::ItemIsEditable), scalar) << row;
        EXPECT_FALSE(model.flags(model.index(row, 0)) & Qt::ItemIsEditable) << row;
        EXPECT_TRUE(model.flags(model.index(row, 0)) & Qt::ItemIsSelectable) << row;
    }
}

TEST(QJsonModel, ParentsOfTopLevelAndNestedItems)
{
    QJsonModel model;
    model.setRootItem(Fixture());
    EXPECT_FALSE(model.parent(QModelIndex()).isValid());
    const QModelIndex list = model.index(4, 0);
    EXPECT_FALSE(model.parent(list).isValid());
    const QModelIndex element = model.index(0, 0, list);
    const QModelIndex deep = model.index(0, 1, element);
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(model.data(deep).toString(), "1");
    const QModelIndex up = model.parent(deep);
    EXPECT_EQ(up.row(), 0);
    EXPECT_EQ(up.column(), 0);
    EXPECT_EQ(up.internalPointer(), element.internalPointer());
    const QModelIndex upUp = model.parent(up);
    EXPECT_EQ(upUp.row(), 4);
    EXPECT_EQ(upUp, list);
}
