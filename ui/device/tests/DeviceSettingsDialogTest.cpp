// The device settings dialog over the custom G-code protocol: what it shows,
// what OK stores and what it leaves alone, the feature-block checks on OK
// and on closing, the address check and the events it sends.
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "cnc/sim/SimMotionLimits.h"
#include "controls/BlockEdit.h"
#include "controls/KXLineEdit.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "net/Core_Docs.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/CustomGCodeConfig.h"
#include "ui/widgets/ProtocolSettingsUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The custom protocol with simulation limits the test gives, or none.
class SimProtocol : public Protocol_GCode_Custom
{
public:
    SimProtocol()
        : Protocol_GCode_Custom(Flavor_Grbl)
    {
    }
    // An empty sim returns false and leaves limits as the caller passed them, which plays a
    // controller that doesn't answer. A set sim is copied whole into limits.
    bool ReadSimSettings(SimMotionLimits& limits) override
    {
        if (!sim) return false;
        limits = *sim;
        return true;
    }
    // Empty again after each Open(), which builds a new SimProtocol. A test that wants an answer
    // sets it after Open(), through the fixture's protocol pointer.
    std::optional<SimMotionLimits> sim;
};

// Owns everything the dialog works on and points the global theApp at it for the length of one
// test. Tests change device first, then call Open(), because the dialog is built from the device
// as it stands at that moment.
class DeviceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Questions go to the recorder instead of the screen, so a click on OK returns at once.
        // The requests collect in messages.requests, and messages.reply is the index of the button
        // given as the answer.
        SetMessageBoxResponder(&messages);
        // The units live in a global that the dialog changes while it is open, so the earlier
        // value has to be read before SetType() overwrites it.
        unitsBefore = theApp.designUnits.type;
        theApp.designUnits.SetType(1);
        theApp.preferences = &prefs;
        theApp.currentDevice = &device;
        device.Name = QStringLiteral("Custom GCode");
        device.DisplayName = QStringLiteral("Router");
        device.GUID = QStringLiteral("AbC123xyZ9");
        device.Width = 400;
        device.Height = 300;
        // Starts with the flavour alone. A key found here after OK was therefore either put in by
        // the test or written by the dialog.
        device.Settings = QJsonObject { { "GCodeFlavor", "grbl" } };
    }
    void TearDown() override
    {
        // The dialog holds a plain pointer to the protocol, so it has to go first. Both go while
        // theApp still points at the preferences and the device.
        dialog.reset();
        protocol.reset();
        SetMessageBoxResponder(nullptr);
        theApp.designUnits.SetType(unitsBefore);
        // The preferences and the device are members of the fixture and die with it, so the
        // globals must not keep their addresses.
        theApp.preferences = nullptr;
        theApp.currentDevice = nullptr;
    }
    // Shows the dialog on the device as the openers do.
    void Open(int page = DeviceSettingsDialog::BasicSettingsPage)
    {
        // A second Open() in one test replaces the protocol on the next line. The earlier dialog
        // still points to the old one and must be gone by then.
        dialog.reset();
        protocol = std::make_unique<SimProtocol>();
        protocol->SetDevice(&device);
        dialog = std::make_unique<DeviceSettingsDialog>();
        dialog->setDevice(&device);
        dialog->setProtocol(protocol.get());
        dialog->setStartPage(page);
        // Events land in the test's list in the order they are sent. The list is not emptied by
        // Open(), so a test that opens twice clears it itself.
        dialog->sendEvent = [this](unsigned type) { events << type; };
        dialog->show();
        // Lets the layout and any queued scrolling finish, since BlockInView() and the scroll bar
        // checks read real geometry.
        QApplication::processEvents();
    }
    template<class T> T* Child(const char* name) const
    {
        // Looks widgets up by object name. A missing one is reported with that name and null is
        // returned, so tests that expect a widget to be absent call findChild() directly.
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    CustomGCodeConfig* Page() const { return Child<CustomGCodeConfig>("customCustomConfig"); }
    QCheckBox* Option(const char* key) const
    {
        // Finds the box by the settings key it edits. The cast gives null both for an unknown key
        // and for a widget that is not a check box.
        return qobject_cast<QCheckBox*>(Page()->SettingsUI()->FindWidget(QString::fromLatin1(key)));
    }
    void ChooseFlavor(int flavor) const
    {
        auto* combo = Page()->findChild<QComboBox*>(QStringLiteral("cmbFlavor"));
        ASSERT_NE(combo, nullptr);
        // Searches the item data for the flavour value, so neither the order of the list nor its
        // visible texts matter to the tests.
        combo->setCurrentIndex(combo->findData(flavor));
    }
    // Whether the block's editor lies inside the visible part of the page.
    bool BlockInView(const char* block) const
    {
        auto* area = Child<QScrollArea>("scrollCustom");
        QWidget* editor = Page()->BlockEditor(QString::fromLatin1(block));
        if (!area || !editor) return false;
        // Gives the editor's top edge in viewport coordinates: negative when it is scrolled off
        // above, at least the viewport height when it lies below. With a height of 500, y = 499
        // counts as in view and y = 500 does not. The bottom edge is not looked at.
        const QPoint top = editor->mapTo(area->viewport(), QPoint(0, 0));
        return top.y() >= 0 && top.y() < area->viewport()->height();
    }
    // Clicks the real button, so the dialog's own checks run before anything is stored.
    void PressOk() const { Child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }
    // Keeps the order in which the messages came, which lets a test check that one question
    // precedes another.
    QStringList Titles() const
    {
        QStringList titles;
        for (const MessageRequest& r : messages.requests)
            titles << r.title;
        return titles;
    }

    RecordingMessageBoxResponder messages;
    int unitsBefore = 0;
    Preferences prefs;
    UserDeviceDef device;
    // Members are destroyed in reverse order, so the dialog declared after this still goes before
    // the protocol, and both go before the device.
    std::unique_ptr<SimProtocol> protocol;
    std::unique_ptr<DeviceSettingsDialog> dialog;
    QList<unsigned> events;
};

} // namespace

