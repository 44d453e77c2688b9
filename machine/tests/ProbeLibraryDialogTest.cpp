// "Probe Configuration" and the zero-point corner widget, offscreen.
#include "ModalScript.h"
#include "PanelTestSupport.h"

#include "CoreGui/laser/DeviceProbes.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "controls/QNumEntry.h"
#include "machine/widgets/CNCProbeLibraryDialog.h"
#include "machine/widgets/CNCProbeLibraryWidget.h"
#include "machine/widgets/CNCProbeSettingsWidget.h"
#include "machine/widgets/HomingAxisWidget.h"
#include "machine/widgets/MachineMessageBoxes.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Only the name and the kind are set. The other fields keep what the cncProbeDef constructor gives
// them, so a test that needs a position sets it itself.
cncProbeDef MakeProbe(const QString& name, int type)
{
    cncProbeDef probe;
    probe.SetName(name);
    probe.SetType(type);
    return probe;
}

// Runs the probe dialog against the panel fixture's device with message boxes answered by a
// recorder, so a question is logged and gets boxes.reply instead of waiting for a user. Tests that
// need a real G-code block engine switch to the Grbl protocol with useGrbl().
class ProbeLibraryTest : public PanelFixture
{
protected:
    // The base class goes first, so the recorder is the responder in force when the test body
    // starts.
    void SetUp() override
    {
        PanelFixture::SetUp();
        SetMessageBoxResponder(&boxes);
    }
    // The responder and theApp.protocol may point at members of this class, which are destroyed
    // before the base part. Both are turned away from them before the base tears down, whether or
    // not the test called useGrbl().
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.protocol = &protocol;
        PanelFixture::TearDown();
    }
    // Clicks the real OK button rather than calling accept(), so the dialog's own checks and
    // questions run and may keep it open.
    void ok(CNCProbeLibraryDialog& dialog)
    {
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    // A Grbl protocol on the device that has a tool length probe.
    void useGrbl()
    {
        // Both settings go in before SetDevice, so they are in place by the time the protocol is
        // given the device.
        device.Settings.insert("GCodeFlavor", "grbl");
        device.Settings.insert("HasToolLengthProbe", true);
        grbl.SetDevice(&device);
        theApp.protocol = &grbl;
    }

    // Collects the requests of a whole test in order; a test that asks about a later step has to
    // clear the list or count on from the earlier ones. reply is the index of the button to press,
    // 0 for Yes and 1 for No in the questions here.
    RecordingMessageBoxResponder boxes;
    Protocol_GCode_Custom grbl { 1 };
};

} // namespace

TEST_F(ProbeLibraryTest, EachKindButtonAddsADefaultProbeAndOkStoresThem)
{
    useGrbl();
    // The dialog starts without probes, so each kind button has to create the probe it then edits.
    CNCProbeLibraryDialog dialog({});
    CNCProbeLibraryWidget* library = dialog.libraryWidget();
    EXPECT_EQ(library->findChild<QLabel*>("lblName")->text(), "Select Probe Type to Edit");
    // isHidden() reads the widget's own flag. isVisible() would be false for every child here,
    // because the dialog is never shown.
    EXPECT_FALSE(library->findChild<QLabel*>("lblDescription")->isHidden());
    library->kindButton(PT_BLOCK)->click();
    EXPECT_TRUE(library->kindButton(PT_BLOCK)->isChecked());
    EXPECT_EQ(library->findChild<QLabel*>("lblName")->text(), "Block/Puck");
    EXPECT_TRUE(library->findChild<QLabel*>("lblDescription")->isHidden());
    EXPECT_FALSE(library->findChild<QNumEntry*>("neSearchX")->isHidden());
    EXPECT_TRUE(library->findChild<QDoubleSpinBox*>("sbPositionX")->isHidden());
    // Moving to another kind must keep the block made by the first click: both probes are read
    // back after OK. The X search row goes away because a Z block is probed along Z only.
    library->kindButton(PT_ZBLOCK)->click();
    EXPECT_FALSE(library->kindButton(PT_BLOCK)->isChecked());
    EXPECT_TRUE(library->findChild<QNumEntry*>("neSearchX")->isHidden());
    ok(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.requests.isEmpty());

    QMap<QString, cncProbeDef> stored;
    dialog.WriteProbes(stored);
    // QMap returns its keys sorted, so the order of this list does not show the order of the
    // clicks.
    ASSERT_EQ(stored.keys(), (QStringList { "Block/Puck", "Z Probe Block" }));
    const cncProbeDef block = stored["Block/Puck"];
    EXPECT_EQ(block.Type(), PT_BLOCK);
    EXPECT_FLOAT_EQ(block.XSearch().value, 30.0f);
    EXPECT_FLOAT_EQ(block.ZSearch().value, 30.0f);
    EXPECT_FLOAT_EQ(block.RapidProbeSpeed(), 2.5f);
    EXPECT_FLOAT_EQ(block.PreciseProbeSpeed(), 0.5f);
    // The go-to speed is above the field's 2000 mm/min; unedited it is kept.
    EXPECT_FLOAT_EQ(block.GoToSpeed(), 40.0f);
    EXPECT_FLOAT_EQ(block.BackoffDistance().value, 1.5f);
    EXPECT_FLOAT_EQ(block.PreciseProbeDistance().value, 3.5f);
    EXPECT_EQ(stored["Z Probe Block"].Type(), PT_ZBLOCK);
    // present tells a value that was never stored from a stored number, so the check is on the
    // flag and not on the value.
    EXPECT_FALSE(stored["Z Probe Block"].XSearch().present) << "hidden rows are left absent";
}

