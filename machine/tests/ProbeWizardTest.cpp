// The probing wizard offscreen: its pages and their buttons over the
// recording protocol, the progress popup, and the run for a device.
#include "ModalScript.h"
#include "PanelTestSupport.h"

#include "CoreGui/laser/DeviceProbes.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "core/CutRegistry.h"
#include "machine/widgets/CNCProbeWizardDialog.h"
#include "machine/widgets/CNCProbeWizardExecute.h"
#include "machine/widgets/CNCProbeWizardSelectAxes.h"
#include "machine/widgets/CNCProbeWizardSelectProbe.h"
#include "machine/widgets/ProbeProgressPopup.h"
#include "machine/widgets/RunProbeWizard.h"
#include "project/Project.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>

namespace {

// Sets just the name and the type. Everything else, such as the missing tip diameter that several
// tests below count on, is whatever a default cncProbeDef holds.
cncProbeDef MakeProbe(const QString& name, int type)
{
    cncProbeDef probe;
    probe.SetName(name);
    probe.SetType(type);
    return probe;
}

// Tests fill `library` first and then call open(), because the dialog works on that very object
// through a pointer. Message boxes go to `boxes`, so a warning is recorded for the test to read
// and does not wait for a click.
class ProbeWizardTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        SetMessageBoxResponder(&boxes);
        protocol.probing = true;
        // The alarm is a global that outlives a test. A leftover one would stop every probing
        // action, so it is cleared on both sides of each test.
        LastDeviceAlarm.clear();
    }
    void TearDown() override
    {
        // The dialog goes first, while the library, the message box responder and the app's
        // globals it may use are still in place.
        dialog.reset();
        LastDeviceAlarm.clear();
        SetMessageBoxResponder(nullptr);
        // One test points this global at a registry on its own stack. By now that registry is
        // gone, so the pointer must not reach the next test.
        theApp.cutRegistry = nullptr;
        PanelFixture::TearDown();
    }
    CNCProbeWizardWidget* open()
    {
        // A second call builds the new dialog before the assignment destroys the old one. Pages
        // and buttons fetched from the earlier wizard dangle afterwards, so tests fetch them
        // again.
        dialog = std::make_unique<CNCProbeWizardDialog>(&library);
        return dialog->wizard();
    }
    CNCProbeWizardWidget* wizard() const { return dialog->wizard(); }
    CNCProbeWizardExecute* probing() const { return wizard()->probingPage(); }
    // Finds a child by its object name, so renaming a widget breaks the tests at run time and not
    // at compile time. EXPECT does not stop the test: a wrong name is logged and the null pointer
    // still goes back to the caller.
    template<typename T = QPushButton> T* on(QWidget* page, const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Enters a value the way the user does and leaves the field.
    void enter(const char* field, const QString& text)
    {
        auto* entry = on<QNumEntry>(probing(), field);
        // Setting the text from code does not count as leaving the field, as Qt sends
        // editingFinished for user input only. The explicit call below takes its place and commits
        // the value.
        entry->lineEdit()->setText(text);
        entry->lineEdit_updateValueAfterEdit();
    }
    // A Block probe with the axes chosen, on the probing page.
    void toProbingPage(bool x, bool y, bool z, float xDir = 1)
    {
        library = { { "Block", MakeProbe("Block", PT_BLOCK) } };
        open();
        // The page indices are 0 for the probe kind, 1 for the axes, 2 for jogging and 3 for
        // probing. Choosing a Block probe moves from 0 to 1 by itself, so the two goNext() calls
        // further down lead from 1 over 2 to 3.
        wizard()->probePage()->_on_pbProbeBlockClicked();
        CNCProbeWizardSelectAxes* axes = wizard()->axesPage();
        axes->box(xDir > 0 ? "cbXPos" : "cbXNeg")->setChecked(x);
        axes->box("cbYPos")->setChecked(y);
        axes->box("cbZPos")->setChecked(z);
        wizard()->goNext();
        wizard()->goNext();
        // A failed ASSERT leaves just this helper. The calling test runs on, on whatever page the
        // wizard has reached.
        ASSERT_EQ(wizard()->currentIndex(), 3);
    }
    QStringList boxTitles() const
    {
        QStringList out;
        for (const MessageRequest& r : boxes.requests)
            out << r.title;
        return out;
    }

    ProbeLibrary library;
    std::unique_ptr<CNCProbeWizardDialog> dialog;
    RecordingMessageBoxResponder boxes;
};

} // namespace