TEST_F(DeviceSettingsTest, ShowsTheDeviceAndItsDefaultsOnTheFirstTab)
{
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Device settings for Router");
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentIndex(), 0);
    EXPECT_EQ(Child<QTabWidget>("twTabs")->tabText(1), "Custom G-code");
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("sbPageWidth")->value(), 400.0);
    EXPECT_EQ(Child<QDoubleSpinBox>("sbPageWidth")->suffix(), " mm");
    // A missing buffer size shows 64, not the form's 128.
    EXPECT_EQ(Child<QSpinBox>("sbTargetBuffer")->value(), 64);
    EXPECT_TRUE(Child<QCheckBox>("cbEnableBoundsWarning")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("cbLinkUnits")->isChecked());
    // The combo shows the rate with a group separator, while the settings hold the plain number
    // 115200, as the check after OK confirms.
    EXPECT_EQ(Child<QComboBox>("cbBaudRate")->currentText(), "115,200");
    // isHidden() tells whether this widget itself was hidden. isVisible() would also be false for
    // a widget on a tab that is not in front.
    EXPECT_FALSE(Child<QComboBox>("cbBaudRate")->isHidden());
    EXPECT_TRUE(Child<QSpinBox>("sbNetworkPort")->isHidden());
    EXPECT_TRUE(Child<KXLineEdit>("tbIPAddress")->isHidden());
    EXPECT_FALSE(Child<QPushButton>("pbReadSimParams")->isHidden()); // Grbl can give its limits
    EXPECT_TRUE(events.isEmpty());

    PressOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Neither key was in the settings before, so OK writes the defaults that were shown even when
    // nobody touched them.
    EXPECT_EQ(device.Settings.value("TargetBufferSize").toInt(), 64);
    EXPECT_EQ(device.Settings.value("BaudRate").toInt(), 115200);
}

