// The machine-panel and device widgets on one page, and the "Saved
// Positions" dialog. Run with QM_SCREENSHOT_DIR set (under a real X server)
// to save a picture of each for a look by eye.
#include "controls/EasyDistanceWidget.h"
#include "controls/EasySpeedWidget.h"
#include "controls/LaserStatus.h"
#include "controls/PositionDisplayWidget.h"
#include "controls/QDeviceComboBox.h"
#include "controls/QDragTreeWidget.h"
#include "controls/QDynamicComboBox.h"
#include "controls/QExpandingFrame.h"
#include "controls/QKeySequenceEditCustom.h"
#include "controls/SpeedOverrideWidget.h"
#include "controls/StoredCoordinatesEditor.h"

#include "LocaleGuard.h"
#include "PanelTestSupport.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The static initializer sets the style on the first call, and later calls do nothing.
// QApplication takes ownership of the style, so the pointer is never deleted here.
void fusion()
{
    static QStyle* style = QApplication::setStyle(QStringLiteral("fusion"));
    (void)style;
}

// The widget is painted even when no folder is set, so each run still exercises the paint code and
// checks that a picture came out. An existing file of the same name is overwritten.
void savePicture(QWidget* widget, const char* name)
{
    const QImage picture = widget->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

// The class of the first shown child the layout has given no size yet.
QString unsizedChild(QWidget* page)
{
    // The search is recursive, so widgets nested in other widgets count as well. Separate windows
    // such as popups are skipped because the page's layout doesn't size them, and hidden children
    // because a layout passes them over.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (child->isWindow() || !child->isVisibleTo(page)) continue;
        // The content of a shut expanding frame has no height, nor has what it holds.
        bool folded = false;
        // Walks up from the child to just below the page. One ancestor with a maximum height of 0
        // is enough to excuse everything inside it.
        for (QWidget* w = child; w && w != page && !folded; w = w->parentWidget())
            folded = w->maximumHeight() == 0;
        if (folded) continue;
        // QSize::isEmpty is true when either side is zero or less, so a widget with a width but no
        // height is still reported.
        if (child->size().isEmpty()) return QString::fromLatin1(child->metaObject()->className());
    }
    return {};
}

// Layouts settle through posted events: waits until every child has a size.
void expectLaidOut(QWidget* page)
{
    // qWaitFor keeps processing events and returns as soon as the condition holds, so the ten
    // seconds are spent only on a failure. The message then searches again to name the class that
    // is still unsized.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unsizedChild(page).isEmpty(); }, 10000))
        << unsizedChild(page).toStdString();
}

