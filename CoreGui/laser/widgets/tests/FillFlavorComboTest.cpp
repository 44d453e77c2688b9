/*
 * Checks that filling a combo box with flavours selects the given id, including ids outside the
 * list and boxes with earlier items.
 */
#include "CoreGui/laser/widgets/FillFlavorCombo.h"

#include <QComboBox>

#include <gtest/gtest.h>

TEST(FillFlavorCombo, SelectsKnownFlavour)
{
    QComboBox box;
    int signals_ = 0;
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++signals_; });
    FillFlavorCombo(&box, 9);
    EXPECT_EQ(box.count(), 20);
    EXPECT_EQ(box.currentIndex(), 6);
    EXPECT_EQ(box.currentText(), "Marlin");
    // The id is in the item data and differs from the row: id 9 is row 6.
    EXPECT_EQ(box.currentData().toInt(), 9);
    EXPECT_EQ(signals_, 0);
    EXPECT_FALSE(box.signalsBlocked());
}

TEST(FillFlavorCombo, UnknownIdsGetTheirOwnEntry)
{
    for (int id : { 0, 6, 7, 14 }) {
        QComboBox box;
        FillFlavorCombo(&box, id);
        // One entry more than for a known id, appended last at index 20.
        ASSERT_EQ(box.count(), 21) << id;
        EXPECT_EQ(box.currentIndex(), 20);
        EXPECT_EQ(box.currentText(), "(unknown)");
        EXPECT_EQ(box.currentData().toInt(), id);
    }
}

TEST(FillFlavorCombo, AppendsBehindExistingItemsAndKeepsBlockedState)
{
    QComboBox box;
    box.addItem("first");
    box.blockSignals(true);
    FillFlavorCombo(&box, 1);
    EXPECT_TRUE(box.signalsBlocked());
    EXPECT_EQ(box.count(), 21);
    EXPECT_EQ(box.currentIndex(), 1);
}
