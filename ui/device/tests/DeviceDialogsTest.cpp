// The small device dialogs: the job checklist editor, the axis calibration,
// the start-up question without a device, and the extensions tab.
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/CalibrateSingleAxisDialog.h"
#include "ui/device/widgets/ChecklistEditDialog.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"
#include "ui/device/widgets/InitialDeviceDialog.h"
#include "ui/device/widgets/PendantBindingPanel.h"
#include "ui/device/widgets/PendantControlWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Edits the dialog's text as a user would, then presses OK or Cancel.
int RunChecklist(QDialog& dialog, const std::function<void(QPlainTextEdit*)>& edit, bool ok)
{
    // A missing widget gives -1, which is neither Accepted (1) nor Rejected (0), so a renamed
    // widget cannot pass for a real answer. The dialog is then left without any button pressed.
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("teChecklist"));
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!text || !box) return -1;
    if (edit) edit(text);
    // The click is handled before it returns, so result() already holds the answer on the next
    // line. No exec() runs here, which keeps the test from blocking in a modal loop.
    box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    return dialog.result();
}

} // namespace

TEST(ChecklistEditDialog, StoresOnlyAnAcceptedChange)
{
    // Ends on the very text it began with, though six keys were pressed. The row that uses it
    // expects no change, so what counts is the final text and not whether the user typed.
    const auto typeAndDelete = [](QPlainTextEdit* t) {
        t->moveCursor(QTextCursor::End);
        QTest::keyClicks(t, "abc");
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(t, Qt::Key_Backspace);
    };
    const auto replace = [](QPlainTextEdit* t) { t->setPlainText(QStringLiteral("Air on")); };
    // Clears through the keyboard as a user would. An empty checklist is a valid new value, and
    // its row expects it to be stored over the old text.
    const auto clear = [](QPlainTextEdit* t) {
        t->selectAll();
        QTest::keyClick(t, Qt::Key_Delete);
    };
    // In each row, "changed" is the expected return value of EditDeviceChecklist and "stored" the
    // device's checklist afterwards. Rows that report no change must leave both original lines in
    // place.
    const struct
    {
        const char* name;
        std::function<void(QPlainTextEdit*)> edit;
        bool ok;
        bool changed;
        const char* stored;
    } cases[] = {
        { "OK without typing", nullptr, true, false, "Water on\nDust shoe" },
        { "typing and deleting", typeAndDelete, true, false, "Water on\nDust shoe" },
        { "new text", replace, true, true, "Air on" },
        { "cleared text", clear, true, true, "" },
        { "cancelled change", replace, false, false, "Water on\nDust shoe" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per row keeps a text stored by one row, such as "Air on", from becoming the
        // starting text of the next.
        UserDeviceDef device;
        device.Checklist = QStringLiteral("Water on\nDust shoe");
        // The callback is handed the dialog and its return value is the dialog's answer, so
        // RunChecklist takes the place of a user at a modal window.
        const bool changed = ChecklistEditDialog::EditDeviceChecklist(
            &device, nullptr, [&](QDialog& d) { return RunChecklist(d, c.edit, c.ok); });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(device.Checklist, QString::fromUtf8(c.stored));
    }
}

TEST(ChecklistEditDialog, ReportsModificationAndResult)
{
    UserDeviceDef device;
    device.Checklist = QStringLiteral("Vacuum");
    ChecklistEditDialog dialog;
    dialog.SetDevice(&device);
    EXPECT_EQ(dialog.windowTitle(), "Job Checklist");
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("teChecklist"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "Vacuum");
    // Loading the device's text must not count as an edit, or an untouched dialog would already
    // report a change.
    EXPECT_FALSE(dialog.IsModified());
    text->setPlainText(QStringLiteral("Vacuum, goggles"));
    EXPECT_TRUE(dialog.IsModified());
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // After Cancel the editor's "Vacuum, goggles" is dropped: ResultText gives back the loaded
    // text, so a caller that reads it without checking the result still gets the old checklist.
    EXPECT_EQ(dialog.ResultText(), "Vacuum");
    EXPECT_EQ(device.Checklist, "Vacuum");
    // Without a device nothing is edited.
    EXPECT_FALSE(ChecklistEditDialog::EditDeviceChecklist(nullptr, nullptr, [](QDialog&) { return 1; }));
}

TEST(CalibrateSingleAxisDialog, AdjustsFromRequestedAndMeasuredSizes)
{
    // The adjusted size is current * requested / measured: 80 * 100 / 98 = 81.63 and 250 * 50 /
    // 100 = 125. A measured size of 0 gives 0.00 instead of a division by zero, and a current
    // value of 0 stays 0.
    const struct
    {
        double requested, measured, current;
        const char* shown;
    } cases[] = {
        { 100, 98, 80, "81.63" },
        { 100, 0, 80, "0.00" },
        { 50, 100, 250, "125.00" },
        { 100, 100, 0, "0.00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CalibrateSingleAxisDialog dialog;
        dialog.SetCurrent(c.current);
        // Nothing is pressed after the two values are set, so the adjusted box has to follow its
        // inputs by itself.
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbRequested"))->setValue(c.requested);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbMeasured"))->setValue(c.measured);
        auto* adjusted = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sbAdjusted"));
        // Comparing the text, not the value, also pins how the box shows it: two decimals, a point
        // as separator and no unit. The box is disabled because its value is an output.
        EXPECT_EQ(adjusted->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(adjusted->isEnabled());
        // Formatting to two decimals first lets the test hold for 81.63 as well as for an
        // unrounded 81.6326..., which an exact comparison of doubles would not.
        EXPECT_EQ(QString::number(dialog.Adjusted(), 'f', 2), QString::fromLatin1(c.shown));
    }
    // A dialog on which nothing was set has its window title but an empty heading.
    CalibrateSingleAxisDialog fresh;
    EXPECT_EQ(fresh.windowTitle(), "Calibrate Axis");
    EXPECT_TRUE(fresh.findChild<QLabel*>(QStringLiteral("lblTitle"))->text().isEmpty());
}

TEST(InitialDeviceDialog, AnswersItsButtonsAndEscape)
{
    // Escape shares the result 0 with pbGoBack, so a caller cannot tell the two apart and
    // dismissing the dialog never means "no device" or "quit". A null button name selects the
    // Escape row.
    const struct
    {
        const char* button;
        int result;
    } cases[] = { { "pbGoBack", 0 }, { "pbNoDevice", 1 }, { "pbQuit", 2 }, { nullptr, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        InitialDeviceDialog dialog;
        dialog.show();
        // A new dialog's result is already 0, the value two of the rows expect. Starting from -1
        // makes those rows fail if the button or key does nothing.
        dialog.setResult(-1);
        if (c.button)
            dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_FALSE(dialog.isVisible());
    }
    InitialDeviceDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Device Setup Required");
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("pbQuit"))->text(), "Quit Quenmark");
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("lblMsg"))->text().startsWith("Quenmark requires"));
}

