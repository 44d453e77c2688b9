/*
 * Tests the device combo box, the refilling combo box, the key sequence editor, the drag tree and
 * the expanding frame as live Qt widgets. The device tests share a fixture that puts its own
 * preferences into theApp and restores the old ones; the drag tests share a small shown tree whose
 * row positions are real. Where an animation runs, the tests poll for the end state instead of
 * sleeping.
 */
#include "controls/QDeviceComboBox.h"
#include "controls/QDragTreeCallback.h"
#include "controls/QDragTreeWidget.h"
#include "controls/QDynamicComboBox.h"
#include "controls/QExpandingFrame.h"
#include "controls/QKeySequenceEditCustom.h"

#include "PanelTestSupport.h"

#include "CoreGui/laser/DeviceIcon.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Registered for the program's life: the device icon cache is keyed by the
// descriptor's address.
ProtocolDescriptor& plainDescriptor()
{
    static ProtocolDescriptor descriptor(QStringLiteral("Test Router"), QString(), { 0 }, nullptr);
    return descriptor;
}

// Apart from its name it differs from plainDescriptor only in caps[12]. LabsDevicesCarryTheBadge
// expects a device of this kind to get a changed icon.
struct LabsDescriptor : ProtocolDescriptor
{
    LabsDescriptor()
        : ProtocolDescriptor(QStringLiteral("Test Labs Engraver"), QString(), { 0 }, nullptr)
    {
        caps[12] = 1;
    }
};

ProtocolDescriptor& labsDescriptor()
{
    static LabsDescriptor descriptor;
    return descriptor;
}

// A plain grey picture as the device's own icon, so the badge shows as a change.
QString greyIconBase64()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// A null descriptor gives a device whose Name belongs to none of the descriptors here. All devices
// get the same grey icon, so a difference between two list icons can only come from what the list
// adds.
UserDeviceDef* makeDevice(const QString& name, const ProtocolDescriptor* descriptor)
{
    auto* device = new UserDeviceDef;
    device->DisplayName = name;
    device->Name = descriptor ? descriptor->name : QStringLiteral("Not Registered");
    device->Settings.insert(QStringLiteral("DeviceIcon"), greyIconBase64());
    return device;
}

// Fixed size, pixel ratio 1 and one pixel format, so that two icons can be compared pixel by pixel
// whatever the screen's scaling.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

class DeviceList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPreferences = theApp.preferences;
        savedCurrent = theApp.currentDevice;
        theApp.preferences = &preferences;
        theApp.currentDevice = nullptr;
        // Positions 0 to 4: plain, unregistered, missing, labs, plain.
        preferences.DeviceList = { makeDevice(QStringLiteral("Router"), &plainDescriptor()),
            makeDevice(QStringLiteral("Unknown"), nullptr), nullptr,
            makeDevice(QStringLiteral("Engraver"), &labsDescriptor()),
            makeDevice(QStringLiteral("Mill"), &plainDescriptor()) };
    }
    void TearDown() override
    {
        // preferences is a member and goes away with the fixture, so theApp must not keep pointing
        // at it.
        theApp.preferences = savedPreferences;
        theApp.currentDevice = savedCurrent;
    }
    UserDeviceDef* device(int index) const { return preferences.DeviceList.at(index); }

    Preferences preferences;
    Preferences* savedPreferences = nullptr;
    UserDeviceDef* savedCurrent = nullptr;
};

TEST_F(DeviceList, WithoutUsableDevicesTheListIsEmptyAndSaysWhy)
{
    const QString hint = QStringLiteral("No active devices - click the Devices button to configure");
    QDeviceComboBox combo;
    // An old item shows that filling empties the box first, even when nothing is added.
    combo.addItem(QStringLiteral("stale"));
    preferences.ClearDevices();
    preferences.DeviceList = { makeDevice(QStringLiteral("Unknown"), nullptr), nullptr };
    FillDeviceComboBox(&combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.toolTip(), hint);

    theApp.preferences = nullptr;
    FillDeviceComboBox(&combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.toolTip(), hint);
}

TEST_F(DeviceList, ListsRegisteredDevicesWithTheirListIndex)
{
    QDeviceComboBox combo;
    // A leftover tool tip has to go once there are devices to show.
    combo.setToolTip(QStringLiteral("old"));
    FillDeviceComboBox(&combo);
    ASSERT_EQ(combo.count(), 3);
    // The item data is the place in DeviceList, not the row: the unlisted entries 1 and 2 make row
    // 1 carry 3.
    const struct
    {
        const char* name;
        int index;
    } rows[] = { { "Router", 0 }, { "Engraver", 3 }, { "Mill", 4 } };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(combo.itemText(row), QString::fromLatin1(rows[row].name));
        EXPECT_EQ(combo.itemData(row).toInt(), rows[row].index);
    }
    EXPECT_TRUE(combo.toolTip().isEmpty());
    const int side = QFontMetrics(combo.font()).lineSpacing();
    EXPECT_EQ(combo.iconSize(), QSize(side, side));
}