TEST_F(ProbeWizardTest, AToolProbeGoesStraightToTheProbingPageAndBack)
{
    // Without this setting the tool length button is disabled, even when the library has a probe
    // of that kind.
    device.Settings.insert("HasToolLengthProbe", true);
    library = { { "Tool", MakeProbe("Tool", PT_TOOL) } };
    open();
    // Choosing a probe kind is what moves the wizard on from page 0, so Next has no use there and
    // is hidden.
    EXPECT_TRUE(wizard()->nextButton()->isHidden());
    wizard()->probePage()->_on_pbProbeToolClicked();
    // A tool probe has neither axes to choose nor a corner to jog to. The wizard jumps from 0 to
    // 3, and going back below jumps from 3 to 0 in the same way.
    EXPECT_EQ(wizard()->currentIndex(), 3);
    EXPECT_EQ(wizard()->workingProbe().Name(), "Tool");
    EXPECT_EQ(wizard()->nextButton()->text(), "Finish");
    EXPECT_TRUE(wizard()->probePage()->toolButton()->isChecked());
    wizard()->goPrevious();
    EXPECT_EQ(wizard()->currentIndex(), 0);
    EXPECT_TRUE(wizard()->previousButton()->isHidden());
}

TEST_F(ProbeWizardTest, AZBlockProbeSkipsTheAxesPageBothWaysAndSelectsOnlyZ)
{
    library = { { "Puck", MakeProbe("Puck", PT_ZBLOCK) } };
    open();
    // The XYZ kind has no probe: it warns and offers the configuration.
    int edits = 0;
    // Stands in for the configuration dialog and counts how often it is asked for. It returns
    // false, and the wizard is then expected to be still on page 0.
    control.probeLibraryEditor = [&edits](QWidget*) {
        ++edits;
        return false;
    };
    wizard()->probePage()->_on_pbProbeBlockClicked();
    EXPECT_EQ(boxTitles(), QStringList { "Unconfigured Probe Type" });
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(wizard()->currentIndex(), 0);

    wizard()->probePage()->_on_pbProbeZBlockClicked();
    EXPECT_EQ(wizard()->currentIndex(), 2);
    // The value of an axis is its probing direction. Z is probed downwards and so holds -1, while
    // X and Y have no value at all for this kind of probe.
    const AxisPosition axes = wizard()->axisSelection();
    EXPECT_FALSE(axes.x.hasValue);
    EXPECT_FALSE(axes.y.hasValue);
    ASSERT_TRUE(axes.z.hasValue);
    EXPECT_FLOAT_EQ(axes.z.value, -1.0f);
    wizard()->goNext();
    EXPECT_EQ(wizard()->currentIndex(), 3);
    // The way back is 3, 2, 0: the axes page at index 1 is left out just as it was on the way
    // forward.
    wizard()->goPrevious();
    EXPECT_EQ(wizard()->currentIndex(), 2);
    wizard()->goPrevious();
    EXPECT_EQ(wizard()->currentIndex(), 0);
}