TEST_F(ProbeLibraryTest, EditsReachTheStoredProbeInMillimetres)
{
    // With this unit type the controls show inches while the probe definition stays in
    // millimetres: the stored -254 appears as -10.
    theApp.controlUnits.SetType(3);
    cncProbeDef tool = MakeProbe("Setter", PT_TOOL);
    tool.SetFixedPosition(AxisPosition(-254, -127, 0));
    CNCProbeLibraryDialog dialog({ { "Setter", tool } });
    CNCProbeLibraryWidget* library = dialog.libraryWidget();
    // Offered or not, the button's slot edits the tool probe.
    library->onProbeToolClicked();
    auto* x = library->findChild<QDoubleSpinBox*>("sbPositionX");
    // The value goes through a unit conversion and the spin box's rounding, hence a tolerance
    // instead of an exact match.
    EXPECT_NEAR(x->value(), -10.0, 1e-3);
    x->setValue(-5);
    auto* search = library->findChild<QNumEntry*>("neSearchZ");
    // QLineEdit::setText() does not emit editingFinished as typing and leaving the field would, so
    // the slot that takes over the text is called by hand.
    search->lineEdit()->setText("1");
    search->lineEdit_updateValueAfterEdit();
    // Moves the fields into the dialog's working list, which can then be inspected without
    // accepting the dialog.
    library->CommitCurrent();
    // value(0) gives a default probe when the list is empty, so a lost probe fails the
    // expectations below instead of reading out of range.
    const cncProbeDef edited = dialog.workingList().value(0);
    // -5 inches times 25.4 is -127 mm.
    EXPECT_NEAR(edited.FixedPosition().x.value, -127.0f, 1e-3);
    // The tool kind has no row for a Z position, so the commit leaves Z without a value even
    // though the probe came in with 0.
    EXPECT_FALSE(edited.FixedPosition().z.hasValue);
    EXPECT_NEAR(edited.ZSearch().value, 25.4f, 1e-3);
    EXPECT_TRUE(dialog.toolProbeEdited());
}