TEST_F(DeviceSettingsTest, OkUntouchedKeepsWhatTheDialogDoesNotShow)
{
    // Mixes keys the dialog has no field for with link values it does show. The baud rate, flow
    // and DTR values are given outright, so the check for no events starts from known link
    // settings.
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "StartGCode", "G90" }, { "EndGCode", "M5" },
        { "Sim_FastWhiteScan", true }, { "Sim_FastWhiteScanSpeed", 123.5 }, { "AllowSettingsFetch", true },
        { "BaudRate", 250000 }, { "UseHardwareFlow", false }, { "EnableDTR", false } };
    Open();
    PressOk();
    const QJsonObject& s = device.Settings;
    EXPECT_EQ(s.value("StartGCode").toString(), "G90");
    EXPECT_EQ(s.value("EndGCode").toString(), "M5");
    EXPECT_EQ(s.value("Sim_FastWhiteScan"), QJsonValue(true));
    EXPECT_DOUBLE_EQ(s.value("Sim_FastWhiteScanSpeed").toDouble(), 123.5);
    EXPECT_EQ(s.value("AllowSettingsFetch"), QJsonValue(true));
    // Comparing with QJsonValue(false) also proves that the key exists. value() gives Undefined
    // for a missing key, and toBool() would turn that into false as well.
    EXPECT_EQ(s.value("UseG0ForOverscan"), QJsonValue(false));
    EXPECT_EQ(s.value("ForceSValueOutput"), QJsonValue(false));
    EXPECT_EQ(s.value("BaudRate").toInt(), 250000);
    EXPECT_EQ(s.value("GCodeFlavor").toString(), "grbl");
    // Nothing of the link changed: no reset, no unit events.
    EXPECT_TRUE(events.isEmpty());

    // A device without the fast-scan keys gets none.
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" } };
    Open();
    PressOk();
    EXPECT_FALSE(device.Settings.contains("Sim_FastWhiteScan"));
    EXPECT_FALSE(device.Settings.contains("Sim_FastWhiteScanSpeed"));
    // Shows that this OK did store simulation limits, so the two missing keys above are not
    // missing merely because nothing was written.
    EXPECT_TRUE(device.Settings.contains("Sim_MaxSpeedX"));
}

TEST_F(DeviceSettingsTest, InchesShowTheWidthInInchesAndCancelRestoresTheUnits)
{
    Open();
    Child<QRadioButton>("rbInMin")->click();
    auto* width = Child<QDoubleSpinBox>("sbPageWidth");
    EXPECT_EQ(width->decimals(), 3);
    // 400 / 25.4 is 15.74803..., and the box rounds to its three decimals, giving 15.748. That is
    // why so small a tolerance holds.
    EXPECT_NEAR(width->value(), 15.748, 1e-9);
    // The click changes the global units at once, before OK, so closing the dialog in any other
    // way has to undo it.
    EXPECT_EQ(theApp.designUnits.type, 3);
    dialog->reject();
    EXPECT_EQ(theApp.designUnits.type, 1);
    // The width must not be rewritten from the rounded field: 15.748 * 25.4 is 399.9992, not 400.
    EXPECT_FLOAT_EQ(device.Width, 400.0f);

    // Accepted, the width goes back in millimetres and the units stay.
    Open();
    Child<QRadioButton>("rbInMin")->click();
    width = Child<QDoubleSpinBox>("sbPageWidth");
    width->setValue(10.0);
    PressOk();
    // 10 in * 25.4 = 254 mm. The device keeps millimetres whatever unit the field shows.
    EXPECT_NEAR(device.Width, 254.0f, 1e-3);
    EXPECT_EQ(theApp.designUnits.type, 3);
    EXPECT_EQ(device.Settings.value("Units").toInt(), 3);
}