TEST_F(ProbeWizardTest, FinishOnTheLastPageAcceptsTheDialog)
{
    toProbingPage(true, false, false);
    // The spy has to be connected before the click, as it does not see signals sent earlier. On
    // page 3 the Next button acts as Finish.
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    wizard()->nextButton()->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ProbeWizardTest, EachKindOffersTheLastProbeInNameOrderButPresetTakesTheFirst)
{
    device.Settings.insert("HasToolLengthProbe", true);
    // B is listed before A on purpose. If the order of insertion counted, the last tool probe
    // would be A and the first B, the reverse of what is expected below.
    library = { { "B", MakeProbe("B", PT_TOOL) }, { "A", MakeProbe("A", PT_TOOL) },
        { "Corner A", MakeProbe("Corner A", PT_BLOCK) }, { "Corner B", MakeProbe("Corner B", PT_BLOCK) } };
    open();
    EXPECT_EQ(wizard()->probePage()->toolName(), "B");
    EXPECT_EQ(wizard()->probePage()->blockName(), "Corner B");
    // The preset picks the probe and also moves the wizard on, to the same page 3 that a click on
    // the tool button leads to.
    ASSERT_TRUE(dialog->selectFirstProbeOfType(PT_TOOL));
    EXPECT_EQ(wizard()->workingProbe().Name(), "A");
    EXPECT_EQ(wizard()->currentIndex(), 3);

    open();
    wizard()->probePage()->_on_pbProbeBlockClicked();
    EXPECT_EQ(wizard()->workingProbe().Name(), "Corner B");
    EXPECT_EQ(wizard()->currentIndex(), 1);
    // The library has no probe of this kind, so the preset reports false.
    EXPECT_FALSE(dialog->selectFirstProbeOfType(PT_ZBLOCK));
}

TEST_F(ProbeWizardTest, ToolLengthProbingNeedsAGrblDeviceThatHasTheProbe)
{
    // A Marlin device.
    device.Settings.insert("GCodeFlavor", "marlin");
    // The setting is on here, so the flavour alone must disable the button. In the second half it
    // is the other way round: the flavour fits and the setting is off.
    device.Settings.insert("HasToolLengthProbe", true);
    Protocol_GCode_Custom marlin(9);
    marlin.SetDevice(&device);
    // The app holds a plain pointer to a protocol on this test's stack. It is set before open(),
    // so the page is built for this device.
    theApp.protocol = &marlin;
    open();
    QToolButton* tool = wizard()->probePage()->toolButton();
    EXPECT_FALSE(tool->isEnabled());
    EXPECT_EQ(tool->text(), "Tool Length Probe (disabled)");
    EXPECT_EQ(tool->toolTip(), "Tool Length Probe is only available for GRBL devices currently.");
    dialog.reset();

    // Grbl without the setting.
    device.Settings.insert("GCodeFlavor", "grbl");
    device.Settings.insert("HasToolLengthProbe", false);
    Protocol_GCode_Custom grbl(1);
    grbl.SetDevice(&device);
    theApp.protocol = &grbl;
    open();
    EXPECT_EQ(wizard()->probePage()->toolButton()->toolTip(),
        "Must check 'Has Tool Length Probe' in device settings to use this probe type.");
    dialog.reset();
    // Both local protocols die at the end of this block, before TearDown runs, so the pointer goes
    // back to the fixture's protocol first.
    theApp.protocol = &protocol;
}

TEST_F(ProbeWizardTest, AStoredNegativeXTicksTheHiddenBoxAndOffersMinusX)
{
    cncProbeDef probe = MakeProbe("Block", PT_BLOCK);
    // The sign is the direction, so -1 for X means the negative one. The wizard has to turn it
    // back into a ticked cbXNeg, although the user never sees that box.
    probe.SetAxesSelection(AxisPosition(-1, 0, 0));
    library = { { "Block", probe } };
    open();
    wizard()->probePage()->_on_pbProbeBlockClicked();
    CNCProbeWizardSelectAxes* axes = wizard()->axesPage();
    EXPECT_TRUE(axes->box("cbXNeg")->isChecked());
    // The dialog is never shown here, so isVisible() would be false for every widget. isHidden()
    // tells whether the widget itself was hidden, which is why the tests ask for that.
    EXPECT_TRUE(axes->box("cbXNeg")->isHidden());
    EXPECT_FALSE(axes->box("cbXPos")->isChecked());
    // The hidden box is the one X box ticked, and it is enough to open Next. Hidden boxes
    // therefore count as a choice.
    EXPECT_TRUE(wizard()->nextButton()->isEnabled());
    wizard()->goNext();
    wizard()->goNext();
    ASSERT_EQ(wizard()->currentIndex(), 3);
    EXPECT_FALSE(on(probing(), "pbProbeXNeg")->isHidden());
    EXPECT_TRUE(on(probing(), "pbProbeXPos")->isHidden());
    EXPECT_FLOAT_EQ(wizard()->workingProbe().AxesSelection().x.value, -1.0f);
}

