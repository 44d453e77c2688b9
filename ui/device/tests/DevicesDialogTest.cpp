// The device list: rows of the usable devices, the working copy that OK
// commits, the row menu, icons, renaming, duplicates, reordering, and the
// imports of profiles and bundles.
#include "ui/device/widgets/DevicesDialog.h"
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/DeviceProfileBinding.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/beacon/BeaconEngine.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/SerialPortScan.h"
#include "ui/device/widgets/DeviceDiscoveryWizard.h"
#include "ui/device/widgets/NewDeviceWizard.h"
#include "ui/device/widgets/UserItem.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A second registered protocol family, for the orderings by type.
const ProtocolDescriptor& TestRouterProtocol()
{
    // A local static is built on the first call and kept until the program ends, so calling this
    // from each SetUp() registers the family once.
    static const ProtocolDescriptor descriptor(QStringLiteral("Bench Router"), QString(), { 0 }, nullptr);
    return descriptor;
}

// Stands in for the main window: keeps the application events.
class EventLog : public QObject
{
public:
    // The global receiver is set for exactly the lifetime of this object. As a fixture member it
    // is in place before SetUp() runs.
    EventLog() { MainWindowReceiver = this; }
    ~EventLog() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // Qt reserves the numbers below 1000 for its own events, and those go on to QObject. The
        // application's events are noted in order and go no further.
        if (e->type() < 1000) return QObject::event(e);
        types << int(e->type());
        return true;
    }
    QList<int> types;
};

// Answers file choosers for as long as it lives, so a test creates it before it triggers an action
// that asks for a file.
class FileAnswers : public FileDialogResponder
{
public:
    FileAnswers() { SetFileDialogResponder(this); }
    ~FileAnswers() override { SetFileDialogResponder(nullptr); }
    // Returns whatever paths holds at that moment. An empty list plays a chooser that the user
    // cancelled.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return paths;
    }
    QStringList paths;
    QList<FileDialogRequest> requests;
};

// Holds the arguments of one call to importBundle, for tests that replace the import and check
// what it was asked to do.
struct BundleCall
{
    QString path;
    QStringList actions;
    bool checkConflicting = false;
};

// Allocates the device on the heap. The tests put each result straight into prefs.DeviceList and
// don't delete it themselves.
UserDeviceDef* MakeDevice(const QString& display, const QString& guid,
    const QString& protocol = "Custom GCode", int connection = ConnectionType_Serial)
{
    auto* device = new UserDeviceDef;
    device->Name = protocol;
    device->DisplayName = display;
    device->GUID = guid;
    device->ConnectionType = connection;
    // The fractions are there for the summary, which must read 600mm x 400mm. Rounding 600.7 would
    // give 601, so the test can tell cutting from rounding.
    device->Width = 600.7f;
    device->Height = 400.2f;
    return device;
}

// The titles come as shown, with a leading * on the default device. The cast takes for granted
// that each row is a UserItem; the drop test checks exactly that with a dynamic_cast of its own.
QStringList Titles(const QListWidget& list)
{
    QStringList titles;
    for (int row = 0; row < list.count(); ++row)
        titles << static_cast<const UserItem*>(list.item(row))->title();
    return titles;
}

QStringList Guids(const QList<UserDeviceDef*>& devices)
{
    QStringList ids;
    // A null entry becomes the text "null", so a gap in the list shows up in a failed comparison
    // instead of crashing it.
    for (const UserDeviceDef* d : devices)
        ids << (d ? d->GUID : QStringLiteral("null"));
    return ids;
}

QAction* FindAction(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (action && action->text() == text) return action;
    return nullptr;
}

// Writes the smallest profile the import tests need: a DeviceList with one serial device. Name and
// identifier are free, so a test can make them clash with a device already listed.
void WriteProfile(const QString& path, const QString& display, const QString& guid)
{
    QJsonObject device { { "Name", "Custom GCode" }, { "Type", "Serial" }, { "DisplayName", display },
        { "GUID", guid } };
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject { { "DeviceList", QJsonArray { device } } }).toJson());
}

class DevicesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before a test builds its dialog, which gives rows only to devices whose
        // protocol it knows.
        TestRouterProtocol();
        InstallDeviceProfileServices();
        // Both globals are kept here and put back in TearDown(), since the dialog reads the
        // preferences and OK can change the current device.
        saved = theApp.preferences;
        savedDevice = theApp.currentDevice;
        theApp.preferences = &prefs;
        SetMessageBoxResponder(&messages);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.preferences = saved;
        theApp.currentDevice = savedDevice;
    }

    template<typename T> T* Child(QWidget& parent, const char* name)
    {
        T* widget = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QListWidget* List(DevicesDialog& dialog) { return Child<QListWidget>(dialog, "lvDevices"); }
    void Select(DevicesDialog& dialog, int row) { List(dialog)->setCurrentRow(row); }
    void PressOk(DevicesDialog& dialog)
    {
        Child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    // Four devices: two listed, one of an unknown protocol and one of an
    // unknown connection type between them; the second listed is the default.
    void FillMixedList()
    {
        // In the stored list Shop has index 0 and Garage index 3, but their rows are 0 and 1. The
        // tests lean on this gap to catch a row number used as an index.
        prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA"), MakeDevice("Old", "BBBBBBBBBB", "Gone Laser"),
            MakeDevice("Odd", "CCCCCCCCCC", "Custom GCode", 77),
            MakeDevice("Garage", "DDDDDDDDDD", "Custom GCode", ConnectionType_TCP) };
        prefs.DeviceList[3]->Info = QStringLiteral("10.0.0.2");
        // An index into the whole stored list, not a row. It points to Garage, which is shown in
        // row 1.
        prefs.DefaultDevice = 3;
    }

    Preferences prefs;
    Preferences* saved = nullptr;
    UserDeviceDef* savedDevice = nullptr;
    RecordingMessageBoxResponder messages;
    EventLog events;
    QTemporaryDir folder;
};

} // namespace

