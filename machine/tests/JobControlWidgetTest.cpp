// The job-control dock: its buttons, the status line and the device and port row.
#include "machine/tests/JobControlTestSupport.h"

#include "app/CurrentDeviceOwner.h"
#include "app/IconTheme.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

using JobControlDock = DockFixture;

TEST_F(JobControlDock, FormCarriesTheNamedControls)
{
    EXPECT_EQ(dock->windowTitle(), "Job Control");
    for (const char* name :
        { "lsLaserStatus", "pbPause", "pbResume", "pbStop", "pbStart", "pbSendFile", "pbFrame", "pbOFrame",
            "pbSaveToUFile", "pbRunFile", "pbHome", "pbShowLaserPos", "cbChangeViewSpace", "cbAskForSentName",
            "pbDevices", "cbSerialPort", "cbDeviceList", "pbOperationsVsEditMode", "cbRequireControlMode" })
        EXPECT_NE(dock->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form().pbSendFile->shortcut(), QKeySequence("Alt+Shift+S"));
    EXPECT_TRUE(form().pbOperationsVsEditMode->isCheckable());
    // isHidden() asks about the control itself. isVisible() would be false for every control here,
    // as the dock is not shown.
    EXPECT_TRUE(form().cbChangeViewSpace->isHidden());
    EXPECT_FALSE(form().pbSendFile->icon().isNull());
}

// Begins in edit mode with the device still requiring control mode. The first click is spent on
// the switch and requests no job; the host's flip lets the second click go through.
TEST_F(JobControlDock, FirstStartOnlyEntersControlModeWhenRequired)
{
    PathShape* rect = AddRect(10, 10);
    AddProfile("Profile", { rect });
    host.controlMode = false;
    theApp.toolModel.state().SetFlagA(true);
    form().pbStart->click();
    EXPECT_EQ(host.actions(), QStringList { "ToggleMode" });
    form().pbStart->click();
    // The list still holds the first click's entry because calls was not cleared. The number is
    // the job mode: Start asks for 1, Send for 2 and saving to a single file for 3.
    EXPECT_EQ(host.actions(), QStringList({ "ToggleMode", "RequestJob 1", "RaiseControlDock" }));

    // Off: the edit view starts at once.
    host.calls.clear();
    host.controlMode = false;
    SetDevice("RequireControlModeForSend", false);
    form().pbStart->click();
    EXPECT_EQ(host.actions(), QStringList({ "RequestJob 1", "RaiseControlDock" }));
}

// It takes both the monitor being off and the preference to block the buttons; the second half
// drops the preference and leaves the monitor off.
TEST_F(JobControlDock, MonitorOffMakesTheJobButtonsOnlyLog)
{
    theApp.toolModel.state().SetFlagA(true);
    dock->SetMonitorOff(true);
    preferences.IgnoreStartIfMonitorOff = true;
    ToolSettings& tools = theApp.toolModel.settings();
    // Serves as a witness: Stop switches the spindle off, so a spindle still on shows that Stop's
    // work was skipped, not just its protocol call.
    tools.setSpindleEnabled(true, nullptr);
    for (QPushButton* button : { form().pbStart, form().pbPause, form().pbResume, form().pbStop })
        button->click();
    EXPECT_TRUE(host.actions().isEmpty());
    EXPECT_TRUE(protocol.calls.isEmpty());
    EXPECT_TRUE(tools.spindleEnabled()) << "Stop did not run";

    // Without the preference the monitor state changes nothing.
    preferences.IgnoreStartIfMonitorOff = false;
    form().pbStart->click();
    form().pbStop->click();
    // value(0) gives an empty string when nothing was recorded, so a failure is reported instead
    // of reading past the end.
    EXPECT_EQ(host.actions().value(0), "RequestJob 1");
    EXPECT_EQ(protocol.calls, QStringList { "Stop" });
}