TEST_F(ProbeWizardTest, AxisBoxesExcludeTheirOppositeAndGateNext)
{
    library = { { "Block", MakeProbe("Block", PT_BLOCK) } };
    open();
    wizard()->probePage()->_on_pbProbeBlockClicked();
    CNCProbeWizardSelectAxes* axes = wizard()->axesPage();
    EXPECT_FALSE(wizard()->nextButton()->isEnabled());
    // Both boxes stand for the same axis. Ticking cbXPos after cbXNeg has to clear cbXNeg, or X
    // would have two directions at once.
    axes->box("cbXNeg")->setChecked(true);
    axes->box("cbXPos")->setChecked(true);
    EXPECT_FALSE(axes->box("cbXNeg")->isChecked());
    EXPECT_TRUE(wizard()->nextButton()->isEnabled());
    // Keeps a copy of the picture while X is ticked. Comparing it with the one drawn after
    // unticking shows that the diagram is redrawn with each change, without fixing what it looks
    // like.
    const QImage withX = axes->diagram();
    axes->box("cbXPos")->setChecked(false);
    EXPECT_FALSE(wizard()->nextButton()->isEnabled());
    EXPECT_NE(axes->diagram(), withX) << "the X layer follows the box";
    // All ticks the visible boxes only.
    on(axes, "pbAllAxes")->click();
    EXPECT_TRUE(axes->box("cbXPos")->isChecked() && axes->box("cbYPos")->isChecked()
        && axes->box("cbZPos")->isChecked());
    EXPECT_FALSE(axes->box("cbXNeg")->isChecked());
}

TEST_F(ProbeWizardTest, WithoutADiameterTheEdgesWaitForOne)
{
    toProbingPage(true, true, false);
    auto* x = on<QLabel>(probing(), "lblInstructionX");
    auto* y = on<QLabel>(probing(), "lblInstructionY");
    // The tool touches an edge with its side, so its centre is off by half its diameter. X and Y
    // cannot be worked out without that value, whereas Z, touched with the tip, needs none.
    EXPECT_TRUE(x->text().endsWith(" Requires Tool Diameter.")) << x->text().toStdString();
    EXPECT_TRUE(y->text().endsWith(" Requires Tool Diameter."));
    EXPECT_TRUE(on<FieldWarning>(probing(), "fwToolDiameter")->isShown());
    EXPECT_FALSE(on(probing(), "pbProbeXPos")->isEnabled());
    EXPECT_FALSE(on(probing(), "pbProbeYPos")->isEnabled());
    EXPECT_FALSE(on(probing(), "pbProbeAll")->isEnabled());

    // Entering a diameter has to lift all the blocks at once: the text on the labels, the warning
    // beside the field and the three disabled buttons.
    enter("neToolDiameter", "3");
    EXPECT_FALSE(x->text().contains("Requires"));
    EXPECT_FALSE(on<FieldWarning>(probing(), "fwToolDiameter")->isShown());
    EXPECT_TRUE(on(probing(), "pbProbeXPos")->isEnabled());
    EXPECT_TRUE(on(probing(), "pbProbeYPos")->isEnabled());
    EXPECT_TRUE(on(probing(), "pbProbeAll")->isEnabled());
}

TEST_F(ProbeWizardTest, TheJobsToolGivesTheDiameterOfAProbeWithoutOne)
{
    CutRegistry registry;
    auto* off = new Cut_Profile;
    // This cut comes first in the registry but is not output, so its 8 mm must be passed over. The
    // diameter expected is the 6.35 mm of the second cut.
    off->doOutput = false;
    off->ToolDef.diameter = 8;
    auto* used = new Cut_Profile;
    used->ToolDef.diameter = 6.35f;
    registry.AddCut(off);
    registry.AddCut(used);
    // Must be set before the wizard is opened below, as the diameter is expected to be there on
    // arrival at the probing page.
    theApp.cutRegistry = &registry;
    toProbingPage(true, false, false);
    EXPECT_FLOAT_EQ(wizard()->workingProbe().TipDiameter().value, 6.35f);
    EXPECT_FALSE(on<QLabel>(probing(), "lblInstructionX")->text().contains("Requires"));
    // The registry is a local and ends with this block, before TearDown. The dialog is destroyed
    // here so that it does not outlive the cuts it took the diameter from.
    dialog.reset();
}