namespace {

// A pendant panel that records what the tab asks of it.
class FakePendantPanel : public PendantBindingPanel
{
public:
    void SetDevice(UserDeviceDef* d) override { device = d; }
    // The comma operator counts the call first and then returns changeOnApply. With its default of
    // false the panel reports no change of its own, so a restart seen in a test comes from the
    // port settings.
    bool Apply() override { return ++applied, changeOnApply; }
    UserDeviceDef* device = nullptr;
    int applied = 0;
    bool changeOnApply = false;
};

// Replaces the tab's static hooks so that no real port is probed and no server is restarted. Tests
// steer the first through "busy" and read the second from "restarts".
class ExtensionsTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks are static and outlive each test. They have to be put back in TearDown because
        // the lambdas below capture this fixture, which is destroyed after the test.
        savedFree = DeviceExtensionsTab::portIsFree;
        savedRestart = DeviceExtensionsTab::restartApiServers;
        // Looks at "busy" on each call, so a test may add ports between two SetDevice calls and
        // the next search sees them.
        DeviceExtensionsTab::portIsFree = [this](int port) { return !busy.count(port); };
        DeviceExtensionsTab::restartApiServers
            = [this](UserDeviceDef* d, const DeviceExtensionsTab::Changes& c) {
                  // Keeps the device and the api flag of each call, in call order. The flag tells
                  // a restart after changed port settings from one made without a change.
                  restarts << std::make_pair(d, c.api);
              };
        theApp.preferences = &preferences;
    }
    void TearDown() override
    {
        DeviceExtensionsTab::portIsFree = savedFree;
        DeviceExtensionsTab::restartApiServers = savedRestart;
        // Both globals may point at members of this fixture, which are about to be destroyed.
        theApp.preferences = nullptr;
        theApp.currentDevice = nullptr;
    }
    // Gives null if no child has both this name and this type. Most callers use the pointer at
    // once, so renaming a widget in the tab crashes these tests instead of failing a check.
    template<class T> T* child(const char* name) { return tab.findChild<T*>(QString::fromLatin1(name)); }

    std::function<bool(int)> savedFree;
    std::function<void(UserDeviceDef*, const DeviceExtensionsTab::Changes&)> savedRestart;
    std::set<int> busy;
    QList<std::pair<UserDeviceDef*, bool>> restarts;
    Preferences preferences;
    UserDeviceDef device;
    // Declared last, so it is destroyed first, while the device and preferences it was given still
    // exist. It is also constructed before SetUp runs, so its constructor does not see the
    // replaced hooks; only later calls such as SetDevice do.
    DeviceExtensionsTab tab;
};

} // namespace

