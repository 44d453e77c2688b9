/*
 * Checks which changes of a cut check box reach the static hook CutCheckBox::outputToggled. The
 * fixture puts a recorder in that hook and stores an address under Qt::UserRole of a tree item; a
 * test then toggles a box and reads the recorded calls. The hook is shared by the whole process
 * and the recorder captures the fixture, so TearDown clears it before the fixture goes away.
 */
#include "app/widgets/CutCheckBox.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

class CutCheckBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item = new QTreeWidgetItem(&tree);
        // Any address serves: the box only hands it on.
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(reinterpret_cast<quintptr>(&marker)));
        CutCheckBox::outputToggled = [this](CutSetting* operation, bool output) {
            calls.append({ operation, output });
        };
    }
    void TearDown() override { CutCheckBox::outputToggled = nullptr; }

    // The same address as the item carries. No CutSetting lies behind it, so it may be compared
    // but not dereferenced.
    CutSetting* fakeOperation() { return reinterpret_cast<CutSetting*>(&marker); }

    struct Call
    {
        CutSetting* operation;
        bool output;
    };
    int marker = 0;
    QTreeWidget tree;
    QTreeWidgetItem* item = nullptr;
    QList<Call> calls;
};

TEST_F(CutCheckBoxTest, AUserToggleOfTheOutputColumnIsHandedOnOnce)
{
    CutCheckBox box(item, CutCheckBox::OutputColumn);
    box.setChecked(true);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].operation, fakeOperation());
    EXPECT_TRUE(calls[0].output);
    box.setChecked(false);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_FALSE(calls[1].output);
}

TEST_F(CutCheckBoxTest, NothingIsHandedOnWhileUpdatingInOtherColumnsOrWithoutAnOperation)
{
    CutCheckBox showing(item, CutCheckBox::OutputColumn);
    // Set before the toggle: the item and column are valid here, so the flag alone keeps the hook
    // silent.
    showing.updating = true;
    showing.setChecked(true);

    CutCheckBox otherColumn(item, 2);
    otherColumn.setChecked(true);

    // A new item holds nothing under Qt::UserRole, so the box finds no operation to hand on.
    auto* empty = new QTreeWidgetItem(&tree);
    CutCheckBox noOperation(empty, CutCheckBox::OutputColumn);
    noOperation.setChecked(true);

    CutCheckBox noItem(nullptr, CutCheckBox::OutputColumn);
    noItem.setChecked(true);

    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CutCheckBoxTest, APartialStateCountsAsOff)
{
    CutCheckBox box(item, CutCheckBox::OutputColumn);
    box.setTristate(true);
    // QCheckBox itself counts a partial state as checked: isChecked() is true here. The expected
    // false therefore has to come from the check state.
    box.setCheckState(Qt::PartiallyChecked);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls[0].output);
}

} // namespace
