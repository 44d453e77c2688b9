// The bundle item tree as a view sees it, and the flat entry list of an
// archive.
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"
#include "net/bundles/ZipReaderListModel.h"
#include "net/bundles/ZipWriter.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ZipAction* Node(const QVariantMap& properties)
{
    return new ZipAction(properties);
}

TEST(ZipActionModel, DuplicateIdsAndGroups)
{
    ZipActionModel model;
    const QModelIndex first = model.AddToGroup(Node({ { "id", "file:/a" }, { "name", "first" } }), "Tools");
    ASSERT_TRUE(first.isValid());
    EXPECT_FALSE(model.AddToGroup(Node({ { "id", "file:/a" }, { "name", "second" } }), "Other").isValid());
    // Without an "id" nothing is refused.
    EXPECT_TRUE(model.AddToGroup(Node({ { "name", "third" } }), "Tools").isValid());
    EXPECT_TRUE(model.AddToGroup(Node({ { "name", "fourth" } }), "Tools").isValid());
    EXPECT_TRUE(model.AddToGroup(Node({ { "name", "fifth" } }), "Devices").isValid());

    // Groups in order of first use (the refused node's group was made first).
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Tools");
    EXPECT_EQ(model.index(2, 0).data().toString(), "Devices");
    const QModelIndex tools = model.index(0, 0);
    ASSERT_EQ(model.rowCount(tools), 3);
    EXPECT_EQ(model.index(0, 0, tools).data().toString(), "first");
    EXPECT_EQ(model.index(2, 0, tools).data().toString(), "fourth");
    EXPECT_EQ(model.parent(model.index(1, 0, tools)), tools);
    EXPECT_FALSE(model.parent(tools).isValid());
    EXPECT_EQ(model.sibling(2, 3, model.index(0, 0, tools)), model.index(2, 3, tools));
    EXPECT_FALSE(model.index(3, 0, tools).isValid());
    EXPECT_FALSE(model.index(0, 4, tools).isValid());
    EXPECT_TRUE(model.hasChildren(tools));
    EXPECT_FALSE(model.hasChildren(model.index(0, 1)));
    // Group rows have no image, whatever the icon table holds.
    model.LoadIcons(16);
    EXPECT_FALSE(tools.data(Qt::DecorationRole).isValid());

    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ZipActionModel, RowsFollowTheirProperties)
{
    ZipActionModel model;
    const QModelIndex group = model.AddToGroup(Node({ { "name", "placeholder" } }), "Items");
    const auto add = [&](const QVariantMap& p) { return model.AddAction(Node(p), group); };
    QImage pixmap(8, 8, QImage::Format_ARGB32);
    pixmap.fill(Qt::red);

    const QModelIndex done
        = add({ { "name", "done" }, { "status", "done" }, { "checkable", true }, { "checked", true } });
    const QModelIndex error = add({ { "name", "bad" }, { "status", "error" }, { "note", "hidden" } });
    const QModelIndex sized
        = add({ { "name", "dev" }, { "size", 2048 }, { "link-name", "Shop" }, { "icon-pixmap", pixmap } });
    const QModelIndex note
        = add({ { "name", "plain" }, { "note", "a note" }, { "desc", "tip" }, { "icon", "nowhere" } });
    const QModelIndex link = model.AddLink(sized, "Shop", "/x/Shop.tools", "filetype:tool-library", false);

    EXPECT_EQ(done.siblingAtColumn(3).data().toString(), "already done");
    EXPECT_EQ(done.flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    EXPECT_EQ(done.data(Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(error.siblingAtColumn(3).data().toString(), "error");
    EXPECT_EQ(error.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(error.data(Qt::CheckStateRole).isValid());

    EXPECT_EQ(sized.siblingAtColumn(1).data().toString(),
        QLocale().formattedDataSize(2048, 2, QLocale::DataSizeTraditionalFormat));
    EXPECT_EQ(sized.siblingAtColumn(3).data().toString(), "Shop");
    EXPECT_EQ(sized.data(Qt::DecorationRole).value<QImage>(), pixmap);
    EXPECT_EQ(
        sized.siblingAtColumn(1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    EXPECT_EQ(note.siblingAtColumn(3).data().toString(), "a note");
    EXPECT_EQ(note.data(Qt::ToolTipRole).toString(), "tip");
    // A key missing from the table shows nothing, not the default picture.
    EXPECT_FALSE(note.data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(note.siblingAtColumn(1).data().isValid());

    EXPECT_EQ(link.siblingAtColumn(1).data().toString(), "link");
    EXPECT_EQ(link.siblingAtColumn(3).data().toString(), "Shop");
    EXPECT_EQ(link.flags(), Qt::ItemIsSelectable);
    // Column 3 of any row is a link cell.
    EXPECT_EQ(note.siblingAtColumn(3).flags(), Qt::ItemIsSelectable);

    // The linked item gets checked: the caller sets the link and repaints.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ZipAction* linkNode = ZipActionModel::ActionAt(link);
    linkNode->set("link-checked", true);
    model.NotifyChanged(linkNode);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), link.siblingAtColumn(0));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), link.siblingAtColumn(3));
    EXPECT_EQ(link.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST(ZipActionModel, CheckingStoresAndSignalsOnly)
{
    ZipActionModel model;
    const QModelIndex item
        = model.AddToGroup(Node({ { "name", "a" }, { "checkable", true }, { "checked", true } }), "G");
    QSignalSpy checked(&model, &ZipActionModel::rowChecked);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(item, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ZipActionModel::ActionAt(item)->value("checked"), QVariant(false));
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked.at(0).at(1).toBool(), false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(item.data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // Only the check of column 0.
    EXPECT_FALSE(model.setData(item, "x", Qt::EditRole));
    EXPECT_FALSE(model.setData(item.siblingAtColumn(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checked.count(), 1);
}

TEST(ZipActionModel, HeaderTexts)
{
    ZipActionModel model;
    const QStringList expected { "Name", "Size", "", "Notes" };
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
}

TEST(ZipReaderListModel, EntriesAndChecks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.zip");
    {
        ZipWriter writer(path);
        writer.AddData("docs/", QByteArray());
        writer.AddData("docs/a.txt", "alpha");
        writer.AddData("b.txt", "beta!");
        ASSERT_TRUE(writer.close());
    }
    ZipReader reader(path);
    ZipReaderListModel model(&reader);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), "Folder");
    EXPECT_EQ(model.index(1, 2).data().toString(), "File");
    EXPECT_EQ(model.index(1, 0).data().toString(), "docs/a.txt");
    EXPECT_EQ(model.index(2, 1).data().toULongLong(), 5u);
    EXPECT_GT(model.index(2, 3).data().toDateTime().toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Modified");

    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(model.index(2, 0).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
}

} // namespace