TEST_F(ProbeWizardTest, InstructionsFollowTheSearchDistance)
{
    toProbingPage(true, false, false);
    // Without a diameter the label would end in the request for one, and the exact comparisons
    // below would fail.
    enter("neToolDiameter", "3");
    enter("neSearchX", "12.7");
    EXPECT_EQ(on<QLabel>(probing(), "lblInstructionX")->text(),
        "For the X axis the probing distance is 12.7 mm (or 0.5\")");
    // 10 / 25.4 is 0.3937007..., shown with six significant digits as 0.393701. The 12.7 above
    // divides to exactly 0.5 and shows that no trailing zeros are added.
    enter("neSearchX", "10");
    EXPECT_EQ(on<QLabel>(probing(), "lblInstructionX")->text(),
        "For the X axis the probing distance is 10 mm (or 0.393701\")");
}

TEST_F(ProbeWizardTest, WithZSelectedTheEdgesWaitForTheSurface)
{
    toProbingPage(true, true, true);
    // With the diameter given, the Z surface that has not been probed yet is the one thing left
    // that can hold the edges back. Probing all stays open, since only the single edge buttons
    // wait.
    enter("neToolDiameter", "3");
    EXPECT_FALSE(on(probing(), "pbProbeXPos")->isEnabled());
    EXPECT_FALSE(on(probing(), "pbProbeYPos")->isEnabled());
    EXPECT_TRUE(on(probing(), "pbProbeAll")->isEnabled());
    // The recording protocol cannot probe: no Z, and the edges stay shut.
    probing()->probeZ();
    EXPECT_EQ(boxTitles(), QStringList { "Probe Z failed" });
    // The flag is set by a successful probe and not by the attempt, so a failed one must not open
    // the edge buttons.
    EXPECT_FALSE(probing()->zProbed());
    EXPECT_FALSE(on(probing(), "pbProbeXPos")->isEnabled());
}

TEST_F(ProbeWizardTest, ZZeroAtTheStockBottomKeepsAllDisabled)
{
    Project project;
    // The page reads the zero from the current project, so the project and its setup have to be in
    // place before the wizard is opened.
    project.MakeCurrent();
    ProjectOperationsBinding binding(project);
    // Puts the project's Z zero at the bottom of the stock, as the label text expected below
    // confirms.
    binding.cncSetup.Z_Zero = 1;
    toProbingPage(true, true, false);
    enter("neToolDiameter", "3");
    EXPECT_EQ(on<QLabel>(probing(), "lblProbeAll")->text(),
        "Execute on All is disabled if project Z0 is at the bottom. Probe X and Y independently.");
    EXPECT_FALSE(on(probing(), "pbProbeAll")->isEnabled());
    EXPECT_TRUE(on(probing(), "pbProbeXPos")->isEnabled());
    // The project is a local of this test. The dialog goes first and then the app's pointer, so
    // that neither refers to it once the block ends.
    dialog.reset();
    theApp.project = nullptr;
}

TEST_F(ProbeWizardTest, ShortPreciseDistanceWarnsButStillProbes)
{
    toProbingPage(false, false, true);
    enter("nePreciseProbeDistance", "1");
    // After the first touch the tool backs off 1.5 mm, and a precise probe of 1 mm would end
    // before it meets the surface again. With 3 mm it gets there and the warning goes.
    enter("neBackoffDistance", "1.5");
    auto* warning = on<FieldWarning>(probing(), "fwPreciseProbeDistance");
    EXPECT_TRUE(warning->isShown());
    EXPECT_TRUE(warning->isCritical());
    // Even a critical warning does not gate the button. Z is the one axis chosen, so the missing
    // tool diameter does not gate it either.
    EXPECT_TRUE(on(probing(), "pbProbeZ")->isEnabled());
    enter("nePreciseProbeDistance", "3");
    EXPECT_FALSE(warning->isShown());
}