TEST_F(JobControlDock, SerialDeviceWithoutPortOrProtocolAsksForAPort)
{
    theApp.protocol = nullptr;
    device.ConnectionType = ConnectionType_Serial;
    form().cbSerialPort->addItem("(Choose)", "(Choose)");
    form().pbStart->click();
    // ASSERT and not EXPECT, because the next check reads boxes[0], which does not exist if no box
    // came up.
    ASSERT_EQ(boxes.titles(), QStringList { "No communication port chosen" });
    EXPECT_EQ(boxes.boxes[0].text,
        "Please choose a communication port to connect to\nin the drop down that says "
        "'(Choose)' in the Device window.");
    EXPECT_TRUE(host.actions().isEmpty());

    // A network device without a protocol: nothing at all.
    boxes.boxes.clear();
    device.ConnectionType = ConnectionType_TCP;
    form().pbStart->click();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(JobControlDock, BusyProtocolIgnoresStartAndFrameBeforeStartFrames)
{
    // The frame is the bounding rectangle of the points: corners 10,10 and 20,30 give x 10, y 10,
    // width 10, height 20.
    host.framePoints[0] = { { 10, 10 }, { 20, 30 } };
    protocol.busy = true;
    form().pbStart->click();
    form().pbFrame->click();
    EXPECT_TRUE(host.actions().isEmpty());

    protocol.busy = false;
    // With this setting the click on Start traces the frame and does not request the job in the
    // same step.
    SetDevice("RequireFrameBeforeStart", true);
    form().pbStart->click();
    EXPECT_EQ(host.actions(), QStringList { "FrameRectangle 10 10 10 20" });
}

TEST_F(JobControlDock, FrameFallsBackToSelectionOrAllOperations)
{
    const QList<QPointF> selected { { 1, 1 }, { 5, 4 } };
    const QList<QPointF> all { { 0, 0 }, { 50, 50 } };
    // Kind 0, the points asked for first, is left empty so that Frame has to fall back: kind 2
    // holds the selection's points, kind 1 those of all operations.
    host.framePoints[1] = all;
    host.framePoints[2] = selected;

    // A selection is framed without a question.
    host.selection = true;
    form().pbFrame->click();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // Points 1,1 and 5,4 give width 4 and height 3, which shows that kind 2 was used and not kind
    // 1.
    EXPECT_EQ(host.actions(), QStringList { "FrameRectangle 1 1 4 3" });

    // Nothing selected: asked, default No.
    host.selection = false;
    host.calls.clear();
    form().pbFrame->click();
    ASSERT_EQ(boxes.titles(), QStringList { "No Operations set to output" });
    EXPECT_EQ(boxes.boxes[0].text,
        "There are no operations currently set to be output,\n or they were discarded for being out of "
        "bounds.<br>  Would you like to Frame <u>All Operations</u> instead?");
    // The script is empty, so the responder gives this default, 1. That is why nothing was framed
    // after the question.
    EXPECT_EQ(boxes.boxes[0].defaultIndex, 1);
    EXPECT_TRUE(host.actions().isEmpty());

    // Answers the next box with button 0, which accepts. The points of kind 1 then give 0 0 50 50.
    boxes.script = { 0 };
    form().pbFrame->click();
    EXPECT_EQ(host.actions(), QStringList { "FrameRectangle 0 0 50 50" });
}

TEST_F(JobControlDock, FrameLeavingTheStockAsksFirst)
{
    // One point at x = -5 lies left of the stock's edge at 0, which is enough to raise the
    // question.
    host.framePoints[0] = { { -5, 10 }, { 20, 30 } };
    form().pbFrame->click();
    ASSERT_EQ(boxes.titles(), QStringList { "Cut out of bounds" });
    EXPECT_EQ(boxes.boxes[0].text, "Cut might be out of bounds - Start Framing anyway?");
    EXPECT_EQ(boxes.boxes[0].defaultIndex, 1);
    EXPECT_TRUE(host.actions().isEmpty());
    boxes.script = { 0 };
    form().pbFrame->click();
    // The accepted frame is not clipped to the stock: it starts at -5 and is 25 wide, up to x =
    // 20.
    EXPECT_EQ(host.actions(), QStringList { "FrameRectangle -5 10 25 20" });
}

// Unlike pbFrame, this button passes the points on as they are and not their bounding rectangle,
// so the record shows a count of 3.
TEST_F(JobControlDock, RubberBandFrameRunsAlongThePoints)
{
    host.framePoints[0] = { { 10, 10 }, { 20, 10 }, { 15, 30 } };
    form().pbOFrame->click();
    // Points alone are not enough: the host would supply three, yet an empty page stops the click.
    EXPECT_TRUE(host.actions().isEmpty()) << "needs shapes on the page";

    AddRect(10, 10);
    form().pbOFrame->click();
    EXPECT_EQ(host.actions(), QStringList { "FramePoints 3" });
    EXPECT_TRUE(host.calls.contains("VariableText 1"));
    // The last such call has to be the one switching it off, otherwise variable text output would
    // stay on after framing.
    EXPECT_EQ(host.calls.filter("VariableText").last(), "VariableText 0");

    // Nothing at all: asked, then told there is nothing to output.
    host.framePoints.clear();
    host.calls.clear();
    // A single answer for two boxes: 0 accepts framing all operations, and the second box, which
    // reports that there is still nothing, takes its default.
    boxes.script = { 0 };
    form().pbOFrame->click();
    EXPECT_EQ(boxes.titles(), QStringList({ "No Operations set to output", "Nothing to Output" }));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("There are no operations currently set to be output,<br> or"));
    EXPECT_TRUE(host.actions().isEmpty());
}