TEST_F(DevicesDialogTest, EmptyListOffersThePreferencesImportAndStillCommits)
{
    DevicesDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Devices"));
    EXPECT_EQ(List(dialog)->count(), 0);
    // This dialog is not shown, so isVisible() would be false for each child. isVisibleTo() tells
    // whether the button would appear once the dialog does.
    EXPECT_TRUE(Child<QPushButton>(dialog, "pbImportPrefs")->isVisibleTo(&dialog));
    for (const char* name : { "pbEdit", "pbMakeDefault", "pbRemove", "pbExport" })
        EXPECT_FALSE(Child<QPushButton>(dialog, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QLabel>(dialog, "lblSummary")->text().isEmpty());
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prefs.DeviceList.isEmpty());
    // OK commits and announces the devices even when the list is empty and nothing was edited.
    EXPECT_EQ(events.types, (QList<int> { LE_UNITS_CHANGED, LE_DEVICES_CHANGED }));
}

TEST_F(DevicesDialogTest, OnlyUsableDevicesGetRowsWithTheirSummary)
{
    FillMixedList();
    WriteJsonString(prefs.DeviceList[0]->Settings, QLatin1StringView("GCodeFlavor"), QStringLiteral("grbl"));
    DevicesDialog dialog;
    QList<QString> exported;
    // Giving this callback is also what lets the Export button become enabled; the next test
    // leaves it out and finds the button off.
    dialog.exportDevice = [&](QWidget*, const UserDeviceDef& device) { exported << device.GUID; };
    QListWidget* list = List(dialog);
    EXPECT_EQ(Titles(*list), (QStringList { "Shop", "*Garage" }));
    EXPECT_FALSE(Child<QPushButton>(dialog, "pbImportPrefs")->isVisibleTo(&dialog));
    auto* first = static_cast<UserItem*>(list->item(0));
    // The subtitle starts with the name of the flavour when one is stored. Garage has none and
    // shows its protocol name instead.
    EXPECT_EQ(
        first->subtitle(), QStringLiteral("%1 | GCode").arg(GCodeFlavorName(GCodeFlavorFromKey("grbl"))));
    EXPECT_EQ(static_cast<UserItem*>(list->item(1))->subtitle(), QStringLiteral("Custom GCode | GCode"));
    EXPECT_EQ(first->text(), first->title() + "\n" + first->subtitle());
    EXPECT_FALSE(first->icon().isNull());

    const struct
    {
        int row;
        QString summary;
    } rows[] = {
        { 0, FindConnectionType(ConnectionType_Serial)->label },
        { 1, FindConnectionType(ConnectionType_TCP)->label + " : 10.0.0.2" },
    };
    for (const auto& row : rows) {
        Select(dialog, row.row);
        EXPECT_EQ(Child<QLabel>(dialog, "lblSummary")->text(), row.summary);
        EXPECT_EQ(Child<QLabel>(dialog, "lblSummary2")->text(), QStringLiteral("600mm x 400mm"));
        for (const char* name : { "pbEdit", "pbMakeDefault", "pbRemove", "pbExport" })
            EXPECT_TRUE(Child<QPushButton>(dialog, name)->isEnabled()) << name;
    }
    // The loop above ends with row 1 selected, so the export must receive Garage, stored at index
    // 3, and not the device at index 1.
    Child<QPushButton>(dialog, "pbExport")->click();
    EXPECT_EQ(exported, QList<QString> { "DDDDDDDDDD" });
    // Devices without a row are still in the working list at their old places, so that OK can
    // write them back.
    EXPECT_EQ(Guids(dialog.WorkingList()),
        (QStringList { "AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD" }));
}

TEST_F(DevicesDialogTest, ExportIsOffUntilTheBundleExportIsThere)
{
    FillMixedList();
    DevicesDialog dialog;
    Select(dialog, 0);
    EXPECT_TRUE(Child<QPushButton>(dialog, "pbEdit")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "pbExport")->isEnabled());
}

TEST_F(DevicesDialogTest, CancelLeavesThePreferencesAndOkWritesTheCopies)
{
    FillMixedList();
    {
        // The inner block ends the first dialog before the second is built, so the second starts
        // again from the stored preferences.
        DevicesDialog dialog;
        Select(dialog, 0);
        Child<QPushButton>(dialog, "pbMakeDefault")->click();
        // The mark moves in the list at once, though the stored default is still index 3 until OK.
        EXPECT_EQ(Titles(*List(dialog)), (QStringList { "*Shop", "Garage" }));
        Child<QPushButton>(dialog, "pbRemove")->click();
        dialog.reject();
    }
    EXPECT_EQ(prefs.DeviceList.size(), 4);
    EXPECT_EQ(prefs.DefaultDevice, 3);
    EXPECT_TRUE(events.types.isEmpty());

    // Makes the device that is about to be removed the current one. OK replaces the stored
    // devices, so the pointer must not outlive it.
    theApp.currentDevice = prefs.DeviceList[3];
    DevicesDialog dialog;
    Select(dialog, 0);
    Child<QPushButton>(dialog, "pbMakeDefault")->click();
    Select(dialog, 1);
    Child<QPushButton>(dialog, "pbRemove")->click();
    EXPECT_TRUE(messages.requests.isEmpty()) << "Remove asks nothing";
    EXPECT_EQ(Titles(*List(dialog)), (QStringList { "*Shop" }));
    PressOk(dialog);
    // The removed device was the current one, so OK leaves no current device.
    EXPECT_EQ(theApp.currentDevice, nullptr);
    // The unlisted devices are copied back where they were.
    EXPECT_EQ(Guids(prefs.DeviceList), (QStringList { "AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC" }));
    EXPECT_EQ(prefs.DefaultDevice, 0);
}