TEST_F(ExtensionsTabTest, ProposesAFreePortWithoutStoringIt)
{
    // With 20000 and 20001 taken, the search upwards from 20000 must land on 20002.
    busy = { 20000, 20001 };
    tab.SetDevice(&device);
    EXPECT_EQ(child<QSpinBox>("sbFixedPort")->value(), 20002);
    EXPECT_TRUE(tab.PortAutoChosen());
    EXPECT_FALSE(child<QSpinBox>("sbFixedPort")->isEnabled());
    EXPECT_FALSE(child<QLabel>("lblFixedPort")->isEnabled());
    EXPECT_TRUE(child<QLabel>("lblNetworkStatus")->text().isEmpty());
    // The box shows 20002 but the switch is off and nobody chose the port. Apply therefore reports
    // no change and leaves the device at 0, which means a later SetDevice searches again.
    const auto changes = tab.Apply();
    EXPECT_FALSE(changes.api);
    EXPECT_EQ(device.RestAppApiPort, 0);
    EXPECT_FALSE(device.RestAppApiEnabled);

    // Every port taken: none is proposed.
    for (int p = 20000; p < 20100; ++p)
        busy.insert(p);
    // A second device without a port makes the tab search anew. The loop above took 20000 to
    // 20099, and 20100 is still free, so the 0 also shows that the search ends after those hundred
    // ports.
    UserDeviceDef other;
    tab.SetDevice(&other);
    EXPECT_EQ(child<QSpinBox>("sbFixedPort")->value(), 0);
}

TEST_F(ExtensionsTabTest, SwitchingTheFixedPortOnShowsItsStatus)
{
    tab.SetDevice(&device);
    ASSERT_EQ(child<QSpinBox>("sbFixedPort")->value(), 20000);
    child<QCheckBox>("cbEnableFixedPort")->setChecked(true);
    EXPECT_TRUE(child<QSpinBox>("sbFixedPort")->isEnabled());
    EXPECT_TRUE(child<QLabel>("lblFixedPort")->isEnabled());
    EXPECT_EQ(child<QLabel>("lblNetworkStatus")->text(), "Port 20000 - Local Access Only");
    EXPECT_EQ(child<QLabel>("lblNetworkStatus")->toolTip(),
        "Local vs external system API access is set under Settings > Extensions.");
    preferences.RestAllowNetwork = true;
    // The preference is set behind the tab's back, so the status has to be refreshed by hand. Only
    // the access part of the text changes; the port stays.
    tab.UpdatePortStatus();
    EXPECT_EQ(child<QLabel>("lblNetworkStatus")->text(), "Port 20000 - Externally Accessible");

    const auto changes = tab.Apply();
    // The proposed port 20000 is stored this time because the switch is on, unlike a proposal left
    // with the switch off.
    EXPECT_TRUE(changes.api);
    EXPECT_TRUE(device.RestAppApiEnabled);
    EXPECT_EQ(device.RestAppApiPort, 20000);
    // The api settings did change, but theApp.currentDevice is null here. A restart needs both a
    // change and the edited device being the current one.
    EXPECT_TRUE(restarts.isEmpty()) << "not the current device";

    child<QCheckBox>("cbEnableFixedPort")->setChecked(false);
    EXPECT_TRUE(child<QLabel>("lblNetworkStatus")->text().isEmpty());
    EXPECT_TRUE(child<QLabel>("lblNetworkStatus")->toolTip().isEmpty());
    EXPECT_FALSE(child<QSpinBox>("sbFixedPort")->isEnabled());
}