TEST_F(JobControlDock, StopClearsSpindleAndOnlyTheAuxiliariesThatAreOn)
{
    ToolSettings& tools = theApp.toolModel.settings();
    tools.setSpindleEnabled(true, nullptr);
    tools.setVacuumEnabled(true, nullptr);
    // Disabled by hand, as it would be while a job runs, to show that Stop gives the control back.
    form().pbFrame->setEnabled(false);
    // Created after the two switches were turned on, so those changes are not counted. Spindle and
    // vacuum going off make the 2 expected below.
    QSignalSpy changes(&tools, &ToolSettings::updated);
    theApp.streamLine = 42;
    host.calls.clear();
    form().pbStop->click();
    EXPECT_EQ(protocol.calls, QStringList { "Stop" });
    EXPECT_FALSE(tools.spindleEnabled());
    EXPECT_FALSE(tools.vacuumEnabled());
    EXPECT_FALSE(tools.coolantEnabled());
    EXPECT_EQ(changes.count(), 2) << "the coolant, off already, sends no change";
    // The signal's first argument tells who made the change. It has to be the dock, since the
    // setters above were called with nullptr.
    EXPECT_EQ(changes.at(0).at(0).value<void*>(), dock.get());
    EXPECT_EQ(theApp.streamLine.load(), 0);
    EXPECT_TRUE(form().pbFrame->isEnabled());
    // The job commands come back only as far as the project allows.
    EXPECT_TRUE(host.calls.contains("UpdateStartButton"));

    // Disconnected: nothing.
    protocol.calls.clear();
    // Only the connection is gone here; theApp.protocol is still set. The dock has to ask the
    // protocol whether it is connected before sending Stop.
    protocol.connected = false;
    form().pbStop->click();
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST_F(JobControlDock, SendConfirmsChecklistAndCopiesTheNameQuestion)
{
    // A click on the box is the project's choice at once, for every upload.
    project->askForSendName = true;
    // Cleared so that the flag checked below can only come from what follows.
    project->modified = false;
    form().cbAskForSentName->setChecked(true);
    form().cbAskForSentName->click();
    EXPECT_FALSE(project->askForSendName);
    EXPECT_TRUE(project->modified);
    form().cbAskForSentName->click();
    EXPECT_TRUE(project->askForSendName);

    project->askForSendName = true;
    // setChecked() sends no clicked signal, unlike click(). Whatever the project held before,
    // after Send it has to match the box, which is false.
    form().cbAskForSentName->setChecked(false);
    form().pbSendFile->click();
    EXPECT_FALSE(project->askForSendName);
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(host.actions(), QStringList { "RequestJob 2" });

    host.calls.clear();
    // With the checklist on, Send asks first. The box is answered with its default, which
    // declines, so no job is requested.
    SetDevice("Checklist", true);
    device.Checklist = "Goggles on";
    form().pbSendFile->click();
    EXPECT_EQ(boxes.titles(), QStringList { "Confirm Send" });
    EXPECT_TRUE(host.actions().isEmpty());

    boxes.script = { 0 };
    // Diverts an accepted upload: the companion wizard opens in place of RequestJob 2. The
    // checklist still comes first, which is why an answer is scripted.
    SetDevice("EnableFerryloft", true);
    form().pbSendFile->click();
    EXPECT_EQ(host.actions(), QStringList { "OpenCompanionSendWizard" });
}

// The same save button is pressed twice. Without SaveSingleFile it opens the operations export;
// with it, it requests job mode 3.
TEST_F(JobControlDock, SaveAndRunFollowTheDeviceSettings)
{
    form().pbSaveToUFile->click();
    SetDevice("SaveSingleFile", true);
    form().pbSaveToUFile->click();
    form().pbRunFile->click();
    EXPECT_EQ(host.actions(), QStringList({ "OpenOperationsExport", "RequestJob 3", "RunGCodeFile" }));

    host.calls.clear();
    protocol.connected = false;
    form().pbRunFile->click();
    EXPECT_EQ(boxes.titles(), QStringList { "No device found" });
    EXPECT_EQ(boxes.boxes[0].text, "The machine does not appear to be connected to your computer");
    EXPECT_TRUE(host.actions().isEmpty());
}

TEST_F(JobControlDock, RequireControlModeBoxWritesTheDeviceSetting)
{
    form().cbRequireControlMode->setChecked(true);
    // Signals come only on a change, so with one update per change the count of 2 below means that
    // the box began unchecked and both calls took effect.
    form().cbRequireControlMode->setChecked(false);
    // A missing key would compare unequal to false, so this proves the setting was written and not
    // just left at a default.
    EXPECT_EQ(device.Settings.value("RequireControlModeForSend"), QJsonValue(false));
    EXPECT_EQ(host.calls.count("UpdateStartButton"), 2);
}

TEST_F(JobControlDock, StatusLineFollowsTheProtocol)
{
    // Reads the label afresh at each call. The checks use contains() because they pin down the
    // state word and not the rest of the text.
    const auto shown = [this] { return dock->findChild<QLabel*>("lblStatus")->text(); };
    dock->RefreshStatus();
    EXPECT_TRUE(shown().contains("Ready")) << shown().toStdString();
    protocol.busy = true;
    dock->RefreshStatus();
    EXPECT_TRUE(shown().contains("Busy"));
    protocol.connected = false;
    dock->RefreshStatus();
    EXPECT_TRUE(shown().contains("Disconnected"));
    theApp.protocol = nullptr;
    // The protocol object says connected again, but theApp no longer points to it. The status has
    // to follow theApp.protocol, where null counts as disconnected.
    protocol.connected = true;
    dock->RefreshStatus();
    EXPECT_TRUE(shown().contains("Disconnected"));
    EXPECT_FALSE(form().cbChangeViewSpace->isEnabled());
}

// While a job runs nothing may start a second one or move the machine, but
// Pause, Resume and Stop stay usable.
TEST_F(JobControlDock, ControlsEnableTogether)
{
    dock->SetControlsEnabled(false);
    // The list type is spelled out because the controls have different pointer types, from which a
    // plain braced list could not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*> { form().pbStart, form().pbFrame, form().pbDevices,
             form().cbSerialPort, form().cbAskForSentName, form().pbHome })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*> { form().pbPause, form().pbResume, form().pbStop })
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    dock->SetControlsEnabled(true);
    EXPECT_TRUE(form().pbFrame->isEnabled());
    EXPECT_TRUE(form().pbStart->isEnabled());

    // While the main window's tool window holds the panel disabled, each
    // control still takes its own state, and keeps it once the panel is back.
    for (const bool enable : { false, true }) {
        SCOPED_TRACE(enable);
        // A child reports itself disabled while its parent is, whatever its own state. The
        // controls are therefore set while the dock is off and checked after it is on again.
        dock->setEnabled(false);
        dock->SetControlsEnabled(enable);
        dock->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*> {
                 form().pbStart, form().pbFrame, form().pbSendFile, form().pbSaveToUFile, form().pbHome })
            EXPECT_EQ(w->isEnabled(), enable) << w->objectName().toStdString();
        EXPECT_TRUE(form().pbStop->isEnabled());
    }
}