TEST_F(ProbeLibraryTest, TwoToolProbesCannotBeApplied)
{
    // The two names differ, so the rule of unique names holds and the message can only come from
    // the limit on tool probes.
    CNCProbeLibraryDialog dialog({ { "T1", MakeProbe("T1", PT_TOOL) }, { "T2", MakeProbe("T2", PT_TOOL) } });
    ok(dialog);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Cannot Apply Settings");
    EXPECT_EQ(boxes.requests[0].text, "Only one probe of type Tool Length is permitted.");
    EXPECT_EQ(boxes.requests[0].icon, AlertIcon::Critical);
    // A refused OK leaves the dialog open for correction. The result of a dialog that has not been
    // accepted is Rejected from the start, so this compares with Accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(ProbeLibraryTest, AToolProbeBlockIsReplacedOnlyAfterYes)
{
    useGrbl();
    // Stands for a block the user wrote, which has to survive until the question is answered with
    // Yes.
    grbl.SetBlockText("tool_probe", "M0 ; mine");
    cncProbeDef tool = MakeProbe("Setter", PT_TOOL);
    tool.SetFixedPosition(AxisPosition(10, 20, 0));
    {
        // One dialog lives through both answers: after No it must still be usable, and the second
        // OK has to ask again.
        CNCProbeLibraryDialog dialog({ { "Setter", tool } });
        // Choosing the kind is enough to count as an edit of the tool probe; no field is changed.
        // Without this click OK would not ask, as the second dialog below shows.
        dialog.libraryWidget()->kindButton(PT_TOOL)->click();
        boxes.reply = 1; // No
        ok(dialog);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].title, "Overwrite Tool Length Probe G-code Block?");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // No cancels the whole acceptance, not only the replacement of the block.
        EXPECT_EQ(grbl.Engine()->GetBlockText("tool_probe"), "M0 ; mine");
        boxes.reply = 0; // Yes
        ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const QString block = grbl.Engine()->GetBlockText("tool_probe");
    EXPECT_NE(block, "M0 ; mine");
    // G38.2 is the probing move that stops on contact, so its presence shows that the new text is
    // a probing routine and not merely different.
    EXPECT_TRUE(block.contains("G38.2")) << block.toStdString();
    // The engine and the device settings must hold the same text, otherwise the block would differ
    // once it is loaded from the settings again.
    EXPECT_EQ(device.Settings.value("GCodeBlocks").toObject().value("tool_probe").toString(), block);

    // Without an edit of the tool probe nothing is asked.
    boxes.requests.clear();
    // The same tool probe is handed in while the block in the engine already exists, so the
    // missing click is what makes the difference.
    CNCProbeLibraryDialog untouched({ { "Setter", tool } });
    ok(untouched);
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(untouched.result(), QDialog::Accepted);
}

TEST_F(ProbeLibraryTest, AStoredZProbeBlockOfTheBlockKindBecomesTheZBlock)
{
    // The entry carries the default name of the Z block but the kind of the block. Appending a new
    // Z block would give two probes of one name, which OK refuses, so the entry changes its kind
    // in place and the map still has one entry.
    CNCProbeLibraryDialog dialog({ { "Z Probe Block", MakeProbe("Z Probe Block", PT_BLOCK) } });
    dialog.libraryWidget()->kindButton(PT_ZBLOCK)->click();
    ok(dialog);
    QMap<QString, cncProbeDef> stored;
    dialog.WriteProbes(stored);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored["Z Probe Block"].Type(), PT_ZBLOCK);
}

TEST_F(ProbeLibraryTest, TheMachineControlOpensItOnTheDeviceAndCancelKeepsTheProbes)
{
    UseMessageBoxes(control, &mainWindow);
    // Set again after UseMessageBoxes, so that the recorder answers whatever that call put in
    // place.
    SetMessageBoxResponder(&boxes);
    SetDeviceProbeMap(device, { { "Block", MakeProbe("Block", PT_BLOCK) } });
    // The stored JSON is kept to compare contents too; the key list alone would miss a change
    // inside the entry.
    const QJsonObject before = device.ProbeList.value("Block");
    {
        // EditProbeLibrary does not return until its modal dialog is closed, so the clicks have to
        // come from a script that runs while it is open. An ASSERT inside the lambda leaves only
        // the lambda, not the test.
        ModalScript script({ [](QWidget* modal) {
            auto* dialog = qobject_cast<CNCProbeLibraryDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Adds a probe to the working list first, so that the cancel has something to discard.
            dialog->libraryWidget()->kindButton(PT_ZBLOCK)->click();
            dialog->reject();
        } });
        EXPECT_FALSE(control.EditProbeLibrary(&mainWindow));
        EXPECT_EQ(script.seen, QStringList { "Probe Configuration" });
    }
    // Neither the added Z block nor a rewritten entry may have reached the device.
    EXPECT_EQ(device.ProbeList.keys(), QStringList { "Block" });
    EXPECT_EQ(device.ProbeList.value("Block"), before);
    {
        ModalScript script({ [](QWidget* modal) {
            auto* dialog = qobject_cast<CNCProbeLibraryDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->libraryWidget()->kindButton(PT_ZBLOCK)->click();
            dialog->ValidateAndAccept();
        } });
        // The same edit, accepted this time, reaches the device and the call reports true.
        EXPECT_TRUE(control.EditProbeLibrary(&mainWindow));
    }
    EXPECT_EQ(device.ProbeList.keys(), (QStringList { "Block", "Z Probe Block" }));
}

TEST_F(ProbeLibraryTest, ProbeConfigurationScreenshot)
{
    useGrbl();
    CNCProbeLibraryDialog dialog({});
    dialog.libraryWidget()->kindButton(PT_BLOCK)->click();
    dialog.show();
    // show() returns before the window is laid out and painted; the pending events are handled
    // before the picture is taken.
    QApplication::processEvents();
    saveScreenshot(&dialog, "probe_configuration.png");
}