TEST_F(DeviceList, LabsDevicesCarryTheBadge)
{
    QDeviceComboBox combo;
    FillDeviceComboBox(&combo);
    // The device's own icon is the reference: rows 0 and 2 must match it, while row 1, list index
    // 3, must not.
    const QImage plain = iconImage(DeviceIcon(*device(0)));
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(iconImage(combo.itemIcon(0)), plain);
    EXPECT_EQ(iconImage(combo.itemIcon(2)), plain);
    const QImage badged = iconImage(combo.itemIcon(1));
    ASSERT_EQ(badged.size(), plain.size());
    EXPECT_NE(badged, plain);
    EXPECT_EQ(badged.pixel(2, 2), plain.pixel(2, 2)) << "the badge keeps to its corner";
}

TEST_F(DeviceList, ChoosesTheLoadedThenCurrentThenDefaultThenLastDevice)
{
    const int none = -1;
    // Numbers are places in DeviceList, with -1 for no device. In the second case place 1 is not
    // listed, so the current device 0 wins over default 3; in the sixth, default 2 is a null entry
    // and the last listed device is taken.
    const struct
    {
        int loaded, current, defaultIndex;
        const char* chosen;
    } cases[] = {
        { 4, 0, 3, "Mill" },
        { 1, 0, 3, "Router" }, // the loaded device is not listed
        { none, 3, 0, "Engraver" },
        { none, 1, 0, "Router" }, // neither is the current one
        { none, none, 3, "Engraver" },
        { none, none, 2, "Mill" }, // the default entry is missing
        { none, none, 99, "Mill" },
        { none, none, -1, "Mill" },
    };
    for (const auto& c : cases) {
        // A new host and a new box for each case, so no earlier selection carries over.
        FakePanelHost host;
        host.loaded = c.loaded >= 0 ? device(c.loaded) : nullptr;
        theApp.currentDevice = c.current >= 0 ? device(c.current) : nullptr;
        preferences.DefaultDevice = c.defaultIndex;
        QDeviceComboBox combo;
        FillDeviceComboBox(&combo);
        EXPECT_EQ(combo.currentText(), QString::fromLatin1(c.chosen))
            << c.loaded << " " << c.current << " " << c.defaultIndex;
    }
}

TEST_F(DeviceList, SetCurrentDeviceSelectsOnlyListedDevices)
{
    QDeviceComboBox combo;
    FillDeviceComboBox(&combo);
    // Set before the spy exists, so its own change is not counted.
    combo.setCurrentIndex(0);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    // An unlisted device, an unknown one, null and the one already selected: none of the four may
    // change the row or send a signal.
    combo.setCurrentDevice(device(1));
    UserDeviceDef stranger;
    combo.setCurrentDevice(&stranger);
    combo.setCurrentDevice(nullptr);
    combo.setCurrentDevice(device(0));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 0);
    combo.setCurrentDevice(device(3));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    // An item whose index has no device behind it any more is skipped.
    combo.addItem(QStringLiteral("gone"), 42);
    combo.setCurrentDevice(device(4));
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(QDynamicComboBox, OwnerRefillsBeforeTheListOpens)
{
    QDynamicComboBox combo;
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    // Starts as true so that the check below also fails if popupShown never comes.
    bool openWhenAsked = true;
    QObject::connect(&combo, &QDynamicComboBox::popupShown, [&] {
        openWhenAsked = combo.view()->isVisible();
        combo.clear();
        combo.addItems({ QStringLiteral("COM3"), QStringLiteral("COM7") });
    });
    combo.showPopup();
    EXPECT_FALSE(openWhenAsked);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_TRUE(combo.view()->isVisible());
    combo.hidePopup();
}

// Renames the inner line edit and runs initialize() on the result, so the lookup by object name
// finds nothing. The styling then has to work on the outer widget alone.
class KeySequenceWithoutLineEdit : public QKeySequenceEditCustom
{
public:
    KeySequenceWithoutLineEdit()
    {
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            edit->setObjectName(QStringLiteral("renamed"));
        initialize();
    }
};