// The icon engine gives an icon its disabled look by replacing the icon
// theme's reference colours; a picture in other colours, or only in colours
// the theme keeps when disabled (its light blue), would look the same on a
// disabled button as on an enabled one.
TEST_F(JobControlDock, ButtonIconsAreDrawnInTheIconThemesReferenceColours)
{
    const IconTheme theme;
    // Finds the first role whose reference colour is within 3 of the pixel in red, green and blue,
    // or -1. A reference channel of 100 accepts 97 to 103, which leaves room for rounding in
    // drawing.
    const auto roleOf = [](QRgb pixel) {
        for (int role = 0; role < IconTheme::RoleCount; ++role) {
            const QRgb r = IconTheme::referenceColor(role).rgb();
            if (std::abs(qRed(pixel) - qRed(r)) <= 3 && std::abs(qGreen(pixel) - qGreen(r)) <= 3
                && std::abs(qBlue(pixel) - qBlue(r)) <= 3)
                return role;
        }
        return -1;
    };
    int checked = 0;
    for (QPushButton* button : { form().pbPause, form().pbResume, form().pbStop, form().pbStart,
             form().pbFrame, form().pbOFrame, form().pbHome }) {
        const QList<QSize> sizes = button->icon().availableSizes();
        // The window's own pictures belong to another library's resources.
        if (sizes.isEmpty()) continue;
        // Counted so that skipped icons cannot empty the test: at least 4 of the 7 buttons must
        // have been examined.
        ++checked;
        // ARGB32 keeps colour apart from alpha, so a half-transparent pixel still shows the colour
        // it was drawn in.
        const QImage picture
            = button->icon().pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
        int strays = 0, drawn = 0, dimmed = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Pixels below about a quarter opacity, such as the soft outer edge of a line, are
                // left out of the counts.
                if (qAlpha(picture.pixel(x, y)) < 64) continue;
                ++drawn;
                const int role = roleOf(picture.pixel(x, y));
                if (role < 0)
                    ++strays;
                else if (theme.color(role, IconTheme::Disabled) != theme.color(role, IconTheme::Normal))
                    ++dimmed;
            }
        EXPECT_EQ(strays, 0) << button->objectName().toStdString();
        // Enough of it changes to be seen: a tenth of what is drawn.
        EXPECT_GE(dimmed * 10, drawn) << button->objectName().toStdString();
    }
    EXPECT_GE(checked, 4);
}