TEST_F(DevicesDialogTest, RemovingTheDefaultKeepsTheEarlierIndex)
{
    FillMixedList();
    DevicesDialog dialog;
    Select(dialog, 1);
    Child<QPushButton>(dialog, "pbRemove")->click();
    // Removing the default does not pass the mark to a neighbour; the working list then has no
    // default at all.
    EXPECT_EQ(dialog.DefaultDevice(), nullptr);
    PressOk(dialog);
    EXPECT_EQ(prefs.DefaultDevice, 3);
    EXPECT_EQ(prefs.DeviceList.size(), 3);
}

TEST_F(DevicesDialogTest, RowMenuNeedsOneRowAndOrderingsNeedTwo)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA") };
    {
        DevicesDialog dialog;
        // No row has been selected yet, so there is no device for the menu to act on.
        EXPECT_TRUE(dialog.ContextMenuActions().isEmpty());
        Select(dialog, 0);
        QStringList texts;
        for (QAction* a : dialog.ContextMenuActions())
            texts << (a ? a->text() : "|");
        // With a single device there is nothing to order, so both the orderings and the separator
        // before them are left out.
        EXPECT_EQ(texts, (QStringList { "Duplicate", "Set Icon", "Rename" }));
    }
    prefs.DeviceList.append(MakeDevice("Garage", "DDDDDDDDDD"));
    // Remove Icon is offered because the device has a DeviceIcon entry. The menu test needs the
    // key to be there, not a picture that can be drawn.
    WriteJsonString(prefs.DeviceList[1]->Settings, QLatin1StringView("DeviceIcon"), QStringLiteral("iVBOR"));
    DevicesDialog dialog;
    // Set by the test itself so that selectAll() can select both rows, which the menu must answer
    // with no actions.
    List(dialog)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List(dialog)->selectAll();
    EXPECT_TRUE(dialog.ContextMenuActions().isEmpty()) << "two rows selected";
    List(dialog)->clearSelection();
    Select(dialog, 1);
    QStringList texts;
    for (QAction* a : dialog.ContextMenuActions())
        texts << (a ? a->text() : "|");
    EXPECT_EQ(texts,
        (QStringList {
            "Duplicate", "Set Icon", "Rename", "Remove Icon", "|", "Order by Name", "Order by Type" }));
    FindAction(dialog.ContextMenuActions(), "Remove Icon")->trigger();
    // The working list holds copies, so the same index in the preferences still has its icon after
    // the action.
    EXPECT_FALSE(dialog.WorkingList()[1]->Settings.contains("DeviceIcon"));
    EXPECT_TRUE(prefs.DeviceList[1]->Settings.contains("DeviceIcon")) << "only the copy changes before OK";
}

TEST_F(DevicesDialogTest, OrderingsAreStableAndKeepTheDefaultMark)
{
    // The names hold a tie and a pair that differ only in case. The two Betas show whether sorting
    // is stable, and "alpha" shows that capitals sort before small letters.
    prefs.DeviceList = { MakeDevice("Beta", "B1B1B1B1B1", "Custom GCode"),
        MakeDevice("Alpha", "A1A1A1A1A1", "Custom GCode"), MakeDevice("Beta", "B2B2B2B2B2", "Bench Router"),
        MakeDevice("alpha", "a1a1a1a1a1", "Bench Router") };
    prefs.DefaultDevice = 2;
    DevicesDialog dialog;
    Select(dialog, 0);
    FindAction(dialog.ContextMenuActions(), "Order by Name")->trigger();
    // B1 stays before B2 because it stood first before the sort. The lower-case name comes after
    // both Betas, so the comparison is case-sensitive.
    EXPECT_EQ(Guids(dialog.WorkingList()),
        (QStringList { "A1A1A1A1A1", "B1B1B1B1B1", "B2B2B2B2B2", "a1a1a1a1a1" }));
    // The default was index 2, the second Beta. The mark follows the device through the sort and
    // is not tied to the index.
    EXPECT_EQ(Titles(*List(dialog)), (QStringList { "Alpha", "Beta", "*Beta", "alpha" }));
    Select(dialog, 0);
    FindAction(dialog.ContextMenuActions(), "Order by Type")->trigger();
    // Bench Router sorts before Custom GCode. Within each type the order by name from the step
    // before survives: Beta before alpha, then Alpha before Beta.
    EXPECT_EQ(Guids(dialog.WorkingList()),
        (QStringList { "B2B2B2B2B2", "a1a1a1a1a1", "A1A1A1A1A1", "B1B1B1B1B1" }));
}

TEST_F(DevicesDialogTest, DraggingReordersOnlyTheListedDevices)
{
    FillMixedList();
    DevicesDialog dialog;
    QAbstractItemModel* model = List(dialog)->model();
    // Moves row 1 before row 0 through the model, which reports the move in the way the dialog has
    // to follow.
    ASSERT_TRUE(model->moveRow(QModelIndex(), 1, QModelIndex(), 0));
    EXPECT_EQ(Titles(*List(dialog)), (QStringList { "*Garage", "Shop" }));
    // The listed devices held places 0 and 3 of the whole list. Those two places are refilled in
    // the new row order, while the unlisted devices stay at 1 and 2.
    EXPECT_EQ(Guids(dialog.WorkingList()),
        (QStringList { "DDDDDDDDDD", "BBBBBBBBBB", "CCCCCCCCCC", "AAAAAAAAAA" }));
    PressOk(dialog);
    EXPECT_EQ(
        Guids(prefs.DeviceList), (QStringList { "DDDDDDDDDD", "BBBBBBBBBB", "CCCCCCCCCC", "AAAAAAAAAA" }));
    // Garage was the default at index 3 and is now first, so OK has to store its new index, 0.
    EXPECT_EQ(prefs.DefaultDevice, 0);
}