TEST_F(ExtensionsTabTest, AChosenPortIsStoredEvenWhileOff)
{
    tab.SetDevice(&device);
    // Setting the value turns the proposal into a choice. That is what lets Apply store 20555
    // although the switch is still off.
    child<QSpinBox>("sbFixedPort")->setValue(20555);
    EXPECT_FALSE(tab.PortAutoChosen());
    tab.Apply();
    EXPECT_EQ(device.RestAppApiPort, 20555);
    EXPECT_FALSE(device.RestAppApiEnabled);

    // A stored port is shown as it is, not proposed.
    tab.SetDevice(&device);
    EXPECT_EQ(child<QSpinBox>("sbFixedPort")->value(), 20555);
    EXPECT_FALSE(tab.PortAutoChosen());
    EXPECT_FALSE(tab.Apply().api) << "nothing changed";
}

TEST_F(ExtensionsTabTest, TheCurrentDeviceRestartsItsServersAfterAChange)
{
    auto* panel = new FakePendantPanel;
    // The panel has to be in place before SetDevice, which passes the device on to it.
    tab.SetPendantPanel(panel);
    EXPECT_EQ(tab.PendantPanel(), panel);
    // The same pointer as the edited device, which is the condition for Apply to restart the
    // servers.
    theApp.currentDevice = &device;
    // Switch and port are stored before the tab loads the device, so the first Apply compares
    // equal values and has nothing to report.
    device.RestAppApiEnabled = true;
    device.RestAppApiPort = 20400;
    tab.SetDevice(&device);
    EXPECT_EQ(panel->device, &device);
    tab.Apply();
    EXPECT_TRUE(restarts.isEmpty()) << "unchanged settings restart nothing";

    child<QSpinBox>("sbFixedPort")->setValue(20401);
    tab.Apply();
    // Going from 20400 to 20401 gives exactly one restart. The ASSERT guards the index access
    // below it.
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].first, &device);
    EXPECT_TRUE(restarts[0].second);

    // The pendant asking to bind applies the port at once and is passed on.
    QList<UserDeviceDef*> relayed;
    QObject::connect(&tab, &DeviceExtensionsTab::bindRequested, [&](UserDeviceDef* d) { relayed << d; });
    child<QSpinBox>("sbFixedPort")->setValue(20402);
    // Emits the panel's signal directly, as its button would cause. The test does not call Apply
    // itself, so 20402 can reach the device only through the tab's handling of the signal, which
    // also raises the restarts from one to two.
    emit panel->bindRequested(&device);
    EXPECT_EQ(relayed, QList<UserDeviceDef*> { &device });
    EXPECT_EQ(device.RestAppApiPort, 20402);
    EXPECT_EQ(restarts.size(), 2);
    // Binding again with nothing changed still reaches the owner, which pairs.
    emit panel->bindRequested(&device);
    // A plain Apply without changes restarts nothing, but a bind request calls the hook each time.
    // The api flag is false here because 20402 was already stored.
    ASSERT_EQ(restarts.size(), 3);
    EXPECT_FALSE(restarts[2].second);
}