// ---- The device and port row.

// Serial devices on the recording protocol, which cannot choose a port
// itself unless told so.
class ChooserProtocol : public JobProtocol
{
public:
    bool SupportsAutoPort() override { return autoPort; }
    bool autoPort = false;
};

// Adds two serial devices, Router and Mill, to the dock and begins with none chosen and no
// protocol. Choosing one goes through the host, which hands out the shared chooser as protocol.
class DeviceChooser : public DockFixture
{
public:
    void SetUp() override
    {
        DockFixture::SetUp();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        for (const char* name : { "Router", "Mill" }) {
            // Owned by the test through preferences.DeviceList; TearDown deletes them and empties
            // the list.
            auto* d = new UserDeviceDef;
            d->Name = QStringLiteral("Custom GCode");
            d->DisplayName = QString::fromLatin1(name);
            d->ConnectionType = ConnectionType_Serial;
            preferences.DeviceList.append(d);
        }
        host.protocolFor = [this](UserDeviceDef*) { return &chooser; };
        // Filling an empty combo box selects its first item, which would make the dock choose a
        // device before the test begins.
        const QSignalBlocker blocker(form().cbDeviceList);
        form().cbDeviceList->clear();
        // The item data is the device's index in preferences.DeviceList, and that is how the dock
        // gets from a row to a device.
        for (int i = 0; i < preferences.DeviceList.size(); ++i)
            form().cbDeviceList->addItem(preferences.DeviceList[i]->DisplayName, i);
        // Leaves no row selected, so that a test's setCurrentIndex(0) is a change and sends its
        // signal.
        form().cbDeviceList->setCurrentIndex(-1);
    }
    void TearDown() override
    {
        // The dock goes before the devices it refers to are deleted. The base class resets the
        // then empty pointer again, which does nothing.
        dock.reset();
        qDeleteAll(preferences.DeviceList);
        preferences.DeviceList.clear();
        DockFixture::TearDown();
    }
    UserDeviceDef* Device(int i) { return preferences.DeviceList[i]; }
    QStringList PortItems()
    {
        QStringList out;
        for (int i = 0; i < form().cbSerialPort->count(); ++i)
            out << form().cbSerialPort->itemText(i);
        return out;
    }
    // Right-clicks the port list and answers the menu with the action of that text.
    QStringList PortMenu(const QString& choose = QString())
    {
        QStringList texts;
        // Stands in for showing the menu, which would wait for a user. It collects the texts
        // before triggering, so the result is the menu as it was before the choice. With no
        // matching text nothing is triggered, as when a menu is dismissed. The captures are
        // locals, so the function is only good during this call.
        dock->execMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                texts << a->text();
                if (a->text() == choose) chosen = a;
            }
            if (chosen) chosen->trigger();
            return chosen;
        };
        dock->onCbSerialPortCustomContextMenuRequested(QPoint(2, 2));
        return texts;
    }
    ChooserProtocol chooser;
};

TEST_F(DeviceChooser, NoSerialPortConnectsThroughThePlaceholder)
{
    dock->SelectDevice(Device(0));
    EXPECT_EQ(PortItems(), QStringList { "(Choose)" });
    // Three steps for a device without a stored port: set without connecting, connect with the
    // placeholder chosen in the list, then connect with an empty port.
    EXPECT_EQ(host.calls.filter("SetCurrentDevice"),
        QStringList({ "SetCurrentDevice Router [] 0", "SetCurrentDevice Router [(Choose)] 1",
            // No port was stored: connected once more, the transport choosing.
            "SetCurrentDevice Router [] 1" }));
    // The placeholder's text is itself stored as the port, so a later selection does find a stored
    // value.
    EXPECT_EQ(Device(0)->Settings.value("CommPort"), QJsonValue("(Choose)"));
}