namespace {

// Accepts the drag as it enters, as the list does with a drag of its own
// rows (the offscreen platform runs no drag, so no drag names its source).
class OwnDragEnters : public QObject
{
public:
    // Returning true keeps the enter event from the list, whose own handling would look at the
    // source of the drag. Other events pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::DragEnter) return false;
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    }
};

// What the list receives when its selected rows are dragged to the point of
// its viewport: the drag entering there and the drop of the rows' data.
void DropSelectedRows(QListWidget& list, const QPoint& at)
{
    // mimeData() hands its result to the caller, and the events only borrow it, so it has to live
    // until the drop has been delivered.
    std::unique_ptr<QMimeData> data(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
    OwnDragEnters own;
    list.viewport()->installEventFilter(&own);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    // The filter is needed for the enter event alone. The drop must reach the list's own handling,
    // which is what the test is about.
    list.viewport()->removeEventFilter(&own);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    // Runs whatever the drop left queued, so the caller looks at the finished list.
    QCoreApplication::processEvents();
}

} // namespace

// A row dragged anywhere in the list (onto the upper or lower half of a
// row, or into the empty part below them) stays its device's row, and the
// devices take the rows' order.
TEST_F(DevicesDialogTest, DraggedRowsKeepTheirDevicesWhereverTheyDrop)
{
    // One row gives 1 * 3 drops and three rows give 3 * 5, so 18 drops cover each row at each
    // place, including onto itself.
    for (const int count : { 1, 3 }) {
        for (int from = 0; from < count; ++from) {
            // Places 0 .. count: before that row; count + 1: the empty part.
            for (int place = 0; place <= count + 1; ++place) {
                SCOPED_TRACE(QStringLiteral("%1 rows, row %2 to place %3")
                                 .arg(count)
                                 .arg(from)
                                 .arg(place)
                                 .toStdString());
                // The OK at the end of each pass stored its devices in the preferences, so they
                // are removed before the next pass builds its own.
                prefs.ClearDevices();
                QStringList names;
                for (int i = 0; i < count; ++i) {
                    names << QStringLiteral("Device %1").arg(i);
                    prefs.DeviceList << MakeDevice(names.last(), QStringLiteral("GUID%1GUID%1").arg(i));
                }
                // With no default, no title carries the * mark, so titles and device names can be
                // compared directly.
                prefs.DefaultDevice = -1;
                DevicesDialog dialog;
                dialog.show();
                QApplication::setActiveWindow(&dialog);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
                QListWidget* list = List(dialog);
                ASSERT_EQ(list->count(), count);
                Select(dialog, from);
                QPoint to;
                int insertAt = place;
                if (place < count) {
                    // Two pixels below the row's top edge lies in its upper half, which means a
                    // drop before that row.
                    to = list->visualItemRect(list->item(place)).topLeft() + QPoint(10, 2);
                } else if (place == count) {
                    // Two pixels above the bottom edge of the last row lies in its lower half,
                    // which means a drop after it.
                    to = list->visualItemRect(list->item(count - 1)).bottomLeft() + QPoint(10, -2);
                } else {
                    to = QPoint(10, list->viewport()->height() - 10);
                    insertAt = count;
                    // Makes sure that the list is tall enough to have an empty part; otherwise the
                    // point would fall on a row and test another case.
                    ASSERT_GT(to.y(), list->visualItemRect(list->item(count - 1)).bottom());
                }
                DropSelectedRows(*list, to);

                QStringList expected = names;
                const QString moved = expected.takeAt(from);
                // Taking the row out moves the later ones up by one, so a target behind it drops
                // by one. Row 0 to place 2 of three: taking out Device 0 leaves 1, 2, and
                // inserting at 1 gives 1, 0, 2.
                expected.insert(insertAt > from ? insertAt - 1 : insertAt, moved);
                ASSERT_EQ(list->count(), count);
                for (int row = 0; row < count; ++row) {
                    // The list widget's standard drop can build a new plain item from the dragged
                    // data. Such an item would show the right text but have no device behind it.
                    const auto* item = dynamic_cast<const UserItem*>(list->item(row));
                    ASSERT_NE(item, nullptr) << "row " << row << " is a plain row";
                    ASSERT_NE(item->device(), nullptr);
                    EXPECT_EQ(item->title(), expected[row]);
                    EXPECT_EQ(item->device()->DisplayName, expected[row]);
                    EXPECT_EQ(dialog.WorkingList().at(row)->DisplayName, expected[row]);
                }
                EXPECT_EQ(list->selectedItems().size(), 1) << "the moved row stays selected";
                if (list->selectedItems().size() == 1) {
                    // The text of a row is its title, a line break and the subtitle, so the first
                    // section is the title alone.
                    EXPECT_EQ(list->selectedItems().first()->text().section(u'\n', 0, 0), moved);
                }
                // OK has to store the order seen in the rows, so each pass checks the preferences
                // as well as the working list.
                PressOk(dialog);
                QStringList stored;
                for (const UserDeviceDef* d : std::as_const(prefs.DeviceList))
                    stored << d->DisplayName;
                EXPECT_EQ(stored, expected);
            }
        }
    }
}