// Expects the fixture to have set the preferences, theme and control units in theApp beforehand.
// Widgets and inner layouts are created without a parent; adding them to the form hands them to
// the page, so deleting the returned page deletes them all.
std::unique_ptr<QWidget> buildPage()
{
    auto page = std::make_unique<QWidget>();
    page->setWindowTitle(QStringLiteral("Machine panel widgets"));
    auto* form = new QFormLayout(page.get());

    auto* status = new LaserStatus;
    status->setState(2);
    // One positive and one negative time, so that the label is also laid out with a minus sign.
    status->setTimes(3725, -65);
    status->setProgress(0.42f);
    form->addRow(QStringLiteral("Status label"), status);

    auto* readouts = new QVBoxLayout;
    auto* machine = new PositionDisplayWidget(QStringLiteral("Machine (mm):"));
    machine->setPosition(125.4f, 310.0f, -12.25f);
    auto* work = new PositionDisplayWidget(QStringLiteral("Workpiece (mm):"));
    // No third coordinate here, in contrast to the machine readout above, so the page shows the
    // widget with and without a Z value.
    work->setPosition(25.4f, 10.0f, std::nullopt);
    work->refresh();
    readouts->addWidget(machine);
    readouts->addWidget(work);
    form->addRow(QStringLiteral("Readouts"), readouts);

    auto* overrides = new QHBoxLayout;
    auto* feed = new SpeedOverrideWidget(2, QStringLiteral("Feed:"));
    feed->setPercent(110);
    auto* spindle = new SpeedOverrideWidget(1, QStringLiteral("Spindle:"));
    spindle->setPercent(90);
    overrides->addWidget(feed);
    // The stretch factor gives the spare width of the row to this control, and the top alignment
    // keeps it from being centred against a taller neighbour.
    overrides->addWidget(spindle, 1, Qt::AlignTop);
    form->addRow(QStringLiteral("Overrides"), overrides);

    auto* fields = new QHBoxLayout;
    // Each of the three value fields gets updateUnits before setValue, so the number arrives when
    // the field already follows the control units chosen by the fixture.
    auto* distance
        = new EasyDistanceWidget(QStringLiteral("XY:"), { 0.1f, 1, 10, 100 }, { 0.01f, 0.1f, 1, 4 }, 2);
    distance->updateUnits();
    distance->setValue(10);
    auto* speed = new EasySpeedWidget(QStringLiteral("Speed: XY:"), { 5, 25, 50, 100 },
        { 300, 1500, 3000, 6000 }, { 0.2f, 1, 2, 4 }, { 12, 60, 120, 240 }, 1);
    speed->updateUnits();
    speed->setValue(1500);
    auto* plain = new EasyFloatWidget;
    plain->updateUnits();
    plain->setValue(10);
    fields->addWidget(distance);
    fields->addWidget(speed);
    fields->addWidget(plain);
    form->addRow(QStringLiteral("Value fields"), fields);

    auto* devices = new QDeviceComboBox;
    FillDeviceComboBox(devices);
    form->addRow(QStringLiteral("Devices"), devices);
    auto* noDevices = new QDeviceComboBox;
    {
        // The preferences are taken away just for this one call, to fill a box when there is no
        // device list to read. They must be back before anything else on the page asks for them.
        Preferences* saved = theApp.preferences;
        theApp.preferences = nullptr;
        FillDeviceComboBox(noDevices);
        theApp.preferences = saved;
    }
    form->addRow(QStringLiteral("No devices"), noDevices);

    auto* ports = new QDynamicComboBox;
    ports->addItems({ QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0") });
    form->addRow(QStringLiteral("Serial ports"), ports);

    auto* keys = new QKeySequenceEditCustom;
    keys->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    form->addRow(QStringLiteral("Shortcut"), keys);

    auto* tree = new QDragTreeWidget;
    tree->setHeaderLabels({ QStringLiteral("Operation"), QStringLiteral("Tool") });
    tree->setRootIsDecorated(false);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    const char* rows[][2] = { { "Pocket 1", "6 mm end mill" }, { "Profile outside", "3 mm end mill" },
        { "V-carve lettering", "60 degree V-bit" } };
    // The constructor with a tree as parent appends the item and makes the tree its owner, which
    // is why no pointer is kept.
    for (const auto& r : rows)
        new QTreeWidgetItem(tree, { QString::fromLatin1(r[0]), QString::fromLatin1(r[1]) });
    tree->setMaximumHeight(90);
    form->addRow(QStringLiteral("Drag list"), tree);

    auto* frame = new QExpandingFrame(nullptr, true);
    frame->setTitle(QStringLiteral("Advanced"));
    frame->addContentWidget(new QCheckBox(QStringLiteral("Allow all domains")));
    frame->addContentWidget(new QLineEdit(QStringLiteral("Quenmark-Tool/1.0")));
    form->addRow(QStringLiteral("Expanding frame"), frame);
    // Built with the default arguments, this frame stays shut. Its line edit is the case for which
    // unsizedChild looks at folded ancestors; without that check the wait for a laid-out page
    // would time out.
    auto* shut = new QExpandingFrame;
    shut->setTitle(QStringLiteral("Folded"));
    shut->addContentWidget(new QLineEdit);
    form->addRow(QStringLiteral("Folded frame"), shut);
    return page;
}

// Devices made here differ in DisplayName alone; they share one Name.
UserDeviceDef* makeDevice(const QString& name)
{
    auto* device = new UserDeviceDef;
    device->DisplayName = name;
    device->Name = QStringLiteral("Custom GCode");
    return device;
}

// Puts a theme and a two-device preference set into the global theApp for each test. The tests
// read them through that global, so a widget built before SetUp has finished would miss them.
class PanelPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fusion();
        // Must come before the theme is applied; otherwise TearDown would restore the themed
        // palette and later tests in the process would inherit it.
        savedPalette = QGuiApplication::palette();
        theme.theme().apply();
        theApp.theme = &theme.theme();
        savedPreferences = theApp.preferences;
        theApp.preferences = &preferences;
        preferences.DeviceList
            = { makeDevice(QStringLiteral("Shop router")), makeDevice(QStringLiteral("Bench mill")) };
        preferences.DefaultDevice = 1;
    }
    void TearDown() override
    {
        // theApp holds bare pointers to members of this fixture. They have to be replaced here,
        // before the members are destroyed, or the global would be left dangling.
        theApp.preferences = savedPreferences;
        theApp.theme = nullptr;
        QGuiApplication::setPalette(savedPalette);
    }

    LocaleGuard locale;
    // This guard and the units guard work from their constructors, so the style sheets and units
    // are ready before SetUp runs, and they are undone in reverse order after TearDown.
    ThemeGuard theme;
    ControlUnitsGuard units { 1 };
    Preferences preferences;
    Preferences* savedPreferences = nullptr;
    QPalette savedPalette;
};

TEST_F(PanelPage, HoldsEveryPanelWidget)
{
    auto page = buildPage();
    // Takes the height from the size hint but at least 720 pixels of width: a hint of 500 by 900
    // becomes 720 by 900.
    page->resize(page->sizeHint().expandedTo(QSize(720, 0)));
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The picture is taken after this wait, since a grab of a half-settled page would show widgets
    // at provisional sizes.
    expectLaidOut(page.get());
    savePicture(page.get(), "machine-panel-widgets.png");
}

TEST_F(PanelPage, SavedPositionsDialog)
{
    UserDeviceDef device;
    // The three rows cover both trailing flags: neither set, the first alone, and the second
    // alone.
    device.UserCoords = { { QStringLiteral("Tool change"), 5.0f, 400.0f, 0.0f, false, false },
        { QStringLiteral("Park"), 600.0f, 800.0f, 50.0f, true, false },
        { QStringLiteral("Fixture corner"), 25.4f, 50.8f, 0.0f, false, true } };
    // Declared after the device it points to, so the editor is destroyed first and its pointer
    // stays valid for its whole life.
    StoredCoordinatesEditor editor;
    editor.device = &device;
    editor.zAxisAvailable = true;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Looked up by object name, so renaming the list in the form breaks this test. The assertion
    // stops it before the null pointer is used.
    auto* tree = editor.findChild<QTreeWidget*>(QStringLiteral("twList"));
    ASSERT_NE(tree, nullptr);
    tree->resizeColumnToContents(0);
    // Item views take mouse input on their viewport, and rowCentre gives viewport coordinates;
    // sending the click to the tree itself would be off by the header and frame.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCentre(tree, tree->topLevelItem(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->currentItem() == tree->topLevelItem(1); }, 10000));
    expectLaidOut(&editor);
    savePicture(&editor, "saved-positions.png");
}

} // namespace