TEST_F(DeviceChooser, StoredPortThatIsGoneGivesTheFirstRealPort)
{
    // Only ttyUSB1 has a vendor, so it moves ahead of ttyS4 although it was listed second.
    ports = { Port("ttyS4"), Port("ttyUSB1", 0x1a86), Port("notaport") };
    // This name is not among the ports, so the dock takes the first real one, ttyUSB1, and
    // overwrites the stored value with it.
    Device(0)->Settings.insert("CommPort", "ttyACM9");
    dock->SelectDevice(Device(0));
    // Identified ports first; names that are no serial port are left out.
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB1", "ttyS4" }));
    EXPECT_EQ(form().cbSerialPort->currentText(), "ttyUSB1");
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").last(), "SetCurrentDevice Router [ttyUSB1] 1");
    EXPECT_EQ(Device(0)->Settings.value("CommPort"), QJsonValue("ttyUSB1"));

    // A protocol that chooses for itself keeps its "(Auto)".
    host.calls.clear();
    // The same missing port, but now row 0 is a valid choice: it stays selected, the device is
    // connected with an empty port and the stored key goes.
    chooser.autoPort = true;
    Device(1)->Settings.insert("CommPort", "ttyACM9");
    dock->SelectDevice(Device(1));
    EXPECT_EQ(PortItems().value(0), "(Auto)");
    EXPECT_EQ(form().cbSerialPort->currentIndex(), 0);
    EXPECT_FALSE(Device(1)->Settings.contains("CommPort")) << "(Auto) removes the stored port";
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").last(), "SetCurrentDevice Mill [] 1");
}

// Another device in the list: the current one is forgotten through the
// owner of the current device, once, before the new one is chosen.
TEST_F(DeviceChooser, ChoosingAnotherDeviceForgetsTheCurrentOneThroughItsOwner)
{
    struct RecordingOwner : CurrentDeviceOwner
    {
        // Writes into the host's own list, so that forgetting the device appears in sequence with
        // the host's calls.
        explicit RecordingOwner(QStringList& calls)
            : calls(calls)
        {
        }
        void ForgetCurrentDevice() override
        {
            calls << "ForgetCurrentDevice";
            theApp.currentDevice = nullptr;
        }
        QStringList& calls;
    } owner(host.calls);
    CurrentDeviceOwner::setCurrent(&owner);
    theApp.currentDevice = Device(0);
    form().cbDeviceList->setCurrentIndex(1);
    // Unregistered before the checks, because a failing ASSERT leaves the test at once and the
    // owner is a local object.
    CurrentDeviceOwner::setCurrent(nullptr);
    ASSERT_GE(host.calls.size(), 4);
    // Closing and leaving come while the old device is still current; DeviceChosen comes after it
    // has been forgotten.
    EXPECT_EQ(host.calls.mid(0, 4),
        QStringList({ "CloseCurrentDevice", "LeavingDevice", "ForgetCurrentDevice", "DeviceChosen" }));
    EXPECT_EQ(host.calls.count("ForgetCurrentDevice"), 1);
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").value(0), "SetCurrentDevice Mill [] 0");
}

TEST_F(DeviceChooser, ChoosingAPortStoresItAndAutoRemovesIt)
{
    chooser.autoPort = true;
    ports = { Port("ttyUSB0"), Port("ttyUSB1") };
    form().cbDeviceList->setCurrentIndex(1);
    // Choosing the device has already connected once; clearing leaves the calls made by the port
    // change.
    host.calls.clear();
    // Rows are "(Auto)", ttyUSB0, ttyUSB1, so 2 is ttyUSB1. The old connection is closed before
    // the new one is opened.
    form().cbSerialPort->setCurrentIndex(2);
    EXPECT_EQ(host.calls, QStringList({ "CloseCurrentDevice", "SetCurrentDevice Mill [ttyUSB1] 1" }));
    EXPECT_EQ(Device(1)->Settings.value("CommPort"), QJsonValue("ttyUSB1"));
    form().cbSerialPort->setCurrentIndex(0);
    EXPECT_FALSE(Device(1)->Settings.contains("CommPort"));
}

TEST_F(DeviceChooser, ExcludingThePortInUseSelectsTheDeviceAgain)
{
    ports = { Port("ttyUSB0"), Port("ttyUSB1") };
    form().cbDeviceList->setCurrentIndex(1);
    ASSERT_EQ(form().cbSerialPort->currentText(), "ttyUSB0");

    // Nothing is excluded yet, so the menu has no entry for showing excluded ports.
    EXPECT_EQ(PortMenu("Exclude ttyUSB0"), QStringList { "Exclude ttyUSB0" });
    EXPECT_EQ(preferences.SerialPortExcludes, QStringList { "ttyUSB0" });
    // The excluded port leaves the list at once. As it was the one in use, the dock moves to
    // ttyUSB1 and stores that.
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB1" }));
    EXPECT_EQ(form().cbSerialPort->currentText(), "ttyUSB1");
    EXPECT_EQ(Device(1)->Settings.value("CommPort"), QJsonValue("ttyUSB1"));

    EXPECT_EQ(PortMenu("Show Excluded"), QStringList({ "Exclude ttyUSB1", "Show Excluded" }));
    // Showing excluded ports lists ttyUSB0 again without taking it off the exclude list; that
    // needs the Include entry below.
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB0", "ttyUSB1" }));
    form().cbSerialPort->setCurrentIndex(1);
    EXPECT_EQ(PortMenu("Include ttyUSB0"), QStringList({ "Include ttyUSB0", "Hide Excluded" }));
    EXPECT_TRUE(preferences.SerialPortExcludes.isEmpty());
    // With the last exclusion gone there is nothing left to show or hide, and the flag falls back
    // to false.
    EXPECT_FALSE(SerialShowExcludedPorts);
}