namespace {

// Tests the corner widget by itself, without a device or protocol. Tests set its public fields,
// call UpdateDisplay() where they need a redraw, and look up the child widgets by object name.
class CornerWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&boxes); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }
    // The name must be the child's object name and T its class, since findChild returns null
    // otherwise.
    template<typename T> T* on(const char* name) const
    {
        return widget.findChild<T*>(QString::fromLatin1(name));
    }
    QImage pictureOf(const char* label) const { return on<QLabel>(label)->pixmap().toImage(); }

    // Declared before the widget and therefore destroyed after it.
    RecordingMessageBoxResponder boxes;
    HomingAxisWidget widget;
};

// Builds the expected picture from the resource with a fixed size and smooth scaling. The tests
// compare images pixel by pixel, so the size and the scaling mode have to match what the widget
// draws: 64 by 32 for the X arrows and 32 by 64 for the Y arrows.
QImage Arrow(const char* name, int w, int h)
{
    return QPixmap(QStringLiteral(":/res/graphics/%1.png").arg(QLatin1String(name)))
        .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

} // namespace

TEST_F(CornerWidgetTest, AFreshWidgetChoosesTopRightWithTheBoxClear)
{
    widget.UpdateDisplay();
    // The corner number is made of two bits: 1 for right and 2 for top. Bottom left is 0, bottom
    // right 1, top left 2 and top right 1 + 2 = 3.
    EXPECT_EQ(widget.xyCorner, 3);
    EXPECT_FALSE(on<QCheckBox>("cbIgnoreAutodetect")->isChecked());
    EXPECT_EQ(pictureOf("pbXTop"), Arrow("arrow_x_right_top", 64, 32));
    EXPECT_EQ(pictureOf("pbYRight"), Arrow("arrow_y_up_right", 32, 64));
    // The labels on the sides not chosen are disabled but keep their place, while the Z controls
    // are hidden altogether.
    EXPECT_FALSE(on<QLabel>("pbXBottom")->isEnabled());
    EXPECT_FALSE(on<QLabel>("pbYLeft")->isEnabled());
    EXPECT_TRUE(on<QLabel>("pbZ")->isHidden());
    EXPECT_TRUE(on<QToolButton>("pbZTop")->isHidden());
}

TEST_F(CornerWidgetTest, NegativeXAtBottomRightPointsLeftAlongTheBottom)
{
    // The fields are plain data and setting them draws nothing; UpdateDisplay() turns them into
    // arrows. The direction picks left or right, the corner picks the top or bottom edge.
    widget.xDirection = -1;
    widget.xyCorner = 1;
    widget.UpdateDisplay();
    EXPECT_EQ(pictureOf("pbXBottom"), Arrow("arrow_x_left_bottom", 64, 32));
    EXPECT_TRUE(on<QLabel>("pbXBottom")->isEnabled());
    EXPECT_FALSE(on<QLabel>("pbXTop")->isEnabled());
    const QImage top = pictureOf("pbXTop");
    // The unused label must show nothing, so every pixel has to be fully transparent. A picture
    // without pixels counts as empty too, since the loops do not run.
    bool empty = true;
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x)
            empty = empty && qAlpha(top.pixel(x, y)) == 0;
    EXPECT_TRUE(empty);
}

TEST_F(CornerWidgetTest, OverADetectedOriginAChangeAsksAndNoKeepsTheCorner)
{
    widget.originDetected = true;
    widget.UpdateDisplay();
    boxes.reply = 1; // No
    on<QToolButton>("pbXYBottomLeft")->click();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Origin change");
    // Pressing Enter without reading keeps the detected origin.
    EXPECT_EQ(boxes.requests[0].defaultIndex, 1) << "No is the default";
    EXPECT_EQ(widget.xyCorner, 3);
    // No leaves both the corner and the detection as they were.
    EXPECT_FALSE(widget.originDetectionDisabled);
    // The corner already chosen asks too.
    on<QToolButton>("pbXYTopRight")->click();
    // The recorder keeps the first question, so the count goes from 1 to 2.
    EXPECT_EQ(boxes.requests.size(), 2);
    boxes.reply = 0; // Yes
    on<QToolButton>("pbXYBottomLeft")->click();
    EXPECT_EQ(widget.xyCorner, 0);
    // Choosing a corner by hand also turns detection off, and the box follows the flag.
    EXPECT_TRUE(widget.originDetectionDisabled);
    EXPECT_TRUE(on<QCheckBox>("cbIgnoreAutodetect")->isChecked());
    // Checking the box forgets the detected origin.
    EXPECT_FALSE(widget.originDetected);
}