TEST_F(DeviceSettingsTest, ANetworkDeviceShowsItsPortAndNeverTheBaudRate)
{
    device.ConnectionType = 3;
    device.Info = QStringLiteral("192.168.1.20");
    // -1 means that no port is stored, and the dialog then shows 23. With 8080 stored it shows
    // 8080.
    for (const int port : { -1, 8080 }) {
        SCOPED_TRACE(port);
        // Built afresh in each pass, because the OK of the pass before stored a port and the
        // grblhal flavour. With those left in, choosing GrblHal would change nothing and no reset
        // would be due.
        device.Settings = QJsonObject { { "GCodeFlavor", "grbl" } };
        if (port > 0) device.Settings.insert("NetworkPort", port);
        Open();
        EXPECT_EQ(Child<QSpinBox>("sbNetworkPort")->value(), port > 0 ? port : 23);
        EXPECT_FALSE(Child<QSpinBox>("sbNetworkPort")->isHidden());
        EXPECT_TRUE(Child<QComboBox>("cbBaudRate")->isHidden());
        EXPECT_EQ(Child<KXLineEdit>("tbIPAddress")->text(), "192.168.1.20");
        EXPECT_TRUE(Child<QWidget>("addressStatWidget")->isHidden());
        // A change of flavour must not bring the baud rate back while the device is on the
        // network.
        ChooseFlavor(Flavor_GrblHal);
        EXPECT_TRUE(Child<QComboBox>("cbBaudRate")->isHidden());
        EXPECT_TRUE(Child<QLabel>("lblBaudRate")->isHidden());
        PressOk();
        EXPECT_EQ(device.Settings.value("NetworkPort").toInt(), port > 0 ? port : 23);
        EXPECT_EQ(device.Settings.value("GCodeFlavor").toString(), "grblhal");
        // The flavour changed: the link is reset.
        EXPECT_TRUE(events.contains(LE_RESET_DEVICE));
        // The list outlives the pass. Left full, it would satisfy the contains() check of the next
        // pass without a new event.
        events.clear();
    }
}

TEST_F(DeviceSettingsTest, AnInvalidAddressKeepsTheDialogOpenOnTheFirstTab)
{
    device.ConnectionType = 3;
    // 300 is above 255, the largest value of an address part, so the status widget appears as soon
    // as the dialog opens.
    device.Info = QStringLiteral("192.168.1.300");
    Open();
    EXPECT_FALSE(Child<QWidget>("addressStatWidget")->isHidden());
    // Leaves the first tab, so that finding index 0 after OK shows the dialog went back there by
    // itself.
    Child<QTabWidget>("twTabs")->setCurrentIndex(2);
    PressOk();
    EXPECT_EQ(Titles(), QStringList { "Device Settings" });
    EXPECT_EQ(messages.requests[0].text, "Invalid IP Address/Hostname");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentIndex(), 0);
    // OK stores this key even for an untouched dialog, so its absence shows that the refused OK
    // stopped before storing.
    EXPECT_FALSE(device.Settings.contains("TargetBufferSize"));

    auto* address = Child<KXLineEdit>("tbIPAddress");
    address->setText(QStringLiteral("router.local"));
    // QLineEdit sends textEdited for typing but not for setText(), so the handler is called here
    // by hand.
    address->onTextEdited(address->text());
    EXPECT_TRUE(Child<QWidget>("addressStatWidget")->isHidden());
    PressOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(device.Info, "router.local");
}

TEST_F(DeviceSettingsTest, TheCrlfBoxHidesForHttpFlavoursButIsStillStored)
{
    device.Settings.insert("GCodeUseCRLF", true);
    Open();
    EXPECT_FALSE(Child<QCheckBox>("cbGCodeUseCRLF")->isHidden());
    ChooseFlavor(Flavor_RRFHttp);
    EXPECT_TRUE(Child<QCheckBox>("cbGCodeUseCRLF")->isHidden());
    PressOk();
    // The hidden box keeps its tick, and OK still writes it, so going back to another flavour
    // later does not lose the choice.
    EXPECT_EQ(device.Settings.value("GCodeUseCRLF"), QJsonValue(true));
    EXPECT_EQ(device.Settings.value("GCodeFlavor").toString(), "rrf_http");
}