// Any port may be typed (a pseudo-terminal, a by-id link, a network serial
// bridge's terminal): it connects, is stored and is kept although the system
// does not list it. The stable by-id names are listed beside the device
// names, and a typed port that leads nowhere is named at once.
TEST_F(DeviceChooser, TypedPortsAndStableNames)
{
    ports = { Port("ttyUSB0") };
    // A pair of link path and the device it leads to. The list shows the link's file name with the
    // device name in brackets.
    links = { { "/dev/serial/by-id/usb-Maker_Board-if00-port0", "/dev/ttyUSB0" } };
    dock->SelectDevice(Device(0));
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB0", "usb-Maker_Board-if00-port0 (ttyUSB0)" }));
    QLineEdit* field = form().cbSerialPort->lineEdit();
    ASSERT_NE(field, nullptr);

    host.calls.clear();
    field->setText("/dev/pts/7");
    // Setting the text alone does not connect; Return commits the typed port.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(host.calls, QStringList({ "CloseCurrentDevice", "SetCurrentDevice Router [/dev/pts/7] 1" }));
    EXPECT_EQ(Device(0)->Settings.value("CommPort"), QJsonValue("/dev/pts/7"));
    // The fixture reports a port as existing unless it is in missingPorts, so this path raises no
    // box.
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // Chosen again later, the typed port is still the one.
    dock->SelectDevice(Device(0));
    EXPECT_EQ(form().cbSerialPort->currentText(), "/dev/pts/7");
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").last(), "SetCurrentDevice Router [/dev/pts/7] 1");

    // A stable name connects through its link; a listed port is no typed one.
    host.calls.clear();
    // Row 2 is the by-id entry. The full link path is passed on, not the shown text and not the
    // ttyUSB0 it leads to.
    form().cbSerialPort->setCurrentIndex(2);
    EXPECT_EQ(host.calls.last(), "SetCurrentDevice Router [/dev/serial/by-id/usb-Maker_Board-if00-port0] 1");
    form().cbSerialPort->setCurrentIndex(1);
    dock->SelectDevice(Device(0));
    // Once a listed port has been chosen, the typed /dev/pts/7 is no longer kept as an entry of
    // its own.
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB0", "usb-Maker_Board-if00-port0 (ttyUSB0)" }));

    // The box is a notice and not a barrier: the dock names the missing port and still asks the
    // host to connect.
    missingPorts = { "/dev/ttyNothing" };
    field->setText("/dev/ttyNothing");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(boxes.titles(), QStringList { "Port not found" });
    EXPECT_TRUE(boxes.boxes[0].text.contains("/dev/ttyNothing"));
    EXPECT_EQ(host.calls.last(), "SetCurrentDevice Router [/dev/ttyNothing] 1") << "tried until it appears";
}

// The Devices button opens the device list in either mode: one that does
// nothing in control mode reads as broken.
TEST_F(DeviceChooser, DevicesButtonOpensTheListInEitherMode)
{
    for (bool control : { false, true }) {
        host.controlMode = control;
        host.calls.clear();
        form().pbDevices->click();
        // The host's manager returns false, so the dock has nothing to follow up and this stays
        // the single call.
        EXPECT_EQ(host.calls, QStringList { "OpenDeviceManager" }) << control;
    }
}

TEST_F(DeviceChooser, NetworkDeviceHidesThePortList)
{
    // isVisible() is true only when the parents are shown as well, so the dock has to be on screen
    // for the check to mean anything.
    dock->show();
    Device(0)->ConnectionType = ConnectionType_TCP;
    dock->SelectDevice(Device(0));
    EXPECT_FALSE(form().cbSerialPort->isVisible());
    // A network device connects with an empty port; choosing the serial one afterwards brings the
    // list back.
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").last(), "SetCurrentDevice Router [] 1");
    dock->SelectDevice(Device(1));
    EXPECT_TRUE(form().cbSerialPort->isVisible());
}

