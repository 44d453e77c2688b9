/*
 * Drives the saved positions dialog as a user would: choosing rows, typing into fields, dragging,
 * sorting and pressing buttons. The dialog edits a working list of its own, which OK writes to the
 * device's UserCoords and Cancel discards. Each open() builds a new dialog on the same device, so
 * a test can close one and look at the outcome through another. The tests compare three things
 * that must agree: the working list, the rows of the tree and the index of the entry shown in the
 * edit fields.
 */
#include "controls/StoredCoordinatesEditor.h"

#include "controls/QDragTreeWidget.h"

#include "LocaleGuard.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Builds the expected and the initial entries; the defaults give a machine position without Z.
UserCoord coord(
    const char* name, float x, float y, float z = 0.0f, bool includeZ = false, bool workpiece = false)
{
    UserCoord c;
    c.Name = QString::fromLatin1(name);
    c.XPos = x;
    c.YPos = y;
    c.ZPos = z;
    c.IncludeZ = includeZ;
    c.WorkpieceCoord = workpiece;
    return c;
}

// The dialog as the position panel opens it, shown without a modal loop.
class SavedPositions : public ::testing::Test
{
protected:
    // May be called more than once in a test; find() and tree then refer to the new dialog, and
    // pointers taken from the old one are dangling.
    void open(int unitType = 0)
    {
        // The old dialog goes before its units guard. The guard is reset explicitly because the
        // assignment below would construct the new guard before destroying the old one.
        editor.reset();
        units.reset();
        units = std::make_unique<ControlUnitsGuard>(unitType);
        editor = std::make_unique<StoredCoordinatesEditor>();
        // The dialog is constructed without a device, so the list and the present position have to
        // be set here, before it is shown.
        editor->device = &device;
        editor->newPositionX = 12.5f;
        editor->newPositionY = -3.0f;
        editor->newPositionZ = 4.0f;
        editor->zAxisAvailable = true;
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        tree = editor->findChild<QDragTreeWidget*>(QStringLiteral("twList"));
        ASSERT_NE(tree, nullptr);
    }
    // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    template<typename T> T* find(const char* name) const
    {
        T* widget = editor->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void choose(int row)
    {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        // Item views take mouse events on their viewport, and row positions are relative to it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCentre(tree, item));
    }
    // Names in the working list, to be compared with rowNames(), which reads the visible rows: a
    // reorder has to change both alike.
    QStringList names() const
    {
        QStringList out;
        for (const UserCoord& c : editor->workingList())
            out.append(c.Name);
        return out;
    }
    QStringList rowNames() const
    {
        QStringList out;
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            out.append(tree->topLevelItem(row)->text(0));
        return out;
    }
    void press(QDialogButtonBox::StandardButton which)
    {
        find<QDialogButtonBox>("buttonBox")->button(which)->click();
    }

    LocaleGuard locale;
    // Declared before editor, so it outlives the dialog that points to it.
    UserDeviceDef device;
    std::unique_ptr<ControlUnitsGuard> units;
    std::unique_ptr<StoredCoordinatesEditor> editor;
    QDragTreeWidget* tree = nullptr;
};

TEST_F(SavedPositions, FormHasItsNamesAndTexts)
{
    open();
    EXPECT_EQ(editor->objectName(), QStringLiteral("StoredCoordinatesEditor"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Saved Positions"));
    EXPECT_FALSE(editor->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Position"));
    EXPECT_EQ(tree->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(find<QPushButton>("pbAddNew")->text(), QStringLiteral("Add New"));
    EXPECT_FALSE(find<QPushButton>("pbAddNew")->icon().isNull());
    EXPECT_FALSE(find<QPushButton>("pbDelete")->icon().isNull());
    EXPECT_EQ(find<QPushButton>("pbSortByName")->text(), QStringLiteral("Sort by Name"));
    EXPECT_EQ(find<QCheckBox>("cbWorkpiece")->text(), QStringLiteral("Workpiece Coordinates"));
    EXPECT_EQ(find<QGroupBox>("grpEditInfo")->title(), QStringLiteral("Edit Info:"));
    // Two decimals belong to unit type 0; the inch test expects four.
    for (const char* name : { "sbXPos", "sbYPos", "sbZPos" }) {
        auto* spin = find<QDoubleSpinBox>(name);
        EXPECT_EQ(spin->minimum(), -10000.0) << name;
        EXPECT_EQ(spin->maximum(), 10000.0) << name;
        EXPECT_EQ(spin->decimals(), 2) << name;
    }
}

TEST_F(SavedPositions, NewDeviceStartsEmptyAndAddNewUsesThePresentPosition)
{
    open();
    // hasFocus() below can be true only in an active window.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(find<QGroupBox>("grpEditInfo")->isEnabled());

    find<QPushButton>("pbAddNew")->click();
    ASSERT_EQ(editor->workingList().size(), 1);
    EXPECT_EQ(
        editor->workingList().at(0), coord("<None>", 12.5f, -3.0f, 4.0f, false, editor->workpieceDefault));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // "M:" marks a machine position. Z is left out because IncludeZ is false, although the entry
    // does store ZPos 4.0.
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("M: X: 12.50, Y: -3.00"));
    EXPECT_EQ(editor->currentEntry(), 0);
    EXPECT_TRUE(find<QGroupBox>("grpEditInfo")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("leName")->text(), QStringLiteral("<None>"));
    EXPECT_TRUE(find<QLineEdit>("leName")->hasFocus());
    EXPECT_TRUE(device.UserCoords.isEmpty()) << "nothing reaches the device before OK";
}

TEST_F(SavedPositions, InchUnitsShowAndStoreConverted)
{
    // Entries are stored in millimetres: 25.4 shows as 1.0000 and 12.7 as 0.5000.
    device.UserCoords = { coord("Park", 25.4f, 0.0f, 12.7f, true, true) };
    open(3);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("W: X: 1.0000, Y: 0.0000, Z: 0.5000"));
    choose(0);
    auto* x = find<QDoubleSpinBox>("sbXPos");
    EXPECT_EQ(x->decimals(), 4);
    EXPECT_EQ(x->text(), QStringLiteral("1.0000"));
    EXPECT_TRUE(find<QCheckBox>("cbIncludeZ")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("cbWorkpiece")->isChecked());
    x->setValue(2.0);
    // 2.0 inches go back as 2 * 25.4 = 50.8; the tolerance covers rounding in float.
    EXPECT_NEAR(editor->workingList().at(0).XPos, 50.8f, 1e-4);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("W: X: 2.0000, Y: 0.0000, Z: 0.5000"));
    EXPECT_NEAR(editor->workingList().at(0).ZPos, 12.7f, 1e-4) << "choosing an entry changes none of it";
}

TEST_F(SavedPositions, CancelKeepsTheDeviceAndOkReplacesItsList)
{
    const QList<UserCoord> original = { coord("Tool change", 10, 20), coord("Park", 300, 400, -5, true) };
    device.UserCoords = original;
    open();
    // The first round changes a name and both flags and adds an entry, so Cancel has several kinds
    // of edits to discard.
    choose(1);
    find<QLineEdit>("leName")->setText(QStringLiteral("Parking"));
    find<QCheckBox>("cbIncludeZ")->setChecked(false);
    find<QCheckBox>("cbWorkpiece")->setChecked(true);
    find<QPushButton>("pbAddNew")->click();
    press(QDialogButtonBox::Cancel);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(device.UserCoords, original);

    open();
    // The new dialog reads the untouched device list, so the edits have to be made again.
    choose(1);
    find<QLineEdit>("leName")->setText(QStringLiteral("Parking"));
    find<QCheckBox>("cbIncludeZ")->setChecked(false);
    find<QCheckBox>("cbWorkpiece")->setChecked(true);
    find<QDoubleSpinBox>("sbYPos")->setValue(410.0);
    find<QPushButton>("pbSortByName")->click();
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // Sorting moves "Parking" ahead of "Tool change". Its Z stays at -5 although IncludeZ was
    // switched off.
    EXPECT_EQ(device.UserCoords,
        QList<UserCoord>({ coord("Parking", 300, 410, -5, false, true), coord("Tool change", 10, 20) }));
}

TEST_F(SavedPositions, DraggedRowKeepsItsPlaceAfterOk)
{
    device.UserCoords = { coord("A", 1, 1), coord("B", 2, 2), coord("C", 3, 3) };
    open();
    // Dropped on the centre of a row, the dragged row takes that row's index: A goes from 0 to 2,
    // and B and C move up.
    dropInTree(tree, tree->topLevelItem(0), rowCentre(tree, tree->topLevelItem(2)));
    EXPECT_EQ(rowNames(), QStringList({ "B", "C", "A" }));
    EXPECT_EQ(names(), rowNames());
    press(QDialogButtonBox::Ok);
    // Whole entries have moved, coordinates included, not just the names.
    EXPECT_EQ(device.UserCoords, QList<UserCoord>({ coord("B", 2, 2), coord("C", 3, 3), coord("A", 1, 1) }));
}

// After a reorder the edit fields keep changing the entry they show.
TEST_F(SavedPositions, EditsFollowTheirEntryThroughSortAndDrag)
{
    device.UserCoords = { coord("b", 2, 0), coord("c", 3, 0), coord("a", 1, 0) };
    open();
    // Chooses "b" at index 0; sorting moves it to 1, and the current entry has to move with it.
    choose(0);
    find<QPushButton>("pbSortByName")->click();
    EXPECT_EQ(names(), QStringList({ "a", "b", "c" }));
    EXPECT_EQ(rowNames(), names());
    EXPECT_EQ(editor->currentEntry(), 1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    find<QLineEdit>("leName")->setText(QStringLiteral("b2"));
    // Renaming does not sort again, so the order stays as it was.
    EXPECT_EQ(names(), QStringList({ "a", "b2", "c" }));

    choose(2); // "c"
    dropInTree(tree, tree->topLevelItem(0), rowCentre(tree, tree->topLevelItem(2)));
    EXPECT_EQ(names(), QStringList({ "b2", "c", "a" }));
    // Dragging "a" from 0 to 2 moves "c" from 2 to 1, though "c" itself was not dragged.
    EXPECT_EQ(editor->currentEntry(), 1);
    find<QDoubleSpinBox>("sbXPos")->setValue(33.0);
    EXPECT_EQ(editor->workingList().at(1).XPos, 33.0f);
    // "a" now stands at index 2, where "c" was; its X of 1 shows that the edit did not go to the
    // old index.
    EXPECT_EQ(editor->workingList().at(2).XPos, 1.0f);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("M: X: 33.00, Y: 0.00"));

    // A drag that passes over the edited row shifts it by one.
    dropInTree(tree, tree->topLevelItem(2), rowCentre(tree, tree->topLevelItem(0)));
    EXPECT_EQ(names(), QStringList({ "a", "b2", "c" }));
    // "a" returns from 2 to 0 and pushes "c" from 1 back to 2.
    EXPECT_EQ(editor->currentEntry(), 2);
    find<QLineEdit>("leName")->setText(QStringLiteral("c2"));
    EXPECT_EQ(names(), QStringList({ "a", "b2", "c2" }));
}

TEST_F(SavedPositions, DeletingChoosesTheNextOrEmptiesTheFields)
{
    device.UserCoords = { coord("A", 1, 1), coord("B", 2, 2) };
    open();
    // Deletes the last row, so the choice has to fall back to the entry before it.
    choose(1);
    find<QPushButton>("pbDelete")->click();
    EXPECT_EQ(names(), QStringList({ "A" }));
    EXPECT_EQ(editor->currentEntry(), 0);
    EXPECT_EQ(find<QLineEdit>("leName")->text(), QStringLiteral("A"));
    EXPECT_TRUE(find<QGroupBox>("grpEditInfo")->isEnabled());

    find<QPushButton>("pbDelete")->click();
    EXPECT_TRUE(editor->workingList().isEmpty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // -1 stands for no entry; the fields are then empty and their group is disabled.
    EXPECT_EQ(editor->currentEntry(), -1);
    EXPECT_TRUE(find<QLineEdit>("leName")->text().isEmpty());
    EXPECT_FALSE(find<QGroupBox>("grpEditInfo")->isEnabled());
    find<QPushButton>("pbDelete")->click(); // nothing left to delete
    EXPECT_TRUE(editor->workingList().isEmpty());

    // Adding must also work after the list has been emptied, with index 0 chosen again.
    find<QPushButton>("pbAddNew")->click();
    EXPECT_EQ(names(), QStringList({ "<None>" }));
    EXPECT_EQ(editor->currentEntry(), 0);
    EXPECT_TRUE(find<QGroupBox>("grpEditInfo")->isEnabled());
    find<QLineEdit>("leName")->setText(QStringLiteral("Home"));
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(device.UserCoords, QList<UserCoord>({ coord("Home", 12.5f, -3.0f, 4.0f) }));
}

TEST_F(SavedPositions, WorkpieceDefaultAndZFollowThePanel)
{
    // The default is taken when a dialog is constructed: work keeps true although the frame
    // changes to 1 right after it is made.
    theApp.toolModel.settings().setPositionFrame(2, nullptr);
    StoredCoordinatesEditor work;
    theApp.toolModel.settings().setPositionFrame(1, nullptr);
    StoredCoordinatesEditor machine;
    EXPECT_TRUE(work.workpieceDefault);
    EXPECT_TRUE(work.findChild<QCheckBox*>(QStringLiteral("cbWorkpiece"))->isChecked());
    EXPECT_FALSE(machine.workpieceDefault);
    EXPECT_FALSE(machine.findChild<QCheckBox*>(QStringLiteral("cbWorkpiece"))->isChecked());

    device.UserCoords = { coord("A", 1, 1) };
    open();
    auto* group = find<QGroupBox>("grpEditInfo");
    // The group is disabled while no entry is chosen, so isEnabled() would be false in any case;
    // isEnabledTo() leaves the group's own state out.
    EXPECT_TRUE(find<QCheckBox>("cbIncludeZ")->isEnabledTo(group));
    // zAxisAvailable is left at its initial value here, whereas open() sets it to true.
    StoredCoordinatesEditor noZ;
    noZ.device = &device;
    noZ.show();
    EXPECT_FALSE(noZ.findChild<QCheckBox*>(QStringLiteral("cbIncludeZ"))
                     ->isEnabledTo(noZ.findChild<QGroupBox*>(QStringLiteral("grpEditInfo"))));

    // Without a device nothing is loaded, and OK changes nothing.
    StoredCoordinatesEditor none;
    none.show();
    EXPECT_EQ(none.findChild<QTreeWidget*>(QStringLiteral("twList"))->topLevelItemCount(), 0);
    none.accept();
}

} // namespace