TEST_F(DevicesDialogTest, IconsMustFitAndAreCentredOnASquare)
{
    // The sizes sit on the limits: 128 and 1024 are still accepted, 127 and 1025 are not. At 127 x
    // 500 the width alone is enough to refuse the picture.
    const struct
    {
        int width;
        int height;
        const char* error; // null: accepted
    } rows[] = {
        { 128, 1024, nullptr },
        { 1024, 1024, nullptr },
        { 300, 200, nullptr },
        { 127, 500, "Icon size must be at least 128x128 pixels." },
        { 1025, 1025, "Icon size must be smaller than 1024x1024 pixels." },
        { 0, 0, "Failure loading icon file!" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(row.width).arg(row.height).toStdString());
        QImage image;
        // The row with width 0 keeps a null image, which is how a file that could not be loaded
        // arrives.
        if (row.width) {
            // This format has no transparency, so transparent pixels in the result can come only
            // from the border that was added.
            image = QImage(row.width, row.height, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        QImage icon;
        QString error;
        const bool ok = DevicesDialog::MakeDeviceIcon(image, icon, error);
        EXPECT_EQ(ok, row.error == nullptr);
        if (!ok) {
            EXPECT_EQ(error, QString::fromUtf8(row.error));
            continue;
        }
        const int side = std::max(row.width, row.height);
        ASSERT_EQ(icon.size(), QSize(side, side));
        // For 300 x 200 the side is 300, left is 0 and top is (300 - 200) / 2 = 50, so the red
        // corners checked are (0, 50) and (299, 249).
        const int left = (side - row.width) / 2;
        const int top = (side - row.height) / 2;
        EXPECT_EQ(QColor(icon.pixel(left, top)), QColor(Qt::red));
        EXPECT_EQ(QColor(icon.pixel(left + row.width - 1, top + row.height - 1)), QColor(Qt::red));
        // Of the accepted sizes this holds for 128 x 1024: left is 448, so columns 447 and 576,
        // just outside the picture, must be transparent.
        if (left > 0) {
            EXPECT_EQ(qAlpha(icon.pixel(left - 1, side / 2)), 0);
            EXPECT_EQ(qAlpha(icon.pixel(left + row.width, side / 2)), 0);
        }
    }
}

TEST_F(DevicesDialogTest, SetIconStoresThePictureOrExplainsTheRefusal)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA") };
    const QString good = folder.filePath("good.png");
    const QString small = folder.filePath("small.png");
    QImage(128, 1024, QImage::Format_ARGB32).save(good);
    QImage(127, 500, QImage::Format_ARGB32).save(small);
    FileAnswers files;
    DevicesDialog dialog;
    Select(dialog, 0);

    files.paths = { small };
    FindAction(dialog.ContextMenuActions(), "Set Icon")->trigger();
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, QStringLiteral("Load Icon"));
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("Icon size must be at least 128x128 pixels."));
    EXPECT_EQ(messages.requests[0].icon, AlertIcon::Critical);
    EXPECT_FALSE(dialog.WorkingList()[0]->Settings.contains("DeviceIcon"));
    // A refused picture also leaves the remembered folder alone; it is stored once an icon has
    // been accepted, as the last check shows.
    EXPECT_TRUE(prefs.LastImportPath.isEmpty());

    files.paths = { good };
    Select(dialog, 0);
    FindAction(dialog.ContextMenuActions(), "Set Icon")->trigger();
    EXPECT_EQ(files.requests.last().title, QStringLiteral("Load Icon"));
    EXPECT_EQ(files.requests.last().filters, QStringList { "PNG Files (*.png)" });
    QString encoded;
    ASSERT_TRUE(ReadJsonString(dialog.WorkingList()[0]->Settings, QLatin1StringView("DeviceIcon"), encoded));
    QImage stored;
    // The icon is kept in the settings as the base64 text of a PNG, so it is decoded here in the
    // same two steps.
    ASSERT_TRUE(stored.loadFromData(QByteArray::fromBase64(encoded.toLatin1()), "PNG"));
    // The file was 128 x 1024. The stored picture is the centred square, not the file as it was
    // chosen.
    EXPECT_EQ(stored.size(), QSize(1024, 1024));
    // Compared as QDir, so that two spellings of one folder count as equal.
    EXPECT_EQ(QDir(prefs.LastImportPath), QDir(folder.path()));
}

TEST_F(DevicesDialogTest, RenameKeepsTheDefaultMarkAndRefusesAnEmptyName)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA") };
    prefs.DefaultDevice = 0;
    DevicesDialog dialog;
    QString answer;
    // Stands in for the name prompt: it receives the present name, writes the new one into the
    // same string, and returns true for OK. answer is captured by reference, so each trigger uses
    // its latest value.
    dialog.askName = [&](QString& name) {
        // The prompt starts with the plain device name, without the * that the row shows for the
        // default.
        EXPECT_EQ(name, dialog.WorkingList()[0]->DisplayName);
        name = answer;
        return true;
    };
    Select(dialog, 0);
    answer = QStringLiteral("Big Router");
    FindAction(dialog.ContextMenuActions(), "Rename")->trigger();
    EXPECT_EQ(Titles(*List(dialog)), QStringList { "*Big Router" });

    answer.clear();
    FindAction(dialog.ContextMenuActions(), "Rename")->trigger();
    // The empty answer was confirmed with OK, yet the earlier name stays and a message explains
    // why.
    EXPECT_EQ(dialog.WorkingList()[0]->DisplayName, QStringLiteral("Big Router"));
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, QStringLiteral("Rename Device"));
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("Device name cannot be empty."));
    EXPECT_EQ(messages.requests[0].buttons, QStringList { "OK" });
}