TEST_F(DeviceChooser, DropDownWithoutConnectionListsThroughATemporaryProtocol)
{
    ports = { Port("ttyUSB0") };
    // Set directly and not through the dock, so there is a current device but no protocol to ask
    // for ports.
    theApp.currentDevice = Device(0);
    dock->onCbSerialPortPopupShown();
    EXPECT_EQ(PortItems(), QStringList({ "(Choose)", "ttyUSB0" }))
        << "the configurable protocol cannot choose";
    // Filling the list must not leave a protocol behind, or the dock would seem to have a
    // connection.
    EXPECT_EQ(theApp.protocol, nullptr);
}

TEST_F(DeviceChooser, RightClickMakesTheShownDeviceTheDefault)
{
    // DefaultDevice is an index into the device list. Row 0 is already the default, so the first
    // right-click reports nothing; row 1 changes it and does.
    preferences.DefaultDevice = 0;
    form().cbDeviceList->setCurrentIndex(0);
    host.calls.clear();
    dock->onCbDeviceListCustomContextMenuRequested(QPoint());
    EXPECT_TRUE(host.calls.filter("Status").isEmpty());
    form().cbDeviceList->setCurrentIndex(1);
    dock->onCbDeviceListCustomContextMenuRequested(QPoint());
    EXPECT_EQ(preferences.DefaultDevice, 1);
    EXPECT_EQ(host.calls.filter("Status"), QStringList { "Status Default device changed" });
}

TEST_F(DeviceChooser, BadItemDataLeavesNoDeviceCurrent)
{
    form().cbDeviceList->setCurrentIndex(0);
    // Makes sure a device was current, so that the null below is a real change.
    ASSERT_EQ(theApp.currentDevice, Device(0));
    // Two kinds of bad row: one without item data and one with index 7 where only 0 and 1 exist.
    // Neither may be read as a device.
    form().cbDeviceList->addItem("broken");
    form().cbDeviceList->addItem("beyond", 7);
    host.calls.clear();
    form().cbDeviceList->setCurrentIndex(2);
    EXPECT_EQ(theApp.currentDevice, nullptr);
    // The old device is closed and left, but DeviceChosen does not follow, since no new one was
    // found.
    EXPECT_EQ(host.calls, QStringList({ "CloseCurrentDevice", "LeavingDevice" }));
    form().cbDeviceList->setCurrentIndex(3);
    EXPECT_EQ(theApp.currentDevice, nullptr);
    EXPECT_TRUE(host.calls.filter("SetCurrentDevice").isEmpty());
}

TEST_F(DeviceChooser, RightClickOnDevicesReopensTheCurrentDevice)
{
    form().cbDeviceList->setCurrentIndex(1);
    host.calls.clear();
    // Set by hand so that the reset to false can be seen.
    SerialLegacyExcludesMerged = true;
    dock->onPbDevicesCustomContextMenuRequested(QPoint());
    EXPECT_FALSE(SerialLegacyExcludesMerged);
    EXPECT_EQ(host.calls.value(0), "CloseCurrentDevice");
    // The first selection stored "(Choose)", so reopening ends with that port. The extra connect
    // with an empty port belongs to a device with nothing stored.
    EXPECT_EQ(host.calls.filter("SetCurrentDevice").last(), "SetCurrentDevice Mill [(Choose)] 1");
    EXPECT_EQ(theApp.currentDevice, Device(1));
}

TEST_F(JobControlDock, ButtonIconsFollowOnlyANewSize)
{
    const DockForm form(dock.get());
    const QList<QPushButton*> sized { form.pbPause, form.pbResume, form.pbStop, form.pbStart, form.pbSendFile,
        form.pbFrame, form.pbOFrame, form.pbSaveToUFile, form.pbRunFile, form.pbHome,
        dock->findChild<QPushButton*>("pbShowLaserPos"), form.pbDevices };
    ASSERT_EQ(sized.size(), 12);
    // Checked before the loops below, which use each pointer.
    ASSERT_FALSE(sized.contains(nullptr));
    const QSize modeIcon = form.pbOperationsVsEditMode->iconSize();
    dock->SetButtonIconSize(QSize(20, 20));
    for (QPushButton* button : sized)
        EXPECT_EQ(button->iconSize(), QSize(20, 20)) << button->objectName().toStdString();
    // The mode button is not among the twelve and keeps its own icon size.
    EXPECT_EQ(form.pbOperationsVsEditMode->iconSize(), modeIcon);
    // Once per new size: the same size again leaves a changed button alone.
    form.pbStart->setIconSize(QSize(8, 8));
    dock->SetButtonIconSize(QSize(20, 20));
    EXPECT_EQ(form.pbStart->iconSize(), QSize(8, 8));
    dock->SetButtonIconSize(QSize(28, 28));
    for (QPushButton* button : sized)
        EXPECT_EQ(button->iconSize(), QSize(28, 28)) << button->objectName().toStdString();
}

} // namespace