TEST(QKeySequenceEditCustom, StyleFollowsTheFocus)
{
    ThemeGuard theme;
    const QString active = UiStyle::global().styleSheet(QStringLiteral("KeySeqEditActive"));
    const QString inactive = UiStyle::global().styleSheet(QStringLiteral("KeySeqEditInactive"));
    // With an empty or identical pair the comparisons below would prove nothing.
    ASSERT_FALSE(active.isEmpty());
    ASSERT_NE(active, inactive);

    QKeySequenceEditCustom edit;
    ASSERT_NE(edit.innerLineEdit(), nullptr);
    EXPECT_EQ(edit.innerLineEdit()->objectName(), QStringLiteral("qt_keysequenceedit_lineedit"));
    EXPECT_TRUE(edit.innerLineEdit()->autoFillBackground());
    EXPECT_EQ(edit.styleSheet(), inactive);
    EXPECT_EQ(edit.innerLineEdit()->styleSheet(), inactive);
    // Sent straight to the widget, so the test does not depend on the window getting the real
    // focus.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.styleSheet(), active);
    EXPECT_EQ(edit.innerLineEdit()->styleSheet(), active);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.styleSheet(), inactive);
    EXPECT_EQ(edit.innerLineEdit()->styleSheet(), inactive);

    KeySequenceWithoutLineEdit bare;
    EXPECT_EQ(bare.innerLineEdit(), nullptr);
    EXPECT_EQ(bare.styleSheet(), inactive);
    QCoreApplication::sendEvent(&bare, &in);
    EXPECT_EQ(bare.styleSheet(), active);
    QCoreApplication::sendEvent(&bare, &out);
    EXPECT_EQ(bare.styleSheet(), inactive);
}

// Four top-level rows A to D with A1 under A. The tree is shown and expanded because a drop is
// aimed at pixel positions, which need laid-out rows.
class DragTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.setColumnCount(1);
        tree.setDragDropMode(QAbstractItemView::InternalMove);
        for (const char* name : { "A", "B", "C", "D" })
            new QTreeWidgetItem(&tree, { QString::fromLatin1(name) });
        child = new QTreeWidgetItem(tree.topLevelItem(0), { QStringLiteral("A1") });
        tree.expandAll();
        tree.resize(200, 300);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    QStringList order() const
    {
        QStringList out;
        for (int row = 0; row < tree.topLevelItemCount(); ++row)
            out.append(tree.topLevelItem(row)->text(0));
        return out;
    }
    QTreeWidgetItem* row(int index) const { return tree.topLevelItem(index); }

    QDragTreeWidget tree;
    QTreeWidgetItem* child = nullptr;
};

TEST_F(DragTree, DropMovesTheDraggedRowOnly)
{
    QSignalSpy moved(&tree, &QDragTreeWidget::itemMoved);
    QTreeWidgetItem* a = row(0);
    EXPECT_EQ(dropInTree(&tree, a, rowCentre(&tree, row(2))), Qt::IgnoreAction)
        << "the drag must not remove the moved row afterwards";
    // A leaves row 0, the rest closes up to B, C, D, and A goes in at 2: itemMoved reports the row
    // before the move and the final row after it.
    EXPECT_EQ(order(), QStringList({ "B", "C", "A", "D" }));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0), QVariantList({ 0, 2 }));
    EXPECT_EQ(tree.currentItem(), a);
    EXPECT_EQ(a->childCount(), 1) << "children travel with their row";
    EXPECT_TRUE(a->isExpanded());

    dropInTree(&tree, row(3), rowCentre(&tree, row(0)));
    EXPECT_EQ(order(), QStringList({ "D", "B", "C", "A" }));
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved.at(1), QVariantList({ 3, 0 }));

    // Over a child row the drop goes to its top-level row.
    dropInTree(&tree, row(0), rowCentre(&tree, child));
    // A stood at row 3 by then, so dropping D on A1 brought D to row 3.
    EXPECT_EQ(order(), QStringList({ "B", "C", "A", "D" }));
}

TEST_F(DragTree, DropsThatMoveNothing)
{
    QSignalSpy moved(&tree, &QDragTreeWidget::itemMoved);
    const QStringList before = order();
    // Two pixels above the lower edge; the tree's height of 300 leaves this free of rows, which
    // the next line checks.
    const QPoint below(20, tree.viewport()->height() - 2);
    ASSERT_FALSE(tree.indexAt(below).isValid());
    // The positions are worked out once and stay right for the later cases only because no case
    // moves a row.
    const struct
    {
        const char* what;
        QTreeWidgetItem* dragged;
        QPoint at;
    } cases[] = {
        { "onto itself", row(1), rowCentre(&tree, row(1)) },
        { "onto empty space", row(1), below },
        { "a child row", child, rowCentre(&tree, row(3)) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropInTree(&tree, c.dragged, c.at), Qt::IgnoreAction) << c.what;
        EXPECT_EQ(order(), before) << c.what;
        EXPECT_EQ(moved.count(), 0) << c.what;
    }
    EXPECT_EQ(child->parent(), row(0));
}