TEST_F(DevicesDialogTest, DuplicateJoinsOnlyAcceptedAndWithoutTheRestAccess)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA") };
    UserDeviceDef* original = prefs.DeviceList[0];
    original->Info = QStringLiteral("shop.local");
    // Fills both kinds of remote access, switches and authorisations alike, so that the copy can
    // be checked for each of them.
    original->RestPendantEnabled = true;
    original->RestPendantAuths = { { QStringLiteral("pendant-secret"), QStringLiteral("Pendant"), QDateTime(),
        RestAppAuth::PendantCapabilities(), QString() } };
    original->RestAppApiEnabled = true;
    original->RestAppApiAuths.append(
        RestAppAuth { QStringLiteral("app-secret"), QStringLiteral("Phone"), {}, {}, {} });
    DevicesDialog dialog;
    int answer = QDialog::Rejected;
    QString presetName;
    // Gets the wizard already filled with the copy and returns the chosen answer without showing
    // it, so the device joins or not by that result alone.
    dialog.runWizard = [&](NewDeviceWizard& wizard) {
        presetName = wizard.GetDevice().DisplayName;
        return answer;
    };
    Select(dialog, 0);
    FindAction(dialog.ContextMenuActions(), "Duplicate")->trigger();
    EXPECT_EQ(presetName, QStringLiteral("Shop (Duplicate)"));
    EXPECT_EQ(dialog.WorkingList().size(), 1) << "a cancelled wizard adds nothing";

    answer = QDialog::Accepted;
    Select(dialog, 0);
    FindAction(dialog.ContextMenuActions(), "Duplicate")->trigger();
    ASSERT_EQ(dialog.WorkingList().size(), 2);
    const UserDeviceDef* copy = dialog.WorkingList()[1];
    EXPECT_EQ(copy->DisplayName, QStringLiteral("Shop (Duplicate)"));
    EXPECT_EQ(copy->GUID.size(), 10);
    // The copy needs an identifier of its own, since it stands beside the original in the same
    // list.
    EXPECT_NE(copy->GUID, original->GUID);
    EXPECT_EQ(copy->Info, QStringLiteral("shop.local"));
    // An authorisation was granted for the original device, so the copy starts with none and with
    // both interfaces off, while ordinary values such as Info are taken over.
    EXPECT_TRUE(copy->RestPendantAuths.isEmpty());
    EXPECT_TRUE(copy->RestAppApiAuths.isEmpty());
    EXPECT_FALSE(copy->RestPendantEnabled);
    EXPECT_FALSE(copy->RestAppApiEnabled);
    EXPECT_EQ(Titles(*List(dialog)), (QStringList { "Shop", "Shop (Duplicate)" }));
    EXPECT_TRUE(List(dialog)->selectedItems().size() <= 1);
}

TEST_F(DevicesDialogTest, EditThatNeedsSetupAcceptsAndNamesTheDevice)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA"), MakeDevice("Vac", "VVVVVVVVVV") };
    // Switches the feature on without giving its G-code blocks. This is what makes the second
    // device need setup and the first one not.
    WriteJsonBool(prefs.DeviceList[1]->Settings, QLatin1StringView("HasVacuum"), true);
    DevicesDialog dialog;
    // Walks the preset wizard to its summary and finishes it.
    dialog.runWizard = [](NewDeviceWizard& wizard) {
        wizard.show();
        while (wizard.currentId() != NewDeviceWizard::SummaryPage) {
            const int before = wizard.currentId();
            wizard.next();
            // next() stays on a page that is not complete. Leaving the loop then keeps the test
            // from running forever.
            if (wizard.currentId() == before) break;
        }
        wizard.accept();
        return wizard.result();
    };
    Select(dialog, 0);
    Child<QPushButton>(dialog, "pbEdit")->click();
    EXPECT_FALSE(dialog.SetupRequested());
    EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);

    Select(dialog, 1);
    Child<QPushButton>(dialog, "pbEdit")->click();
    // Nobody pressed OK here: finishing the edit of a device that needs setup accepts the whole
    // dialog, so the caller can go on to the setup.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.SetupRequested());
    ASSERT_NE(dialog.SetupDevice(), nullptr);
    EXPECT_EQ(dialog.SetupDevice()->DisplayName, QStringLiteral("Vac"));
    // OK writes the working copies to the preferences, so the setup device has to be the stored
    // one for its pointer to outlive the dialog.
    EXPECT_TRUE(prefs.DeviceList.contains(dialog.SetupDevice())) << "the preferences own it after OK";
    EXPECT_EQ(events.types, (QList<int> { LE_UNITS_CHANGED, LE_DEVICES_CHANGED }));
}

TEST_F(DevicesDialogTest, AVendorFromTheWizardGoesToTheBundleImport)
{
    DevicesDialog dialog;
    QList<BundleCall> bundles;
    // Adds a device straight to the preferences, as an import would. The dialog learns of it only
    // by reading the list again.
    dialog.importBundle = [&](QWidget*, const QString& path, const QStringList& actions, bool conflicting) {
        bundles.append({ path, actions, conflicting });
        prefs.DeviceList.append(MakeDevice("Sienci", "SSSSSSSSSS"));
    };
    dialog.runWizard = [](NewDeviceWizard& wizard) {
        wizard.show();
        auto* list = wizard.findChild<QListWidget*>("lwDevices");
        // value(0) gives null when the name is not in the list, so a missing entry selects nothing
        // instead of reading past the end.
        list->setCurrentItem(list->findItems("Sienci", Qt::MatchExactly).value(0));
        wizard.next();
        (void)QTest::qWaitFor([&] { return wizard.result() == QDialog::Accepted; }, 10000);
        // The wizard accepts itself some time after next(), so the wait above lets events run for
        // up to ten seconds before the result is read.
        return wizard.result();
    };
    Child<QPushButton>(dialog, "pbAddNew")->click();
    ASSERT_EQ(bundles.size(), 1);
    EXPECT_EQ(bundles[0].path, QStringLiteral(":/res/devices/Sienci.qnzip"));
    EXPECT_EQ(bundles[0].actions, (QStringList { "import-device", "import-cutlib", "import-toollib" }));
    // The bundle that the wizard names is imported without the check for conflicts; a bundle the
    // user picks from a file, in the import test, asks for it.
    EXPECT_FALSE(bundles[0].checkConflicting);
    EXPECT_EQ(Titles(*List(dialog)), QStringList { "Sienci" }) << "the list is read again";
}