TEST_F(CornerWidgetTest, WithoutDetectionOrWithItDisabledCornersChangeWithoutAQuestion)
{
    // Nothing has been detected on a new widget, so there is no origin to lose and no question.
    // The change still disables detection.
    on<QToolButton>("pbXYBottomRight")->click();
    EXPECT_EQ(widget.xyCorner, 1);
    EXPECT_TRUE(widget.originDetectionDisabled);
    EXPECT_TRUE(on<QCheckBox>("cbIgnoreAutodetect")->isChecked());

    // A second widget, because the first has just had its flags changed. Here an origin is
    // detected but detection is disabled, and the second flag is enough to skip the question.
    HomingAxisWidget detected;
    detected.originDetected = true;
    detected.originDetectionDisabled = true;
    detected.findChild<QToolButton*>("pbXYTopLeft")->click();
    EXPECT_EQ(detected.xyCorner, 2);
    // The responder serves both widgets, so one check at the end covers both clicks.
    EXPECT_TRUE(boxes.requests.isEmpty());
}

// The flags stay in the widget: only the owner's acceptance writes them.
TEST_F(CornerWidgetTest, DetectionFlagsReachTheSettingsOnlyWhenWritten)
{
    // DisableOriginDetection is missing and reads as off, so the box starts clear and checking it
    // below is a real change.
    QJsonObject settings { { "DeviceOriginDetected", true } };
    widget.ReadDetectionFlags(settings);
    widget.UpdateDisplay();
    on<QCheckBox>("cbIgnoreAutodetect")->setChecked(true);
    // The widget was given the values and not the object to write to, so the check mark stays
    // inside it for now.
    EXPECT_EQ(settings, (QJsonObject { { "DeviceOriginDetected", true } }));
    widget.WriteDetectionFlags(settings);
    // DeviceOriginDetected turns false although only the box was touched, because ignoring the
    // detection also drops the origin it found.
    EXPECT_EQ(
        settings, (QJsonObject { { "DeviceOriginDetected", false }, { "DisableOriginDetection", true } }));
}

TEST_F(CornerWidgetTest, Screenshot)
{
    widget.xDirection = -1;
    widget.xyCorner = 1;
    widget.show();
    QApplication::processEvents();
    saveScreenshot(&widget, "zero_point_corner.png");
}
TEST_F(CornerWidgetTest, WithDeviceSettingsTheBoxWritesTheDetectionFlagsAtOnce)
{
    QCheckBox* box = on<QCheckBox>("cbIgnoreAutodetect");
    // Without a settings object the box writes nowhere.
    box->setChecked(true);
    EXPECT_TRUE(widget.originDetectionDisabled);

    QJsonObject settings { { "DeviceOriginDetected", true }, { "Name", "Router" } };
    // From here on the widget writes through this pointer at every change of the box.
    widget.SetDeviceSettings(&settings);
    box->setChecked(false);
    // A missing key would give an undefined value, which is not equal to false, so this shows that
    // the key was written.
    EXPECT_EQ(settings.value("DisableOriginDetection"), QJsonValue(false));
    EXPECT_EQ(settings.value("DeviceOriginDetected"), QJsonValue(false));
    // Either change of the box clears the detected flag. It is set again so that the next change
    // has something to clear.
    settings.insert("DeviceOriginDetected", true);
    box->setChecked(true);
    EXPECT_EQ(settings.value("DisableOriginDetection"), QJsonValue(true));
    EXPECT_EQ(settings.value("DeviceOriginDetected"), QJsonValue(false));
    EXPECT_EQ(settings.value("Name"), QJsonValue("Router"));
    // The widget belongs to the fixture and outlives the local settings object, so the pointer is
    // taken back before the object goes out of scope.
    widget.SetDeviceSettings(nullptr);
}

TEST_F(CornerWidgetTest, ShowingRedrawsTheChoiceAndFixesTheMinimumWidth)
{
    // UpdateDisplay() is left out on purpose here: showing the widget has to draw the corner by
    // itself.
    widget.xyCorner = 0;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(pictureOf("pbYLeft"), Arrow("arrow_y_up_left", 32, 64));
    EXPECT_EQ(widget.minimumWidth(), widget.minimumSizeHint().width());
    // A widget's minimum width is 0 until it is set, so a positive value shows that the equality
    // above is not just two zeros.
    EXPECT_GT(widget.minimumWidth(), 0);
}
