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

TEST(QJsonModel, LoadsDocumentsWithTheirRootType)
{
    QJsonModel model;
    ASSERT_TRUE(model.loadJson("[]"));
    EXPECT_EQ(model.rootItem()->type, QJsonValue::Array);
    EXPECT_EQ(int(model.rootItem()->type), 4);
    EXPECT_EQ(model.rowCount(QModelIndex()), 0);

    ASSERT_TRUE(model.loadJson(R"({"b": {"x": 1}, "a": [true, null, 2.5, "text"]})"));
    EXPECT_EQ(int(model.rootItem()->type), 5);
    ASSERT_EQ(model.rowCount(), 2);
    // Members in key order.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "a");
    const QModelIndex object = model.index(1, 0);
    EXPECT_EQ(model.data(object).toString(), "b");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.rowCount(object), 1);

    const QModelIndex array = model.index(0, 0);
    const struct
    {
        const char* key;
        const char* value;
        QJsonValue::Type type;
    } elements[] = {
        { "0", "true", QJsonValue::Bool },
        { "1", "", QJsonValue::Null },
        { "2", "2.5", QJsonValue::Double },
        { "3", "text", QJsonValue::String },
    };
    ASSERT_EQ(model.rowCount(array), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model.data(model.index(row, 0, array)).toString(), elements[row].key);
        EXPECT_EQ(model.data(model.index(row, 1, array)).toString(), elements[row].value);
        auto* item = static_cast<JsonTreeItem*>(model.index(row, 0, array).internalPointer());
        EXPECT_EQ(item->type, elements[row].type) << row;
    }
}

TEST(QJsonModel, InvalidJsonKeepsTheTreeWithoutAReset)
{
    QJsonModel model;
    ASSERT_TRUE(model.loadJson(R"({"kept": 1})"));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    EXPECT_FALSE(model.loadJson("{not json"));
    EXPECT_FALSE(model.loadJson(""));
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "kept");
}

TEST(QJsonModel, HeadersAndRoles)
{
    QJsonModel model;
    model.loadJson(R"({"k": "v"})");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "key");
    const QVariant beyond = model.headerData(2, Qt::Horizontal);
    EXPECT_TRUE(beyond.isValid());
    EXPECT_EQ(beyond.toString(), QString());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), "v");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
}

TEST(QJsonModel, OnlyEditingAValueChangesIt)
{
    QJsonModel model;
    model.loadJson(R"({"k": "v"})");
    QList<QList<int>> changes;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) { changes << roles; });
    EXPECT_FALSE(model.setData(model.index(0, 1), "display", Qt::DisplayRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), "key", Qt::EditRole));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "v");
    EXPECT_TRUE(model.setData(model.index(0, 1), 42, Qt::EditRole));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "42");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QList<int> { Qt::EditRole });
}