TEST_F(DevicesDialogTest, ImportCommitsFirstThenNumbersTakenNames)
{
    prefs.DeviceList = { MakeDevice("Shop", "AAAAAAAAAA") };
    const QString profile = folder.filePath("shop.qndev");
    // Uses the name and the identifier of the listed device, so the import has to resolve both
    // clashes.
    WriteProfile(profile, "Shop", "AAAAAAAAAA");
    FileAnswers files;
    DevicesDialog dialog;
    QList<BundleCall> bundles;
    QStringList shownDuringImport;
    dialog.importBundle = [&](QWidget*, const QString& path, const QStringList& actions, bool conflicting) {
        bundles.append({ path, actions, conflicting });
        // Reads the rows while the import is still running, to show what the user would see behind
        // a message of the import.
        shownDuringImport = Titles(*List(dialog));
    };
    // An edit of the working copy made before the import survives it.
    Select(dialog, 0);
    Child<QPushButton>(dialog, "pbMakeDefault")->click();

    files.paths = { profile };
    Child<QPushButton>(dialog, "pbImport")->click();
    EXPECT_EQ(files.requests.last().title, QStringLiteral("Load Device Profile"));
    EXPECT_EQ(files.requests.last().filters, QStringList { "Device Profile (*.qndev *.qnzip *.qnvendor)" });
    // One pair of events: the working copy is committed before the profile is read, which is how
    // the default chosen above survives the reload.
    EXPECT_EQ(events.types, (QList<int> { LE_UNITS_CHANGED, LE_DEVICES_CHANGED }));
    Child<QPushButton>(dialog, "pbImport")->click();
    // The same file imported twice takes the next free number each time: (1), then (2).
    EXPECT_EQ(Titles(*List(dialog)), (QStringList { "*Shop", "Shop (1)", "Shop (2)" }));
    QStringList ids = Guids(prefs.DeviceList);
    EXPECT_EQ(ids[0], QStringLiteral("AAAAAAAAAA"));
    // The set drops repeats, so a size of 3 means that no two identifiers are equal, although the
    // file names the same one each time.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3) << "every import gets a fresh identifier";
    EXPECT_EQ(prefs.DefaultDevice, 0);

    // The suffix test is case-sensitive: capitals read as a profile.
    const QString capitals = folder.filePath("router.QNZIP");
    // The file holds profile JSON despite its name, so the import succeeds just when it is read as
    // a profile.
    WriteProfile(capitals, "Router", "RRRRRRRRRR");
    files.paths = { capitals };
    Child<QPushButton>(dialog, "pbImport")->click();
    EXPECT_TRUE(bundles.isEmpty());
    EXPECT_EQ(Titles(*List(dialog)).last(), QStringLiteral("Router"));

    // A bundle the import refuses (it adds nothing): the list stays as it
    // was, also behind the import's message.
    const QStringList listed = Titles(*List(dialog));
    // No such file is written. The path is passed on to importBundle, which here records the call
    // and adds nothing.
    files.paths = { folder.filePath("kit.qnzip") };
    Child<QPushButton>(dialog, "pbImport")->click();
    EXPECT_EQ(shownDuringImport, listed);
    EXPECT_EQ(Titles(*List(dialog)), listed);
    ASSERT_EQ(bundles.size(), 1);
    EXPECT_EQ(bundles[0].path, folder.filePath("kit.qnzip"));
    EXPECT_EQ(bundles[0].actions, DevicesDialog::DeviceBundleActions());
    EXPECT_TRUE(bundles[0].checkConflicting);

    // A broken profile imports nothing and loses nothing.
    const QString broken = folder.filePath("broken.qndev");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off inside the array, so it is not valid JSON.
    file.write("{ \"DeviceList\": [");
    file.close();
    files.paths = { broken };
    Child<QPushButton>(dialog, "pbImport")->click();
    // Still the original, its two numbered imports and Router: 1 + 2 + 1 = 4.
    EXPECT_EQ(prefs.DeviceList.size(), 4);
    EXPECT_EQ(dialog.WorkingList().size(), 4);

    files.paths.clear();
    // Cleared so that the next check sees the events of the cancelled import alone.
    events.types.clear();
    Child<QPushButton>(dialog, "pbImport")->click();
    EXPECT_TRUE(events.types.isEmpty()) << "a cancelled chooser commits nothing";
}

TEST_F(DevicesDialogTest, PreferencesImportRunsTheWindowCommandAndReloads)
{
    DevicesDialog dialog;
    int runs = 0;
    dialog.importPreferences = [&](QWidget* parent) {
        EXPECT_EQ(parent, &dialog);
        ++runs;
        // Changes the preferences behind the dialog's back, as the real command would, so the new
        // row proves that the dialog read them again.
        prefs.DeviceList.append(MakeDevice("Imported", "IIIIIIIIII"));
    };
    Child<QPushButton>(dialog, "pbImportPrefs")->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Titles(*List(dialog)), QStringList { "Imported" });
    // The button is offered while the list is empty, so the first imported device makes it
    // disappear.
    EXPECT_FALSE(Child<QPushButton>(dialog, "pbImportPrefs")->isVisibleTo(&dialog));
}