TEST_F(ProbeWizardTest, ToolProbeResultsAreReported)
{
    device.Settings.insert("HasToolLengthProbe", true);
    library = { { "Tool", MakeProbe("Tool", PT_TOOL) } };
    open();
    wizard()->probePage()->_on_pbProbeToolClicked();
    ASSERT_FALSE(on(probing(), "pbProbeTool")->isHidden());
    // The recording protocol has no probing jobs.
    probing()->probeTool();
    // ASSERT and not EXPECT, because the next lines index into the list and an empty one would
    // crash the run.
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Tool Length Probe failed");
    EXPECT_EQ(boxes.requests[0].text, "Invalid operation requested.");

    // A probing protocol that is not connected.
    device.Settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom grbl(1);
    grbl.SetDevice(&device);
    // The protocol is swapped while the page stays open. The new message shows that probeTool()
    // looks the protocol up on each call and does not keep the one from the start.
    theApp.protocol = &grbl;
    probing()->probeTool();
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[1].text, "Comms Error.");
    theApp.protocol = &protocol;
}

TEST_F(ProbeWizardTest, APendingAlarmStopsEveryActionBeforeItSends)
{
    toProbingPage(true, true, true);
    enter("neToolDiameter", "3");
    LastDeviceAlarm = QStringLiteral("ALARM:4");
    protocol.calls.clear();
    // The methods are called directly, past the buttons, some of which would be disabled as Z has
    // not been probed. The alarm check thus has to sit in each action itself, ahead of its other
    // conditions.
    const std::function<void()> actions[] = { [this] { probing()->probeZ(); },
        [this] { probing()->probeXPos(); }, [this] { probing()->probeYPos(); },
        [this] { probing()->probeAll(); }, [this] { probing()->probeTool(); } };
    for (const auto& action : actions)
        action();
    // One box for each of the five actions. Fewer would mean that one of them got past the alarm
    // without telling the user.
    ASSERT_EQ(boxes.requests.size(), 5);
    for (const MessageRequest& r : boxes.requests) {
        EXPECT_EQ(r.title, "Probe Sequence");
        EXPECT_TRUE(r.text.endsWith("\nALARM:4"));
    }
    EXPECT_EQ(protocol.moves(), QStringList());
}

TEST_F(ProbeWizardTest, InchUnitsShowInchesAndStoreMillimetres)
{
    // Changes the display to inches before the dialog is built. The probe itself is still filled
    // in millimetres below.
    theApp.controlUnits.SetType(3);
    cncProbeDef probe = MakeProbe("Block", PT_BLOCK);
    probe.SetXSearch(25.4f);
    probe.SetBackoffDistance(2.54f);
    library = { { "Block", probe } };
    open();
    wizard()->probePage()->_on_pbProbeBlockClicked();
    wizard()->axesPage()->box("cbXPos")->setChecked(true);
    wizard()->goNext();
    wizard()->goNext();
    auto* search = on<QNumEntry>(probing(), "neSearchX");
    // 25.4 mm is 1 inch with four decimals, and the unit follows the number, hence startsWith. The
    // backoff of 2.54 mm appears as 0.10in.
    EXPECT_TRUE(search->lineEdit()->text().startsWith("1.0000")) << search->lineEdit()->text().toStdString();
    EXPECT_EQ(on<QNumEntry>(probing(), "neBackoffDistance")->lineEdit()->text(), "0.10in");
    enter("neSearchX", "2");
    // 2 inches are 50.8 mm. The conversion runs in floats, so the comparison allows a small
    // difference.
    EXPECT_NEAR(wizard()->workingProbe().XSearch().value, 50.8f, 1e-4);
    // Committing one field must not write the others back from their rounded text, so the backoff
    // keeps its 2.54 mm.
    EXPECT_NEAR(wizard()->workingProbe().BackoffDistance().value, 2.54f, 1e-4);
    // The go-to speed of 40 mm/s is above the field's limit; unedited it stays.
    EXPECT_FLOAT_EQ(wizard()->workingProbe().GoToSpeed(), 40.0f);
}