TEST_F(ExtensionsTabTest, FerryloftIsOfferedOnlyWhereAvailable)
{
    // The fixture does not cover this hook, so the test saves it and puts it back itself.
    const auto saved = DeviceExtensionsTab::ferryloftAvailable;
    DeviceExtensionsTab::ferryloftAvailable = nullptr;
    device.Settings.insert(QStringLiteral("EnableFerryloft"), true);
    tab.SetDevice(&device);
    auto* box = child<QCheckBox>("cbFerryloft");
    EXPECT_FALSE(box->isChecked());
    // isHidden() looks at the widget's own flag. The tab is never shown, so isVisible() would be
    // false whether the box was offered or not.
    EXPECT_TRUE(box->isHidden());
    // Saving writes the box's state, not the loaded setting: the stored true becomes false because
    // the hidden box is unchecked.
    tab.SaveToDevice(&device);
    EXPECT_FALSE(device.Settings.value(QStringLiteral("EnableFerryloft")).toBool());
    // Passing no device must simply do nothing; the call is here to show that it returns.
    tab.SaveToDevice(nullptr);
    DeviceExtensionsTab::ferryloftAvailable = saved;
}

// Out of release mode the switch is offered for the devices of a G-code
// protocol, whose files the receiver app takes.
TEST_F(ExtensionsTabTest, FerryloftIsOfferedForGCodeDevices)
{
    // releaseMode is a global that later tests would inherit, hence the save here and the restore
    // after the loop.
    const bool savedRelease = theApp.releaseMode;
    auto* box = child<QCheckBox>("cbFerryloft");
    const struct
    {
        const char* protocol;
        bool release;
        bool offered;
    } rows[] = { { "Custom GCode", false, true }, { "Custom GCode", true, false },
        { "No Such Protocol", false, false } };
    for (const auto& row : rows) {
        theApp.releaseMode = row.release;
        // The protocol follows from the device's name, so name, setting and release mode must all
        // be in place before SetDevice works out whether to offer the switch.
        device.Name = QString::fromLatin1(row.protocol);
        // Set to true for each row, so a row that ends unchecked does so because the switch is not
        // offered and not because the device had it off.
        device.Settings.insert(QStringLiteral("EnableFerryloft"), true);
        tab.SetDevice(&device);
        EXPECT_EQ(!box->isHidden(), row.offered) << row.protocol << row.release;
        EXPECT_EQ(box->isChecked(), row.offered) << row.protocol << row.release;
    }
    theApp.releaseMode = savedRelease;
}

TEST_F(ExtensionsTabTest, ThePendantSwitchAndItsBindButton)
{
    // No panel was set here, so this is the one the tab comes with.
    auto* panel = qobject_cast<PendantControlWidget*>(tab.PendantPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("pPendantControl"));
    auto* enable = child<QCheckBox>("cbEnablePendant");
    auto* bind = child<QPushButton>("pbBindPendant");
    ASSERT_TRUE(enable && bind);
    EXPECT_EQ(bind->text(), QStringLiteral("Bind Pendant"));
    EXPECT_EQ(bind->toolTip(), QStringLiteral("Show a QR code to pair a pendant with this device."));
    EXPECT_FALSE(panel->Apply()); // no device
    EXPECT_FALSE(bind->isEnabled());

    device.RestPendantEnabled = true;
    tab.SetDevice(&device);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(bind->isEnabled());
    // Two toggles bring the box back to the device's value. Apply compares with the device and
    // does not count clicks, so it reports no change.
    enable->toggle();
    enable->toggle();
    EXPECT_FALSE(panel->Apply()); // back where it was
    enable->setChecked(false);
    EXPECT_FALSE(bind->isEnabled());
    EXPECT_TRUE(panel->Apply());
    EXPECT_FALSE(device.RestPendantEnabled);

    // The button asks the tab's owner to pair with this device.
    enable->setChecked(true);
    QList<UserDeviceDef*> asked;
    QObject::connect(&tab, &DeviceExtensionsTab::bindRequested, [&](UserDeviceDef* d) { asked << d; });
    // The switch was turned on again first because click() does nothing on a disabled button. The
    // request goes from the button through the panel to the tab's own signal, carrying the device
    // the tab was given.
    bind->click();
    EXPECT_EQ(asked, QList<UserDeviceDef*> { &device });
}