// Records each question, so a test can check when the tree asks as well as how it obeys.
class RefuseIntoRowZero : public QDragTreeCallback
{
public:
    bool allowMove(int fromRow, int toRow) override
    {
        asked.append({ fromRow, toRow });
        return toRow != 0;
    }
    QList<QPair<int, int>> asked;
};

TEST_F(DragTree, CallbackDecidesWhileDragging)
{
    RefuseIntoRowZero callback;
    tree.moveCallback = &callback;
    {
        // Starts over the dragged row itself; the scope ends this drag before the callback is
        // taken away.
        TreeDrag drag(&tree, row(2), rowCentre(&tree, row(2)));
        ASSERT_TRUE(drag.entered());
        auto refused = drag.moveTo(rowCentre(&tree, row(0)));
        EXPECT_EQ(refused->dropAction(), Qt::IgnoreAction);
        EXPECT_FALSE(refused->isAccepted());
        auto allowed = drag.moveTo(rowCentre(&tree, row(3)));
        EXPECT_EQ(allowed->dropAction(), Qt::MoveAction);
        EXPECT_TRUE(allowed->isAccepted());
        auto nowhere = drag.moveTo(QPoint(20, tree.viewport()->height() - 2));
        EXPECT_FALSE(nowhere->isAccepted());
    }
    // Only hovering over another row asks: the start over row 2 itself and the empty space below
    // leave no entry.
    EXPECT_EQ(callback.asked, (QList<QPair<int, int>> { { 2, 0 }, { 2, 3 } }));

    // Without a callback the same target row 0 is accepted. This also keeps the tree from pointing
    // at a local object after the test body.
    tree.moveCallback = nullptr;
    TreeDrag drag(&tree, row(1), rowCentre(&tree, row(1)));
    auto free = drag.moveTo(rowCentre(&tree, row(0)));
    EXPECT_TRUE(free->isAccepted());
    EXPECT_EQ(free->dropAction(), Qt::MoveAction);
}

TEST(QExpandingFrame, WithoutContentSpringsBackShut)
{
    QExpandingFrame frame;
    frame.setTitle(QStringLiteral("Advanced"));
    EXPECT_EQ(frame.headerButton()->text(), QStringLiteral(" Advanced"));
    QSignalSpy changed(&frame, &QExpandingFrame::expandedChanged);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // With no content the click opens the frame and at once shuts it again, which gives two
    // reports, true and then false.
    frame.headerButton()->click();
    EXPECT_FALSE(frame.headerButton()->isChecked());
    EXPECT_EQ(frame.headerButton()->arrowType(), Qt::RightArrow);
    EXPECT_EQ(frame.content()->maximumHeight(), 0) << "a shut frame does not flash open";
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool()) << "the last report is the state the frame ends in";
}

TEST(QExpandingFrame, OpensToItsContentAndLetsItGrow)
{
    QExpandingFrame frame;
    frame.duration = 60;
    auto* first = new QLineEdit;
    frame.addContentWidget(first);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.content()->maximumHeight(), 0);
    EXPECT_EQ(frame.expandedHeight(), frame.content()->sizeHint().height());

    frame.headerButton()->click();
    EXPECT_TRUE(frame.headerButton()->isChecked());
    EXPECT_EQ(frame.headerButton()->arrowType(), Qt::DownArrow);
    // The height limit goes away at the end of opening, so the height is read only after this
    // wait; read earlier it could be a step of the animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.content()->maximumHeight() == QWIDGETSIZE_MAX; }, 10000));
    const int openHeight = frame.content()->height();
    EXPECT_GE(openHeight, first->sizeHint().height());

    frame.addContentWidget(new QLineEdit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.content()->height() > openHeight; }, 10000))
        << "an open frame grows with its content";

    frame.headerButton()->click();
    EXPECT_EQ(frame.headerButton()->arrowType(), Qt::RightArrow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.content()->maximumHeight() == 0; }, 10000));
}

TEST(QExpandingFrame, StartsExpandedWithoutSignals)
{
    // Declared before the frame, so the frame is destroyed first; the other way round the parent
    // would delete a child on the stack.
    QWidget parent;
    QExpandingFrame frame(&parent, true);
    EXPECT_TRUE(frame.headerButton()->isChecked());
    EXPECT_EQ(frame.headerButton()->arrowType(), Qt::DownArrow);
    // Open from the start without an animation, since neither show() nor the event loop has run.
    EXPECT_EQ(frame.content()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(frame.headerButton()->styleSheet(), frame.headerStyle);
    EXPECT_EQ(frame.headerButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

} // namespace