TEST_F(ProbeWizardTest, CancelStopsTheMachineOnceAndEscapeAgainDoesNothing)
{
    ProbeProgressPopup popup(QStringLiteral("Probing X..."));
    EXPECT_EQ(popup.sizeHint(), QSize(280, 100));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.windowModality(), Qt::ApplicationModal);
    popup.show();
    // The first Escape asks the machine to stop, and the popup stays up with its button disabled
    // while the job winds down.
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_TRUE(popup.cancelled);
    EXPECT_EQ(popup.text(), "Stopping...");
    EXPECT_FALSE(popup.findChild<QPushButton*>("pbCancel")->isEnabled());
    EXPECT_TRUE(popup.isVisible()) << "Escape cancels the job, it does not close the popup";
    QTest::keyClick(&popup, Qt::Key_Escape);
    popup.findChild<QPushButton*>("pbCancel")->click();
    // Two Escapes and a click add up to a single Stop. click() does nothing on a disabled button,
    // while the second Escape has to be ignored by the popup itself.
    EXPECT_EQ(protocol.calls.count("Stop"), 1);
}

namespace {

// Gives null, with a failed expectation, when the modal window is something other than the wizard.
// The scripts below use the result without checking it.
CNCProbeWizardWidget* WizardOf(QWidget* modal)
{
    auto* dialog = qobject_cast<CNCProbeWizardDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    return dialog ? dialog->wizard() : nullptr;
}

} // namespace

TEST_F(ProbeWizardTest, ARunThatSetsZAsksForTheToolLengthAndStoresItsAxes)
{
    device.Settings.insert("HasToolLengthProbe", true);
    SetDeviceProbeMap(
        device, { { "Block", MakeProbe("Block", PT_BLOCK) }, { "Tool", MakeProbe("Tool", PT_TOOL) } });
    QString secondProbe;
    int secondPage = -1;
    // Each step is given one modal dialog, in the order they open. RunProbeWizard() blocks while a
    // dialog is up, so the steps have to be set up before it is called.
    ModalScript script({ [](QWidget* modal) {
                            CNCProbeWizardWidget* w = WizardOf(modal);
                            w->probePage()->_on_pbProbeBlockClicked();
                            w->axesPage()->box("cbXPos")->setChecked(true);
                            w->axesPage()->box("cbZPos")->setChecked(true);
                            // From the axes page at index 1 the first two steps lead to index 3,
                            // and the third one is Finish, which accepts the dialog.
                            w->goNext();
                            w->goNext();
                            w->goNext();
                        },
        [&](QWidget* modal) {
            CNCProbeWizardWidget* w = WizardOf(modal);
            secondProbe = w->workingProbe().Name();
            secondPage = w->currentIndex();
            // Turning down the second wizard does not undo the first: the run still returns true
            // and the axes of the Block probe are stored.
            static_cast<QDialog*>(modal)->reject();
        } });
    EXPECT_TRUE(RunProbeWizard(&control, &mainWindow));
    EXPECT_EQ(script.seen, (QStringList { "Probing Wizard", "Probing Wizard" }));
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Tool Length Probing Required");
    EXPECT_EQ(
        boxes.requests[0].text, "Setting the WCO for the Z axis requires also probing the tool length.");
    EXPECT_EQ(secondProbe, "Tool");
    EXPECT_EQ(secondPage, 3);
    // Read back from the device and not from the wizard, which shows that the run saved them. X is
    // 1, Z is -1 as it is probed downwards, and Y, left unticked, is 0.
    const AxisPosition stored = DeviceProbeMap(device)["Block"].AxesSelection();
    EXPECT_FLOAT_EQ(stored.x.value, 1.0f);
    EXPECT_FLOAT_EQ(stored.z.value, -1.0f);
    EXPECT_FLOAT_EQ(stored.y.value, 0.0f);
}