TEST_F(DevicesDialogTest, Screenshot)
{
    FillMixedList();
    // Adds a third visible row with the other protocol; the two unlisted devices still get none.
    prefs.DeviceList.append(MakeDevice("Workshop Mill", "EEEEEEEEEE", "Bench Router"));
    DevicesDialog dialog;
    Select(dialog, 1);
    dialog.show();
    QApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(out).filePath("DevicesDialog.png")));
    }
}

TEST_F(DevicesDialogTest, TheFinderButtonsOpenTheirWizards)
{
    // The network finder's discovery stays on loopback, without interfaces.
    Beacon::EngineEnvironment loopback;
    loopback.scanInterfaces = [] { return QList<Beacon::InterfaceInfo>(); };
    loopback.sharedPortAddress = QHostAddress(QHostAddress::LocalHost);
    // The environment is shared by the whole program, so it is set before a finder can start and
    // put back at the end.
    Beacon::NetworkBeacon::Engine::setEnvironment(loopback);
    DevicesDialog dialog;
    QStringList opened;
    // Receives each finder in turn and notes its class name. Returning Rejected ends it without
    // running a modal loop.
    dialog.runFinder = [&opened](QDialog& finder) {
        opened << QString::fromLatin1(finder.metaObject()->className());
        return int(QDialog::Rejected);
    };
    int wizards = 0;
    dialog.runWizard = [&wizards](NewDeviceWizard&) {
        ++wizards;
        return int(QDialog::Rejected);
    };
    // The click order matters, since the names are compared as an ordered list below.
    for (const char* name : { "pbAuto", "pbFindNetwork", "pbFindUsb" })
        Child<QPushButton>(dialog, name)->click();
    EXPECT_EQ(
        opened, (QStringList { "DeviceDiscoveryWizard", "MDNSDeviceFinderWizard", "USBDeviceFinderWizard" }));
    EXPECT_EQ(wizards, 0) << "a cancelled finder adds nothing";
    EXPECT_TRUE(dialog.WorkingList().isEmpty());
    // Lets work that the finders left queued run while the loopback environment is still in force.
    QCoreApplication::processEvents();
    Beacon::NetworkBeacon::Engine::setEnvironment({});
}

TEST_F(DevicesDialogTest, AFoundControllerContinuesInTheNewDeviceWizard)
{
    DiscoveredDevice found;
    found.controllerName = QStringLiteral("GRBL");
    found.displayName = QStringLiteral("Ortur LM2");
    found.portName = QStringLiteral("ttyUSB0");
    found.workWidth = 400;
    found.workHeight = 430;
    found.maxSpindle = 1000;
    // A static hook that receives the scan of the next discovery wizard. Each step of it is
    // replaced, so no real port is opened and no time is spent waiting.
    DeviceDiscoveryWizard::configureScan = [&found](SerialPortScan& scan) {
        scan.listPorts = [] {
            SerialPortCandidate port;
            port.name = QStringLiteral("ttyUSB0");
            return QList<SerialPortCandidate> { port };
        };
        scan.excludedPorts = [] { return QStringList(); };
        scan.sleep = [](int) {};
        // Reports the prepared controller for the one listed port, whatever kind of probe is asked
        // for, and returns true for a find.
        scan.probe = [&found](QList<DiscoveredDevice>& list, const QString&, ProbeKind, int) {
            list.append(found);
            return true;
        };
    };
    DevicesDialog dialog;
    dialog.runFinder = [](QDialog& finder) {
        auto* wizard = qobject_cast<DeviceDiscoveryWizard*>(&finder);
        EXPECT_NE(wizard, nullptr);
        if (!wizard) return int(QDialog::Rejected);
        wizard->show();
        // Goes past the first page, so the replaced scan supplies its result before accept()
        // finishes the wizard.
        wizard->next();
        wizard->accept();
        return wizard->result();
    };
    UserDeviceDef shown;
    dialog.runWizard = [&shown](NewDeviceWizard& wizard) {
        // Takes a copy, because the wizard and its device are gone by the time the checks below
        // run.
        shown = wizard.GetDevice();
        return int(QDialog::Accepted);
    };
    Child<QPushButton>(dialog, "pbAuto")->click();
    // The hook is static and refers to the local found, so it must be cleared before this test
    // ends.
    DeviceDiscoveryWizard::configureScan = nullptr;

    EXPECT_EQ(shown.DisplayName, QString("Ortur LM2"));
    EXPECT_EQ(shown.Name, QString("Custom GCode"));
    EXPECT_FLOAT_EQ(shown.Width, 400);
    EXPECT_FLOAT_EQ(shown.Height, 430);
    // The flavour key follows from the controller name "GRBL" in the scan result, and the port
    // found fills in the baud rate checked next.
    EXPECT_EQ(shown.Settings.value("GCodeFlavor").toString(), QString("grbl"));
    EXPECT_EQ(shown.Settings.value("BaudRate").toInt(), 115200);
    EXPECT_FALSE(shown.GUID.isEmpty());
    // The finder's result joins the working list once the second wizard, filled with its values,
    // is accepted; the finder alone adds nothing.
    ASSERT_EQ(dialog.WorkingList().size(), 1);
    EXPECT_EQ(dialog.WorkingList()[0]->DisplayName, QString("Ortur LM2"));
    EXPECT_EQ(List(dialog)->count(), 1);
}