TEST_F(DeviceSettingsTest, AFeatureWithoutItsBlockAsksOnOk)
{
    // Only the block for switching on is given. The question after OK must therefore name Vacuum
    // Off and leave Vacuum On out.
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "HasVacuum", false },
        { "GCodeBlocks", QJsonObject { { "vacuum_on", "M8" } } } };
    Open();
    ASSERT_NE(Option("HasVacuum"), nullptr);
    Option("HasVacuum")->click();
    messages.reply = 1; // Cancel
    PressOk();
    ASSERT_EQ(Titles(), QStringList { "Missing G-code for selected settings" });
    const MessageRequest& ask = messages.requests[0];
    EXPECT_EQ(ask.buttons, (QStringList { "Continue", "Cancel" }));
    // The phrase occurs once for each feature that lacks a block, and vacuum is the one feature
    // switched on.
    EXPECT_EQ(ask.text.count("requires valid G-code in the following blocks"), 1);
    EXPECT_TRUE(ask.text.contains(
        "\nSetting \"Has Vacuum\" requires valid G-code in the following blocks:\n  - Vacuum Off\n"))
        << ask.text.toStdString();
    EXPECT_FALSE(ask.text.contains("Vacuum On"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentWidget()->objectName(), "tpCustomGCode");
    // Cancel leads the user to the gap: the custom page comes to the front, scrolled to the editor
    // of the missing block.
    EXPECT_TRUE(BlockInView("vacuum_off"));
    EXPECT_FALSE(device.Settings.contains("TargetBufferSize")); // nothing stored

    messages.reply = 0; // Continue
    PressOk();
    EXPECT_FALSE(dialog->isVisible());
    // Continue accepts the dialog but stores the feature as off, although its box was ticked when
    // OK was pressed.
    EXPECT_EQ(device.Settings.value("HasVacuum"), QJsonValue(false));
}

TEST_F(DeviceSettingsTest, TheBlockQuestionComesBeforeTheAddressWarning)
{
    device.ConnectionType = 3;
    device.Info = QStringLiteral("not an address");
    // No blocks are stored at all, so the vacuum question is due, and the address is invalid too.
    // One OK meets both checks.
    device.Settings.insert("HasVacuum", true);
    Open();
    messages.reply = 0; // Continue
    PressOk();
    EXPECT_EQ(Titles(), (QStringList { "Missing G-code for selected settings", "Device Settings" }));
    EXPECT_TRUE(dialog->isVisible());
    // Continue has already unticked the box when the address check stops the dialog, and the box
    // stays unticked.
    EXPECT_FALSE(Option("HasVacuum")->isChecked());
}

TEST_F(DeviceSettingsTest, TheCustomPageOpensAtTheFirstMissingBlock)
{
    device.Settings.insert("HasCoolant", true);
    Open(DeviceSettingsDialog::CustomGCodePage);
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentIndex(), 1);
    EXPECT_TRUE(BlockInView("coolant_on"));
    // Proves that the page had to scroll. Without this, a block that happens to lie near the top
    // would pass the check above.
    EXPECT_GT(Child<QScrollArea>("scrollCustom")->verticalScrollBar()->value(), 0);
}

TEST_F(DeviceSettingsTest, ClosingWithoutOkSwitchesOffFeaturesWithoutBlocks)
{
    device.Settings.insert("HasCoolant", true);
    Open();
    dialog->reject();
    // Closing without OK still writes to the device: a feature that lacks its blocks is switched
    // off there, and the user is told.
    EXPECT_EQ(device.Settings.value("HasCoolant"), QJsonValue(false));
    ASSERT_EQ(Titles(), QStringList { "Device Misconfiguration" });
    EXPECT_TRUE(
        messages.requests[0].text.contains("have been disabled;\n- Has Coolant\n\nThey can be enabled"))
        << messages.requests[0].text.toStdString();

    // Valid blocks: closing changes nothing and says nothing.
    messages.requests.clear();
    device.Settings.insert("HasCoolant", true);
    device.Settings.insert("GCodeBlocks", QJsonObject { { "coolant_on", "M8" }, { "coolant_off", "M9" } });
    Open(DeviceSettingsDialog::CustomGCodePage);
    EXPECT_EQ(Child<QTabWidget>("twTabs")->currentIndex(), 1);
    // With no block missing there is nothing to lead the user to, so the page stays at its top.
    EXPECT_EQ(Child<QScrollArea>("scrollCustom")->verticalScrollBar()->value(), 0);
    dialog->reject();
    EXPECT_EQ(device.Settings.value("HasCoolant"), QJsonValue(true));
    EXPECT_TRUE(messages.requests.isEmpty());
}