TEST_F(ProbeWizardTest, NoSecondRunInAlarmWithTheToolProbeOrWithoutOne)
{
    device.Settings.insert("HasToolLengthProbe", true);
    // The same steps that bring up the second wizard in the test before. The runs below using it
    // differ from that one in a single condition each.
    const auto runBlockZ = [](QWidget* modal) {
        CNCProbeWizardWidget* w = WizardOf(modal);
        w->probePage()->_on_pbProbeBlockClicked();
        w->axesPage()->box("cbZPos")->setChecked(true);
        w->goNext();
        w->goNext();
        w->goNext();
    };
    // In alarm.
    SetDeviceProbeMap(
        device, { { "Block", MakeProbe("Block", PT_BLOCK) }, { "Tool", MakeProbe("Tool", PT_TOOL) } });
    LastDeviceAlarm = QStringLiteral("ALARM:1");
    {
        ModalScript script({ runBlockZ });
        RunProbeWizard(&control, &mainWindow);
        EXPECT_EQ(script.seen.size(), 1);
    }
    LastDeviceAlarm.clear();
    // The tool probe itself.
    {
        ModalScript script({ [](QWidget* modal) {
            CNCProbeWizardWidget* w = WizardOf(modal);
            w->probePage()->_on_pbProbeToolClicked();
            // Choosing the tool probe leads straight to the last page, so a single step finishes
            // the wizard.
            w->goNext();
        } });
        RunProbeWizard(&control, &mainWindow);
        EXPECT_EQ(script.seen.size(), 1);
    }
    // A device without a tool probe.
    SetDeviceProbeMap(device, { { "Block", MakeProbe("Block", PT_BLOCK) } });
    {
        ModalScript script({ runBlockZ });
        RunProbeWizard(&control, &mainWindow);
        // HasToolLengthProbe is still true here. What rules out the second wizard is that the
        // device's probe list has no tool probe.
        EXPECT_EQ(script.seen.size(), 1);
    }
    // Covers all three runs above: none of them may announce that the tool length is required.
    EXPECT_TRUE(boxes.requests.isEmpty());
    // A cancelled run changes nothing.
    const QJsonObject before = device.ProbeList.value("Block");
    {
        ModalScript script({ [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); } });
        EXPECT_FALSE(RunProbeWizard(&control, &mainWindow));
    }
    EXPECT_EQ(device.ProbeList.value("Block"), before);
}

TEST_F(ProbeWizardTest, TheMovePanelsProbingButtonAndTheManageButtonReachTheirDialogs)
{
    SetDeviceProbeMap(device, { { "Block", MakeProbe("Block", PT_BLOCK) } });
    makePanel(&device);
    int edits = 0;
    control.probeLibraryEditor = [&edits](QWidget*) {
        ++edits;
        return true;
    };
    // The script has to exist before the click, because the click does not return until the wizard
    // it opens is closed again.
    ModalScript script({ [](QWidget* modal) {
        CNCProbeWizardWidget* w = WizardOf(modal);
        w->probePage()->findChild<QPushButton*>("pbProbeLibrary")->click();
        static_cast<QDialog*>(modal)->reject();
    } });
    find("pbProbing")->click();
    EXPECT_EQ(script.seen, QStringList { "Probing Wizard" });
    EXPECT_EQ(edits, 1);
}

TEST_F(ProbeWizardTest, ProbingPageScreenshot)
{
    toProbingPage(true, true, true);
    enter("neToolDiameter", "0");
    dialog->show();
    // Runs the pending layout and paint events, so that the picture shows the finished page. The
    // same is needed after every page change below.
    QApplication::processEvents();
    saveScreenshot(dialog.get(), "probe_wizard_probing.png");
    // Starts at the last page and walks back. With a Block probe no page is skipped, so 3, 2, 1
    // and 0 each get a picture.
    wizard()->goPrevious();
    QApplication::processEvents();
    saveScreenshot(dialog.get(), "probe_wizard_jog.png");
    wizard()->goPrevious();
    QApplication::processEvents();
    saveScreenshot(dialog.get(), "probe_wizard_axes.png");
    wizard()->goPrevious();
    QApplication::processEvents();
    saveScreenshot(dialog.get(), "probe_wizard_probe.png");

    ProbeProgressPopup popup(QStringLiteral("Probing X..."), dialog.get());
    popup.show();
    QApplication::processEvents();
    saveScreenshot(&popup, "probe_progress.png");
    popup.close();
}