TEST_F(DeviceSettingsTest, LinkAndConnectionChangesSendTheirEvents)
{
    device.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "BaudRate", 115200 },
        { "UseHardwareFlow", false }, { "EnableDTR", false } };
    Open();
    Child<QCheckBox>("cbLinkUnits")->click();
    PressOk();
    // Compares the whole list, so the order counts and a reset of the link would fail the test.
    EXPECT_EQ(events,
        (QList<unsigned> {
            LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
    EXPECT_EQ(device.Settings.value("LinkDesignAndControlUnits"), QJsonValue(false));

    const char* boxes[] = { "cbHardwareFlow", "cbEnableDTR" };
    for (const char* box : boxes) {
        SCOPED_TRACE(box);
        // Cleared before Open(), so an event sent by merely opening the dialog would show up in
        // the comparison too.
        events.clear();
        Open();
        Child<QCheckBox>(box)->click();
        PressOk();
        EXPECT_EQ(events, QList<unsigned> { LE_RESET_DEVICE });
    }
    events.clear();
    Open();
    Child<QComboBox>("cbBaudRate")->setCurrentText("9,600");
    PressOk();
    EXPECT_EQ(device.Settings.value("BaudRate").toInt(), 9600);
    EXPECT_EQ(events, QList<unsigned> { LE_RESET_DEVICE });
}

TEST_F(DeviceSettingsTest, TheChecklistEditWaitsForOk)
{
    device.Checklist = QStringLiteral("Water");
    Open();
    const auto edit = [](const QString& text) {
        return [text](QDialog& d) {
            d.findChild<QPlainTextEdit*>("teChecklist")->setPlainText(text);
            d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            return d.result();
        };
    };
    dialog->runChecklist = edit(QStringLiteral("Water\nAir"));
    Child<QPushButton>("pbChecklist")->click();
    // The OK of the checklist dialog changes only what the settings dialog holds. The device gets
    // the text with the settings dialog's own OK.
    EXPECT_EQ(device.Checklist, "Water");
    dialog->reject();
    EXPECT_EQ(device.Checklist, "Water");

    Open();
    QString shown;
    dialog->runChecklist = edit(QStringLiteral("Dust"));
    Child<QPushButton>("pbChecklist")->click();
    // A second edit starts from the first.
    dialog->runChecklist = [&shown](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>("teChecklist")->toPlainText();
        // Rejecting this second edit must leave "Dust" from the first one in place, which the last
        // check reads from the device.
        return int(QDialog::Rejected);
    };
    Child<QPushButton>("pbChecklist")->click();
    EXPECT_EQ(shown, "Dust");
    PressOk();
    EXPECT_EQ(device.Checklist, "Dust");
}

TEST_F(DeviceSettingsTest, ReadFromControllerFillsTheLimitsOnlyWhenTheControllerAnswers)
{
    device.Settings.insert("Sim_MaxSpeedX", 250.0);
    Open();
    auto* speed = Child<QDoubleSpinBox>("sbMaxSpeedX");
    auto* scale = Child<QDoubleSpinBox>("sbCutSpeedScale");
    EXPECT_DOUBLE_EQ(speed->value(), 250.0);
    Child<QPushButton>("pbReadSimParams")->click();
    EXPECT_DOUBLE_EQ(speed->value(), 250.0);
    // The user is told that nothing came back.
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Read From Controller");
    EXPECT_TRUE(messages.requests[0].text.contains("unchanged")) << messages.requests[0].text.toStdString();

    SimMotionLimits limits;
    limits.MaxSpeedX = 83.0f;
    limits.SpeedFactor = 0.5f;
    // The dialog holds this same object, so setting sim between the two clicks turns a silent
    // controller into one that answers.
    protocol->sim = limits;
    Child<QPushButton>("pbReadSimParams")->click();
    EXPECT_DOUBLE_EQ(speed->value(), 83.0);
    // The field shows the factor as a percentage: 0.5 appears as 50, and OK stores it as 0.5
    // again.
    EXPECT_DOUBLE_EQ(scale->value(), 50.0);
    EXPECT_EQ(messages.requests.size(), 1);
    PressOk();
    EXPECT_DOUBLE_EQ(device.Settings.value("Sim_MaxSpeedX").toDouble(), 83.0);
    EXPECT_DOUBLE_EQ(device.Settings.value("Sim_SpeedFactor").toDouble(), 0.5);
}

TEST_F(DeviceSettingsTest, AProtocolWithoutGCodeShowsAndStoresOnlyWhatItHas)
{
    // "No Machine" names no registered descriptor and speaks no G-code.
    Protocol_Dummy none;
    dialog = std::make_unique<DeviceSettingsDialog>();
    dialog->setDevice(&device);
    dialog->setProtocol(&none);
    dialog->sendEvent = [this](unsigned type) { events << type; };
    dialog->show();
    QApplication::processEvents();
    auto* tabs = Child<QTabWidget>("twTabs");
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "Additional Settings");
    // Calls findChild() directly, because Child() would report the missing page as a failure.
    EXPECT_EQ(dialog->findChild<CustomGCodeConfig*>(), nullptr);
    EXPECT_FALSE(Child<QDoubleSpinBox>("sbPageWidth")->isEnabled());
    for (const char* name :
        { "cbEnableDTR", "sbSValueMax", "cbBaudRate", "sbNetworkPort", "pbReadSimParams" })
        EXPECT_TRUE(Child<QWidget>(name)->isHidden()) << name;
    // setValue() works on a disabled box too, so the field really holds 900 when OK is pressed.
    // The width must stay 400 all the same.
    Child<QDoubleSpinBox>("sbPageWidth")->setValue(900);
    PressOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(device.Width, 400.0f);
    for (const char* key :
        { "EnableDTR", "BaudRate", "TransferMode", "TargetBufferSize", "UseG0ForOverscan" })
        EXPECT_FALSE(device.Settings.contains(key)) << key;
    EXPECT_EQ(device.Settings.value("ForceSValueOutput"), QJsonValue(false));
    EXPECT_EQ(device.Settings.value("GCodeFlavor").toString(), "grbl");
}

// One look at the dialog (saved when QM_SCREENSHOT_DIR is set).
TEST_F(DeviceSettingsTest, Screenshot)
{
    device.ConnectionType = 3;
    device.Info = QStringLiteral("192.168.1.20");
    Open();
    dialog->resize(1008, 776);
    QApplication::processEvents();
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    auto* tabs = Child<QTabWidget>("twTabs");
    // Each tab is painted and checked even when no folder is set; only the saving depends on the
    // folder.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const QImage picture = dialog->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        if (!folder.isEmpty()) {
            EXPECT_TRUE(
                picture.save(QDir(folder).filePath(QStringLiteral("DeviceSettingsDialog-%1.png").arg(i))));
        }
    }
}

namespace {

// A URL handler is called by the name of its slot, so this needs Q_OBJECT and a real slot, and the
// .moc file included at the end of the source.
class HelpRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

} // namespace

TEST_F(DeviceSettingsTest, F1OpensTheHelpTopicAndGoesNoFurther)
{
    Open();
    // The build names no documentation site by default; this one has one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    Core_Docs* savedDocs = TheDocs;
    TheDocs = &docs;
    HelpRecorder recorder;
    // Both schemes go to the recorder, so the test opens no browser whichever one the address
    // uses.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");

    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent() delivers at once and does not take the event over, so an event on the stack will
    // do and can be examined afterwards.
    QApplication::sendEvent(dialog.get(), &f1);
    // The dialog's own handling would have ignored the key and passed it on.
    EXPECT_TRUE(f1.isAccepted());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(docs.Url(QStringLiteral("DeviceSettings"))));
    EXPECT_TRUE(dialog->isVisible());

    // Other keys still reach it: Escape closes the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(recorder.opened.size(), 1);

    // The handlers and TheDocs refer to locals of this test, so they are put back before those go
    // out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    TheDocs = savedDocs;
}

#include "DeviceSettingsDialogTest.moc"
