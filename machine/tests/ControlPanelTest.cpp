// The machine control panel with its jog and zero panels, and the "Move" dock.
#include "PanelTestSupport.h"

#include "FakeStreamLink.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "controls/EasyDistanceWidget.h"
#include "controls/EasySpeedWidget.h"
#include "controls/MainWindowPanelHost.h"
#include "controls/PositionDisplayWidget.h"
#include "controls/SpeedOverrideWidget.h"
#include "core/JsonMembers.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCJogWidget.h"
#include "machine/widgets/CNCPositionWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMap>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

using Calls = QStringList;
using ControlPanel = PanelFixture;

// Collects the unit type kept as each item's data, in row order. Row and type differ: row 2 of the
// units chooser carries type 3, so the tests choose by row and compare the stored units by type.
// An item without data would read as 0.
QList<int> itemTypes(const QComboBox* chooser)
{
    QList<int> out;
    for (int i = 0; i < chooser->count(); ++i)
        out << chooser->itemData(i).toInt();
    return out;
}

// Clicks each button in the table and compares the whole list of moves it causes, so an extra call
// fails as well as a missing one. The step and speed figures are the fixture's settings: 10 and 25
// for XY, 2 and 5 for Z.
TEST_F(ControlPanel, EveryButtonCallsItsSlot)
{
    makePanel(&device);
    // Three different values, so that a go-to button reading the wrong field shows up in the
    // expected string.
    find<QDoubleSpinBox>("sbX")->setValue(12);
    find<QDoubleSpinBox>("sbY")->setValue(7);
    find<QDoubleSpinBox>("sbZ")->setValue(3);
    const struct
    {
        const char* button;
        // The calls expected from one click, in order. In the JogXYZ lines a dash marks an axis
        // that gets no target, and the last number is the go-to frame: 1 here, and 2 once the
        // Workpiece box is clicked below.
        Calls expected;
    } cases[] = {
        { "pbJogXPos", { "JogXY 10 0 25 0 0" } },
        { "pbJogXNeg", { "JogXY -10 0 25 0 0" } },
        { "pbJogYPos", { "JogXY 0 10 25 0 0" } },
        { "pbJogYNeg", { "JogXY 0 -10 25 0 0" } },
        { "pbJogZPos", { "JogZ 2 5 0 0" } },
        { "pbJogZNeg", { "JogZ -2 5 0 0" } },
        { "pbJogXNegYPos", { "JogXY -10 10 25 0 0" } },
        { "pbJogXPosYPos", { "JogXY 10 10 25 0 0" } },
        { "pbJogXPosYNeg", { "JogXY 10 -10 25 0 0" } },
        { "pbJogXNegYNeg", { "JogXY -10 -10 25 0 0" } },
        { "pbHome", { "Home 25" } },
        { "pbZeroAll", { "ZeroAll" } },
        { "pbZeroX", { "ZeroAxis 0" } },
        { "pbZeroY", { "ZeroAxis 1" } },
        { "pbZeroZ", { "ZeroAxis 2" } },
        { "pbHomeAll", { "Home 25" } },
        { "pbHomeX", { "HomeAxis 0 25" } },
        { "pbHomeY", { "HomeAxis 1 25" } },
        { "pbHomeZ", { "HomeAxis 2 5" } },
        { "pbGoToX", { "JogXYZ 12 - - 25 5 0 1" } },
        { "pbGoToY", { "JogXYZ - 7 - 25 5 0 1" } },
        { "pbGoToZ", { "JogXYZ - - 3 25 5 0 1" } },
        // Go To XY leaves Z where it is, whatever its field holds.
        { "pbGoToXY", { "JogXYZ 12 7 - 25 5 0 1" } },
        { "pbSpindle", { "Raw M3 S0" } },
        { "pbCoolant", { "Raw M8" } },
        { "pbVacuum", { "Raw M10" } },
        { "pbAuxStop", { "Raw M9", "Raw M11", "Raw M5" } },
    };
    for (const auto& c : cases) {
        // Cleared before each click, so that a row sees its own calls and not those of the rows
        // before it.
        protocol.calls.clear();
        find(c.button)->click();
        EXPECT_EQ(protocol.moves(), c.expected) << c.button;
    }

    // The Workpiece box makes the go-to frame the work frame.
    find<QCheckBox>("cbOrigin")->click();
    EXPECT_EQ(settings().positionFrame(), OT_WORKPIECE);
    protocol.calls.clear();
    find("pbGoToX")->click();
    // Same target and speeds as in the table; the frame at the end is the one thing that changes,
    // from 1 to 2.
    EXPECT_EQ(protocol.moves(), Calls { "JogXYZ 12 - - 25 5 0 2" });
}

TEST_F(ControlPanel, HeldJogButtonsMoveOnPressAndRelease)
{
    // Set before the panel is built, because the Continuous box is offered according to what the
    // protocol supports.
    protocol.continuousXY = true;
    makePanel(&device);
    QCheckBox* continuous = find<QCheckBox>("cbContinuous");
    // The panel is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the box would appear if the panel did.
    ASSERT_TRUE(continuous->isVisibleTo(panel.get()));
    continuous->click();
    EXPECT_TRUE(settings().continuousJog());
    // click() emits pressed, released and clicked in turn, so one call covers the whole hold. The
    // start comes from the press and the stop from the release, and the position is asked for
    // afterwards. The exact list also proves that clicked adds no 10 mm step on top.
    find("pbJogXPos")->click();
    EXPECT_EQ(protocol.calls, Calls({ "ContinuousJogStart X 1 25", "ContinuousJogStop", "QueryPosition" }));
}

TEST_F(ControlPanel, OverrideButtonsStepTheMachineControlAndShowItsPercentage)
{
    makePanel(&device);
    // Button numbers are signed steps: from 100%, button 2 gives 110% and button -1 gives 99%. The
    // protocol receives the step, while the label shows the resulting percentage.
    panel->feedOverride()->button(2)->click();
    panel->spindleOverride()->button(-1)->click();
    EXPECT_EQ(protocol.calls, Calls({ "OverrideFeed 2", "OverridePower -1" }));
    EXPECT_EQ(panel->feedOverride()->percentLabel()->text(), "110%");
    EXPECT_EQ(panel->spindleOverride()->percentLabel()->text(), "99%");

    // A rebuilt panel reads the percentages the object kept.
    makePanel(&device);
    EXPECT_EQ(panel->feedOverride()->percentLabel()->text(), "110%");
    control.ResetOverridePercents();
    // The labels are read after pending events have been handled, so the test holds even when the
    // reset reaches them through the event queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->feedOverride()->percentLabel()->text(), "100%");
    EXPECT_EQ(panel->spindleOverride()->percentLabel()->text(), "100%");
}

TEST_F(ControlPanel, TheUnitsChooserOffersMillimetresAndInchesPerMinuteOnly)
{
    makePanel(&device);
    QComboBox* chooser = find<QComboBox>("cboControlUnits");
    // Type 2 is left out of the list, which is why row and type part company from the third row
    // on.
    EXPECT_EQ(itemTypes(chooser), QList<int>({ 0, 1, 3 }));
    EXPECT_EQ(chooser->itemText(0), "mm/sec");
    EXPECT_EQ(chooser->itemText(2), "in/min");
    EXPECT_EQ(chooser->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(chooser->currentIndex(), 0);

    // The wheel passes over it without changing the units.
    QWheelEvent wheel(QPointF(5, 5), chooser->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chooser, &wheel);
    EXPECT_EQ(chooser->currentIndex(), 0);
    EXPECT_EQ(theApp.controlUnits.type, 0);
}

TEST_F(ControlPanel, ChoosingInchesPerMinuteLinksTheDesignUnitsAndTellsTheMainWindow)
{
    makePanel(&device);
    // Created after the panel, so that events raised while building it are not in the list.
    EventRecorder events;
    // Row 2 is type 3, inches per minute. With the units linked, the one choice has to reach five
    // places: the control and design units in use, both saved preferences, and the device's own
    // settings.
    find<QComboBox>("cboControlUnits")->setCurrentIndex(2);
    EXPECT_EQ(theApp.controlUnits.type, 3);
    EXPECT_EQ(theApp.designUnits.type, 3);
    EXPECT_EQ(preferences.controlUnits, 3);
    EXPECT_EQ(preferences.units, 3);
    EXPECT_EQ(device.Settings.value("ControlUnits").toInt(), 3);
    // The list is compared in order, so both unit changes must be announced before the redraw and
    // the tool settings event.
    EXPECT_EQ(events.types,
        QList<int>({ LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));

    // Unlinked, only the panel's units change.
    WriteJsonBool(device.Settings, QLatin1StringView("LinkDesignAndControlUnits"), false);
    // The recorder is still listening, so the four events of the first choice have to go before
    // the second is counted.
    events.types.clear();
    find<QComboBox>("cboControlUnits")->setCurrentIndex(1);
    EXPECT_EQ(theApp.controlUnits.type, 1);
    EXPECT_EQ(theApp.designUnits.type, 3);
    // The same number of events goes out as when linked, even though the design units stay at type
    // 3.
    EXPECT_EQ(events.types.size(), 4);
}

TEST_F(ControlPanel, FieldsShowAndStoreInTheControlUnits)
{
    // The units are chosen before the panel is built, so the titles and fields are filled in
    // inches from the start.
    theApp.controlUnits.SetType(3);
    makePanel(&device);
    EXPECT_EQ(panel->machineReadout()->titleLabel()->text(), "Machine (in):");
    EXPECT_EQ(panel->workpieceReadout()->titleLabel()->text(), "Workpiece (in):");
    // Settings stay in millimetres and seconds whatever the fields show. 25 mm/sec times 60 / 25.4
    // is about 59.06 in/min; the tolerance leaves room for the field's rounding.
    EXPECT_NEAR(panel->xySpeed()->value(), 25 * 2.3622048, 0.05);
    EXPECT_NEAR(panel->jogWidget()->xyDistance()->value(), 10 / 25.4, 0.001);

    panel->jogWidget()->xyDistance()->spinBox()->setValue(2.5);
    // The way back: 2.5 in x 25.4 is 63.5 mm, and 0.1 in is 2.54 mm.
    EXPECT_NEAR(settings().xyJogDistance(), 63.5, 1e-4);
    panel->jogWidget()->zDistance()->spinBox()->setValue(0.1);
    EXPECT_NEAR(settings().zJogDistance(), 2.54, 1e-4);
    panel->xySpeed()->spinBox()->setValue(60);
    // 60 in/min is one inch per second, hence 25.4 mm/sec.
    EXPECT_NEAR(settings().xyJogSpeed(), 25.4, 1e-3);
}

// A device made by hand has saved no jog values: the panel starts from the
// device's own steps and speeds, and a click moves what the fields show.
TEST_F(ControlPanel, ANewDeviceJogsByTheStepsItsFieldsShow)
{
    const UserDeviceDef fresh;
    // The fresh definition supplies just the tool settings; the panel itself is built for the
    // fixture's device.
    settings().LoadFromDevice(fresh.ToolSettingsValues());
    makePanel(&device);
    EXPECT_DOUBLE_EQ(panel->jogWidget()->xyDistance()->value(), 10.0);
    EXPECT_DOUBLE_EQ(panel->jogWidget()->zDistance()->value(), 10.0);
    // The speed fields round for display: 13.3333 shows as 13.3 and 4.1666 as 4.2. The table below
    // expects the unrounded speeds in the jog, so showing a value must not write the rounded one
    // back to the settings.
    EXPECT_NEAR(panel->xySpeed()->value(), 13.3, 1e-4);
    EXPECT_NEAR(panel->zSpeed()->value(), 4.2, 1e-4);
    const struct
    {
        const char* button;
        const char* expected;
    } cases[] = {
        { "pbJogXNeg", "JogXY -10 0 13.3333 0 0" },
        { "pbJogYPos", "JogXY 0 10 13.3333 0 0" },
        { "pbJogZPos", "JogZ 10 4.1666 0 0" },
        { "pbJogZNeg", "JogZ -10 4.1666 0 0" },
    };
    for (const auto& c : cases) {
        protocol.calls.clear();
        find(c.button)->click();
        EXPECT_EQ(protocol.moves(), Calls { QString::fromLatin1(c.expected) }) << c.button;
    }
    // None of the jogs may raise a message; if one does, the first message's text is printed with
    // the failure.
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
}

// A stored step or speed that its field cannot hold (below the field's least
// step, past its range) is stored as the field shows it, and a click moves
// that; one that the field only rounds to its decimals is kept.
TEST_F(ControlPanel, AValueTheFieldCannotHoldIsStoredAsItShows)
{
    const struct
    {
        // Labels the row in failure output through SCOPED_TRACE.
        const char* name;
        int units;
        double xyStep, zStep, xySpeed; // stored, in millimetres (per second)
        // What the settings must hold once the panel has been built, again in millimetres. For
        // example, a step of 0.01 mm is about 0.0004 in, below the least inch step of 0.001 in, so
        // it becomes 0.0254 mm.
        float xyKept, zKept, xySpeedKept;
        const char* xJog;
        const char* zJog;
    } cases[] = {
        { "steps of 0", 0, 0.0, 0.0, 25.0, 0.1f, 0.1f, 25.0f, "JogXY -0.1 0 25 0 0", "JogZ 0.1 5 0 0" },
        { "steps below the least inch step", 3, 0.01, 0.005, 25.0, 0.0254f, 0.0254f, 25.0f,
            "JogXY -0.0254 0 25 0 0", "JogZ 0.0254 5 0 0" },
        { "a speed past the field's range", 0, 10.0, 2.0, 200000.0, 10.0f, 2.0f, 99999.0f,
            "JogXY -10 0 99999 0 0", "JogZ 2 5 0 0" },
        { "values the fields round", 0, 2.54, 2.0, 13.333333, 2.54f, 2.0f, 13.333333f,
            "JogXY -2.54 0 13.3333 0 0", "JogZ 2 5 0 0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.controlUnits.SetType(c.units);
        // All four jog values are loaded for every row, so nothing is left over from the row
        // before. The settings must be in place before makePanel, since building the panel is what
        // corrects them.
        settings().LoadFromDevice(QJsonObject { { "MoveJogDistance", c.xyStep },
            { "MoveJogZDistance", c.zStep }, { "MoveJogSpeed", c.xySpeed }, { "MoveJogZSpeed", 5.0 } });
        makePanel(&device);
        // Checked before any click: the correction happens while the panel is built, not when the
        // first jog is made.
        EXPECT_NEAR(settings().xyJogDistance(), c.xyKept, 1e-5);
        EXPECT_NEAR(settings().zJogDistance(), c.zKept, 1e-5);
        EXPECT_NEAR(settings().xyJogSpeed(), c.xySpeedKept, 1e-3);
        const UnitInfo& units = theApp.controlUnits;
        const int xyDecimals = panel->jogWidget()->xyDistance()->spinBox()->decimals();
        // The field may differ from the stored step by its own rounding, which is at most half a
        // unit of its last decimal. With three decimals that is 0.0005; the extra 1e-6 covers
        // floating-point error.
        EXPECT_NEAR(panel->jogWidget()->xyDistance()->value(),
            settings().xyJogDistance() * units.distanceScale, 0.5 * std::pow(10.0, -xyDecimals) + 1e-6);
        protocol.calls.clear();
        find("pbJogXNeg")->click();
        find("pbJogZPos")->click();
        EXPECT_EQ(protocol.moves(), (Calls { QString::fromLatin1(c.xJog), QString::fromLatin1(c.zJog) }));
        // Ends this row's panel before the next row changes the units and settings beneath it.
        panel.reset();
    }
}

// A step set in the other unit shows as the jog line writes it: 0.05 in is
// 1.270 mm, and 10 mm is 0.3937 in, and a click moves what the field shows.
TEST_F(ControlPanel, AStepFromTheOtherUnitShowsWhatItJogs)
{
    const struct
    {
        // Unit types: the step is typed in the first and the panel is then rebuilt in the second.
        int from, to;
        double typed;
        const char* shown;
        // The start of the jog line, up to the Y distance, so the speed and the flags after it are
        // not compared. The trailing space keeps a longer number from matching.
        const char* jog;
    } cases[] = {
        { 3, 0, 0.05, "1.270", "JogXY -1.27 0 " },
        { 0, 3, 10.0, "0.3937", "JogXY -10 0 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        theApp.controlUnits.SetType(c.from);
        makePanel(&device);
        panel->jogWidget()->xyDistance()->spinBox()->setValue(c.typed);
        // The units change between two builds of the panel, so the step survives through the
        // settings in millimetres. In the second row 10 mm shows as 0.3937 in, and converting that
        // text back would give 9.99998. The expected -10 shows that the stored step is sent.
        theApp.controlUnits.SetType(c.to);
        makePanel(&device);
        EXPECT_EQ(panel->jogWidget()->xyDistance()->spinBox()->cleanText(), QString::fromLatin1(c.shown));
        protocol.calls.clear();
        find("pbJogXNeg")->click();
        // Must hold before element 0 is read below; an empty list would make that access invalid.
        ASSERT_EQ(protocol.moves().size(), 1);
        EXPECT_TRUE(protocol.moves()[0].startsWith(QLatin1String(c.jog)))
            << protocol.moves()[0].toStdString();
        panel.reset();
    }
}

TEST_F(ControlPanel, APanelsOwnSpeedChangeDoesNotRewriteItsField)
{
    makePanel(&device);
    panel->xySpeed()->spinBox()->setValue(40);
    EXPECT_FLOAT_EQ(settings().xyJogSpeed(), 40);
    // The second argument names who made the change. The settings now hold 40.04 while the field
    // still shows 40.
    settings().setXYJogSpeed(40.04f, panel.get());
    // Told that it made the change itself, the panel leaves the field alone. Rewriting a field
    // during its own edit could replace what the user is typing with a converted or rounded
    // number.
    panel->ToolSettingsChanged(panel.get());
    EXPECT_DOUBLE_EQ(panel->xySpeed()->spinBox()->value(), 40);
    // A null source means the change came from elsewhere, so the field is filled from the settings
    // again. The tolerance allows 40.04 to be rounded to the field's decimals.
    panel->ToolSettingsChanged(nullptr);
    EXPECT_NEAR(panel->xySpeed()->spinBox()->value(), 40.0, 0.1);
    settings().setXYJogSpeed(16, nullptr);
    panel->ToolSettingsChanged(nullptr);
    EXPECT_DOUBLE_EQ(panel->xySpeed()->spinBox()->value(), 16);

    // The jog panel's own distance change is not written back either.
    panel->jogWidget()->xyDistance()->spinBox()->setValue(5);
    // Setting and field are made to differ on purpose, 6 against 5, so a write-back would be
    // visible.
    settings().setXYJogDistance(6, panel->jogWidget());
    panel->ToolSettingsChanged(panel->jogWidget());
    EXPECT_DOUBLE_EQ(panel->jogWidget()->xyDistance()->spinBox()->value(), 5);
}

TEST_F(ControlPanel, FastJogDisablesTheSpeedFieldsAndKeepsTheirValues)
{
    makePanel(&device);
    // The box is hidden, as the check below shows, but click() works on any enabled button, shown
    // or not.
    find<QCheckBox>("cbFast")->click();
    EXPECT_TRUE(settings().fastJog());
    EXPECT_FALSE(find<QCheckBox>("cbFast")->isVisibleTo(panel.get()));
    // The fast flag is changed in the jog panel while the speed fields are in the outer one, so
    // the outer panel has to act on a change whose source is its own child.
    panel->ToolSettingsChanged(panel->jogWidget());
    EXPECT_FALSE(panel->xySpeed()->isEnabled());
    EXPECT_FALSE(panel->zSpeed()->isEnabled());
    // Disabled fields keep their numbers, so turning fast jog off again brings back the speeds in
    // use before.
    EXPECT_DOUBLE_EQ(panel->xySpeed()->spinBox()->value(), 25);
    EXPECT_DOUBLE_EQ(panel->zSpeed()->spinBox()->value(), 5);
    settings().setFastJog(false, nullptr);
    panel->ToolSettingsChanged(nullptr);
    EXPECT_TRUE(panel->xySpeed()->isEnabled());
}

TEST_F(ControlPanel, HoldForXYOnlyLeavesTheArrowsAndDisablesTheRest)
{
    // Hold is supported for XY and not for Z, which is why the Z arrows are disabled along with
    // the diagonals. The distance fields go too, since a held move has no step length.
    protocol.continuousXY = true;
    settings().setContinuousJog(true, nullptr);
    makePanel(&device);
    for (const char* name : { "pbJogXPos", "pbJogXNeg", "pbJogYPos", "pbJogYNeg" })
        EXPECT_TRUE(find(name)->isEnabled()) << name;
    for (const char* name :
        { "pbJogXNegYPos", "pbJogXPosYPos", "pbJogXNegYNeg", "pbJogXPosYNeg", "pbJogZPos", "pbJogZNeg" })
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    EXPECT_FALSE(panel->jogWidget()->xyDistance()->isEnabled());
    EXPECT_FALSE(panel->jogWidget()->zDistance()->isEnabled());
    EXPECT_TRUE(find<QCheckBox>("cbContinuous")->isChecked());

    // Back to steps: what the protocol can step comes back.
    protocol.stepZ = false;
    settings().setContinuousJog(false, nullptr);
    panel->ToolSettingsChanged(nullptr);
    EXPECT_TRUE(find("pbJogXPosYPos")->isEnabled());
    EXPECT_TRUE(panel->jogWidget()->xyDistance()->isEnabled());
    EXPECT_FALSE(find("pbJogZPos")->isEnabled());
    EXPECT_FALSE(panel->jogWidget()->zDistance()->isEnabled());
}

TEST_F(ControlPanel, HoldIsOfferedOnlyWithTheGrblJogCommand)
{
    // A G-code protocol needs its jog command, and the device must not turn it off.
    Protocol_GCode_Custom grbl(1);
    UserDeviceDef grblDevice;
    grblDevice.Settings.insert("GCodeFlavor", "grbl");
    // The flavor is read from the device by LoadDeviceSettings, so the device has to be filled in
    // and set first. All of this precedes makePanel, which looks at the protocol.
    grbl.SetDevice(&grblDevice);
    grbl.LoadDeviceSettings();
    theApp.protocol = &grbl;
    makePanel(&grblDevice);
    EXPECT_TRUE(panel->jogWidget()->continuousOffered);
    EXPECT_TRUE(find<QCheckBox>("cbContinuous")->isVisibleTo(panel.get()));
    // The protocol's settings are not loaded again after this change; updating the panel for the
    // device is enough for it to notice.
    grblDevice.Settings.insert("EnableGrblJCommand", false);
    panel->UpdateForDevice(&grblDevice);
    EXPECT_FALSE(panel->jogWidget()->continuousOffered);
    EXPECT_FALSE(find<QCheckBox>("cbContinuous")->isVisibleTo(panel.get()));

    // Another protocol only needs the support.
    theApp.protocol = &protocol;
    // Support for holding on one axis is enough for the box to be offered.
    protocol.continuousZ = true;
    panel->UpdateForDevice(&device);
    EXPECT_TRUE(panel->jogWidget()->continuousOffered);
    // Without a device the box goes away, although the protocol still supports holding.
    panel->UpdateForDevice(nullptr);
    EXPECT_FALSE(find<QCheckBox>("cbContinuous")->isVisibleTo(panel.get()));
}

TEST_F(ControlPanel, WithoutADeviceTheMachineSectionsAreDisabled)
{
    makePanel(nullptr);
    EXPECT_FALSE(panel->jogWidget()->isEnabled());
    EXPECT_FALSE(panel->positionWidget()->isEnabled());
    EXPECT_FALSE(find<QWidget>("zeroWidget")->isEnabled());
    EXPECT_FALSE(find<QWidget>("tabOverride")->isEnabled());
    // The same panel must recover when a device arrives later; it is not rebuilt.
    panel->UpdateForDevice(&device);
    EXPECT_TRUE(panel->jogWidget()->isEnabled());
    EXPECT_TRUE(find<QWidget>("tabOverride")->isEnabled());
}

TEST_F(ControlPanel, WithoutAProtocolTheOverrideTabGivesWayToJog)
{
    makePanel(&device);
    QTabWidget* tabs = find<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Jog");
    EXPECT_EQ(tabs->tabText(1), "Go To");
    EXPECT_EQ(tabs->tabText(2), "Override");
    EXPECT_FALSE(tabs->tabIcon(0).isNull());
    EXPECT_FALSE(tabs->tabIcon(1).isNull());
    // The Override tab is opened first because the interesting case is losing the tab the user is
    // on.
    tabs->setCurrentIndex(CNCControlWidget::OverrideTab);
    theApp.protocol = nullptr;
    panel->UpdateForDevice(&device);
    EXPECT_FALSE(tabs->isTabEnabled(CNCControlWidget::OverrideTab));
    // It must be Jog that opens, not Go To, although Go To is the tab next to the disabled one.
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::JogTab);

    // Another open tab stays open.
    theApp.protocol = &protocol;
    panel->UpdateForDevice(&device);
    tabs->setCurrentIndex(CNCControlWidget::GoToTab);
    theApp.protocol = nullptr;
    panel->UpdateForDevice(&device);
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::GoToTab);
}

TEST_F(ControlPanel, AProtocolThatCannotZeroDisablesEveryZeroButton)
{
    // Holds axis numbers, the same 0, 1 and 2 for X, Y and Z that the ZeroAxis calls use. It is
    // emptied before the panel is built.
    protocol.zeroable.clear();
    makePanel(&device);
    for (const char* name : { "pbZeroAll", "pbZeroX", "pbZeroY", "pbZeroZ", "pbZeroEdit" })
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    // With Z alone, zeroing everything stays off because X and Y cannot follow, while the edit
    // button needs just one axis that can be zeroed.
    protocol.zeroable = { 2 };
    panel->UpdateForDevice(&device);
    EXPECT_FALSE(find("pbZeroAll")->isEnabled());
    EXPECT_TRUE(find("pbZeroZ")->isEnabled());
    EXPECT_TRUE(find("pbZeroEdit")->isEnabled());
}

// What the controller reports reaches the panel: a jog speed of 0 runs at
// its maximum rate and the fields say which, and Home is disabled (saying
// why) while it reports homing off.
TEST_F(ControlPanel, TheControllersRatesAndHomingSettingShow)
{
    makePanel(&device);
    auto* xy = panel->findChild<EasySpeedWidget*>("xySpeed");
    auto* z = panel->findChild<EasySpeedWidget*>("zSpeed");
    ASSERT_TRUE(xy && z);
    // The XY rate comes first, then Z, in mm/sec. A rate of 0 means none was reported, so the Z
    // field has no maximum to show.
    panel->ShowMaximumJogRates(10.0f, 0.0f);
    xy->setValue(0.0f);
    z->setValue(0.0f);
    const QString rate
        = QString::number(10.0 * theApp.controlUnits.speedScale, 'f', xy->spinBox()->decimals());
    EXPECT_EQ(xy->spinBox()->text(), "Max " + rate);
    EXPECT_FALSE(z->spinBox()->text().startsWith("Max")) << "no rate reported";
    // Any speed above 0 is a real speed, so the maximum is no longer mentioned.
    xy->setValue(20.0f);
    EXPECT_FALSE(xy->spinBox()->text().startsWith("Max"));

    QPushButton* home = find("pbHome");
    panel->ShowHomingOff(true);
    EXPECT_FALSE(home->isEnabled());
    // In Grbl, $22 is the setting that enables homing, so the tip names the exact value that
    // turned the button off.
    EXPECT_TRUE(home->toolTip().contains("$22=0"));
    panel->ShowHomingOff(false);
    EXPECT_TRUE(home->isEnabled());
    EXPECT_FALSE(home->toolTip().contains("$22=0"));
}

// While the controller reports its lock every move is off and says why;
// homing, Stop and the zero buttons stay, and everything comes back as it
// was, tips included.
TEST_F(ControlPanel, TheControllersLockTurnsTheMovesOffAndSaysWhy)
{
    makePanel(&device);
    const char* moves[] = { "pbJogXPos", "pbJogXNeg", "pbJogYPos", "pbJogYNeg", "pbJogZPos", "pbJogZNeg",
        "pbJogXNegYPos", "pbJogXPosYPos", "pbJogXPosYNeg", "pbJogXNegYNeg", "pbGoToX", "pbGoToY", "pbGoToZ",
        "pbGoToXY" };
    const char* stays[] = { "pbHome", "pbHomeAll", "pbHomeX", "pbHomeY", "pbHomeZ", "pbStop", "pbZeroAll" };
    // The tips are taken before the lock replaces them, since the unlock has to restore each
    // button's own text.
    QMap<QString, QString> tips;
    for (const char* name : moves)
        tips.insert(name, find(name)->toolTip());
    panel->ShowMotionLocked(true);
    for (const char* name : moves) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
        EXPECT_EQ(find(name)->toolTip(), "Unlock or home the machine first") << name;
    }
    for (const char* name : stays)
        EXPECT_TRUE(find(name)->isEnabled()) << name;
    panel->ShowMotionLocked(false);
    for (const char* name : moves) {
        EXPECT_TRUE(find(name)->isEnabled()) << name;
        EXPECT_EQ(find(name)->toolTip(), tips.value(name)) << name;
    }
}

TEST_F(ControlPanel, AGrblJobBringsTheOverrideTabForward)
{
    makePanel(&device);
    QTabWidget* tabs = find<QTabWidget>("tabWidget");
    QPushButton* allOff = find("pbAuxStop");
    // Reports that a job has started. The fixture's protocol counts as Grbl until the flag is
    // cleared further down.
    panel->setJobRunning(true);
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::OverrideTab);
    // isHidden() tells whether the button itself was hidden, which works although the panel is not
    // on screen.
    EXPECT_TRUE(allOff->isHidden());
    // Only a change moves the tabs, so the user may look elsewhere meanwhile.
    tabs->setCurrentIndex(CNCControlWidget::GoToTab);
    panel->setJobRunning(true);
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::GoToTab);
    panel->setJobRunning(false);
    // The end of the job leads to Jog, not back to the Go To tab that was open just before.
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::JogTab);
    EXPECT_FALSE(allOff->isHidden());

    // Another controller keeps its tabs; the flag still follows.
    protocol.grbl = false;
    panel->setJobRunning(true);
    EXPECT_TRUE(panel->jobRunning());
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::JogTab);
    EXPECT_FALSE(allOff->isHidden());
}

TEST_F(ControlPanel, AFrameRunLeavesTheLayoutAlone)
{
    Protocol_GCode_Custom grbl(1);
    UserDeviceDef grblDevice;
    grblDevice.Settings.insert("GCodeFlavor", "grbl");
    grbl.SetDevice(&grblDevice);
    grbl.LoadDeviceSettings();
    auto* link = new FakeStreamLink;
    // The fake link stands in for the streaming connection, so the test can set by hand whether a
    // job is being sent.
    grbl.AttachStreamThread(link);
    grbl.pollIntervalMs = 2;
    theApp.protocol = &grbl;
    makePanel(&grblDevice);
    QTabWidget* tabs = find<QTabWidget>("tabWidget");

    // The last argument marks a frame run: 1 here, and 0 for the ordinary job below. A frame run
    // is streamed too, but IsJobStreaming must not count it.
    ASSERT_EQ(grbl.SendJob("G0 X0\nG0 X100\n", 0, 1), 0);
    link->busy = true;
    panel->setJobRunning(IsJobStreaming(&grbl));
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::JogTab);
    EXPECT_FALSE(find("pbAuxStop")->isHidden());

    link->busy = false;
    // Finishes the first run by hand, as no machine answers here. The link goes idle, the pending
    // command is dropped and the item is completed before the second job is sent.
    grbl.commandPending = false;
    grbl.CompleteItem(true);
    ASSERT_EQ(grbl.SendJob("G1 X10\n", 0, 0), 0);
    link->busy = true;
    panel->setJobRunning(IsJobStreaming(&grbl));
    EXPECT_EQ(tabs->currentIndex(), CNCControlWidget::OverrideTab);
    // The G-code protocol is local to this test, so the fixture's own is put back before it is
    // destroyed.
    theApp.protocol = &protocol;
}

TEST_F(ControlPanel, JogToolTipsNameTheModifierFactors)
{
    makePanel(&device);
    // The factors are listed for the X and Y arrows; the Z and diagonal tips name the direction
    // alone.
    EXPECT_EQ(find("pbJogXPos")->toolTip(), "Jog X+(Ctrl: 20%, Shift: 500%, Ctrl+Shift: 10%, Alt: 2%)");
    EXPECT_EQ(find("pbJogYNeg")->toolTip(), "Jog Y-(Ctrl: 20%, Shift: 500%, Ctrl+Shift: 10%, Alt: 2%)");
    EXPECT_EQ(find("pbJogZPos")->toolTip(), "Jog Z+");
    EXPECT_EQ(find("pbJogXNegYPos")->toolTip(), "Jog Diagonal X-/Y+");
    EXPECT_EQ(find("pbHome")->toolTip(), "Move the toolhead to the Home position");
    EXPECT_EQ(find("pbHome")->text(), "XYZ");
    EXPECT_EQ(find("pbZeroAll")->text(), "XYZ 0");
    EXPECT_EQ(find("pbZeroEdit")->text(), "Edit (W)");
    EXPECT_EQ(panel->xySpeed()->captionLabel()->text(), "Speed: XY:");
    EXPECT_EQ(panel->feedOverride()->titleLabel()->text(), "Feed:");
    EXPECT_EQ(find<QSpinBox>("sbSpindleSpeed")->maximum(), 60000);
    EXPECT_EQ(find<QSpinBox>("sbSpindleSpeed")->suffix(), " RPM");
}

TEST_F(ControlPanel, SpindleSpeedGoesToTheToolSettings)
{
    makePanel(&device);
    // The value reaches the tool settings at once, and the next M3 takes its S word from there:
    // S18000 instead of the S0 sent by default.
    find<QSpinBox>("sbSpindleSpeed")->setValue(18000);
    EXPECT_FLOAT_EQ(settings().spindleSpeed(), 18000);
    find("pbSpindle")->click();
    EXPECT_EQ(protocol.moves(), Calls { "Raw M3 S18000" });
}

TEST_F(ControlPanel, IconSizesFollowTheMainWindow)
{
    makePanel(&device);
    // The first size is for the jog pad, the second for the smaller command buttons. A jog button
    // is 1.625 times its icon, so 40 gives 65. The Z arrows are half as tall again: 97.5, cut to
    // 97.
    panel->SetIconSizes(QSize(40, 40), QSize(16, 16));
    EXPECT_EQ(find("pbJogXPos")->minimumSize(), QSize(65, 65));
    EXPECT_EQ(find("pbStop")->maximumSize(), QSize(65, 65));
    EXPECT_EQ(find("pbJogZPos")->minimumSize(), QSize(65, 97));
    EXPECT_EQ(find("pbHome")->maximumHeight(), 65);
    EXPECT_EQ(find("pbSpindle")->iconSize(), QSize(16, 16));
    EXPECT_EQ(find("pbSpindle")->minimumHeight(), 26);
    // This icon is four times as wide as the others at the same height.
    EXPECT_EQ(find("pbAuxStop")->iconSize(), QSize(64, 16));
    EXPECT_EQ(find("pbHomeX")->iconSize(), QSize(16, 16));
}

TEST_F(ControlPanel, TheReadoutsFollowTheToolState)
{
    makePanel(&device);
    state().UpdatePosition(AxisPosition(12.5f, -3, 4), OT_MACHINE, nullptr);
    state().UpdatePosition(AxisPosition(2.5f, 7, -1), OT_WORKPIECE, nullptr);
    // Positions can reach the readouts after UpdatePosition has returned, so the test waits for
    // the text, for up to ten seconds. Both positions were given before the wait starts.
    QTRY_COMPARE_WITH_TIMEOUT(
        panel->machineReadout()->axisLabel(0)->text(), QStringLiteral("X: 12.50"), 10000);
    EXPECT_EQ(panel->workpieceReadout()->axisLabel(1)->text(), "Y: 7.00");
    // Calling the handler directly updates the label at once, without a wait.
    panel->onMachinePosition(AxisPosition(1, 2));
    EXPECT_EQ(panel->machineReadout()->axisLabel(0)->text(), "X: 1.00");
}

class StopHost : public MainWindowPanelHost
{
public:
    StopHost() { install(this); }
    // Unregisters before the object goes, so no pointer to a destroyed host is left behind.
    ~StopHost() override { install(nullptr); }
    UserDeviceDef* lastLoadedProfileDevice() const override { return nullptr; }
    void EnableJobControls(bool) override { }
    void setJobPanelHoming(bool) override { }
    bool PressStop() override
    {
        ++presses;
        // True means the job panel took the stop; false tells the caller to stop the protocol
        // itself.
        return hasJobPanel;
    }
    int presses = 0;
    bool hasJobPanel = true;
};

TEST_F(ControlPanel, StopGoesThroughTheJobPanelWhenThereIsOne)
{
    makePanel(&device);
    // No host is installed yet, so the stop goes straight to the protocol.
    find("pbStop")->click();
    EXPECT_EQ(protocol.calls, Calls { "Stop" });
    {
        StopHost host;
        protocol.calls.clear();
        find("pbStop")->click();
        EXPECT_EQ(host.presses, 1);
        // One press must not stop twice: when the job panel has taken it, the protocol gets
        // nothing from here.
        EXPECT_TRUE(protocol.calls.isEmpty());
        host.hasJobPanel = false;
        find("pbStop")->click();
        EXPECT_EQ(protocol.calls, Calls { "Stop" });
    }
    protocol.calls.clear();
    // The host left with the block above, so this is the direct path again, and without a
    // connection nothing is sent.
    protocol.connected = false;
    find("pbStop")->click();
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST(CNCControlDock, IsTheMoveDockOfAnyArea)
{
    // Built without the panel fixture, so the dock and its panel must come up with no device set
    // for them.
    CNCControlDock dock;
    EXPECT_EQ(dock.objectName(), "Move");
    EXPECT_EQ(dock.windowTitle(), "Move");
    EXPECT_EQ(dock.allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(dock.features(),
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    ASSERT_NE(dock.controlWidget(), nullptr);
    EXPECT_EQ(dock.widget(), dock.controlWidget());
    // The dock asks for no more room than its panel needs at least.
    EXPECT_EQ(dock.sizeHint(), dock.controlWidget()->minimumSizeHint());
}

// Run with QM_SCREENSHOT_DIR set (under a real X server) to save a picture of
// the dock for a look by eye.
TEST_F(ControlPanel, ScreenshotOfTheMoveDockWithADevice)
{
    device.DisplayName = QStringLiteral("Shop Router");
    UserCoord park;
    park.Name = QStringLiteral("Park");
    park.IncludeZ = true;
    device.UserCoords = { park };
    protocol.continuousXY = true;
    state().UpdatePosition(AxisPosition(152.4f, 88.25f, -12.5f), OT_MACHINE, nullptr);
    state().UpdatePosition(AxisPosition(52.4f, 38.25f, 3.0f), OT_WORKPIECE, nullptr);
    CNCControlDock dock;
    CNCControlWidget* dockPanel = dock.controlWidget();
    // The dock makes its own panel, so the set-up is done here step by step: connect the signals,
    // then fill in units, settings and device.
    dockPanel->connectSignals();
    dockPanel->UpdateUnitLabels();
    dockPanel->ToolSettingsChanged(nullptr);
    dockPanel->UpdateForDevice(&device);
    dockPanel->SetIconSizes(QSize(32, 32), QSize(18, 18));
    control.OverrideSpeed_clicked(2);
    // At least 380 x 560, and larger where the dock's own hint is larger in either direction.
    dock.resize(dock.sizeHint().expandedTo(QSize(380, 560)));
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    // The readout shows "--" until a position arrives; waiting for it keeps the placeholder out of
    // the picture.
    QTRY_VERIFY_WITH_TIMEOUT(dockPanel->machineReadout()->axisLabel(0)->text() != "--", 10000);
    saveScreenshot(&dock, "move-dock.png");
    QTabWidget* tabs = dockPanel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(CNCControlWidget::GoToTab);
    saveScreenshot(&dock, "move-dock-goto.png");
    tabs->setCurrentIndex(CNCControlWidget::OverrideTab);
    saveScreenshot(&dock, "move-dock-override.png");
}

// The jog pad's sizes by icon size; 32 x 32 is where the form starts.
TEST_F(ControlPanel, JogButtonsScaleWithTheIconSize)
{
    makePanel(&device);
    CNCJogWidget* jog = panel->jogWidget();
    // Minimum and maximum must agree, which fixes a button's size. Home is checked by height
    // alone, so its width is left free.
    const auto expectSizes = [&](QSize square, QSize tall, QSize icon, QSize tallIcon) {
        for (const char* name : { "pbJogYPos", "pbJogYNeg", "pbJogXPos", "pbJogXNeg", "pbJogXNegYPos",
                 "pbJogXPosYPos", "pbJogXNegYNeg", "pbJogXPosYNeg", "pbStop" }) {
            EXPECT_EQ(find(name)->minimumSize(), square) << name;
            EXPECT_EQ(find(name)->maximumSize(), square) << name;
            EXPECT_EQ(find(name)->iconSize(), icon) << name;
        }
        for (const char* name : { "pbJogZPos", "pbJogZNeg" }) {
            EXPECT_EQ(find(name)->minimumSize(), tall) << name;
            EXPECT_EQ(find(name)->maximumSize(), tall) << name;
            EXPECT_EQ(find(name)->iconSize(), tallIcon) << name;
        }
        EXPECT_EQ(find("pbHome")->minimumHeight(), square.height());
        EXPECT_EQ(find("pbHome")->maximumHeight(), square.height());
        EXPECT_EQ(find("pbHome")->iconSize(), icon);
    };
    // The sizes before any call to setButtonIconSize: 32 x 1.625 is 52, and 52 x 1.5 is 78.
    EXPECT_EQ(jog->iconSize(), QSize(32, 32));
    EXPECT_EQ(find("pbJogZPos")->iconSize(), QSize(32, 48));
    EXPECT_EQ(find("pbJogZPos")->minimumSize(), QSize(52, 78));

    const struct
    {
        // Width and height scale separately, as the 16 x 24 row shows: 16 gives 26 and 24 gives
        // 39. The tall height 39 x 1.5 is 58.5, cut to 58, and the tall icon is 24 x 1.5 = 36.
        QSize icon, square, tall, tallIcon;
    } cases[] = {
        { { 24, 24 }, { 39, 39 }, { 39, 58 }, { 24, 36 } },
        { { 32, 32 }, { 52, 52 }, { 52, 78 }, { 32, 48 } },
        { { 20, 20 }, { 33, 33 }, { 32, 48 }, { 20, 30 } }, // 32.5 rounds away from zero, truncates
        { { 16, 24 }, { 26, 39 }, { 26, 58 }, { 16, 36 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.icon.width() << " x " << c.icon.height());
        jog->setButtonIconSize(c.icon);
        EXPECT_EQ(jog->iconSize(), c.icon);
        expectSizes(c.square, c.tall, c.icon, c.tallIcon);
    }

    // The size already applied is left alone, even over hand-made changes.
    find("pbStop")->setMinimumSize(10, 10);
    // 16 x 24 is the last row of the table, so it is the size now in force. Adding a row after it
    // would make this call apply sizes again and undo the 10 x 10.
    jog->setButtonIconSize(QSize(16, 24));
    EXPECT_EQ(find("pbStop")->minimumSize(), QSize(10, 10));
}

// Run with QM_SCREENSHOT_DIR set (under a real X server) to see the jog pad
// at the small icon size.
TEST_F(ControlPanel, ScreenshotOfTheJogPadAtSmallIcons)
{
    protocol.continuousXY = true;
    makePanel(&device);
    panel->SetIconSizes(QSize(24, 24), QSize(16, 16));
    CNCJogWidget* jog = panel->jogWidget();
    // Both buttons are looked up while the jog pad is still inside the panel; once it is taken
    // out, a search from the panel would not find them.
    QPushButton* right = find("pbJogXPos");
    QPushButton* up = find("pbJogZPos");
    // Without a parent the pad becomes a window of its own, which can be shown and photographed
    // apart from the rest of the panel.
    jog->setParent(nullptr);
    jog->resize(jog->sizeHint());
    jog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jog));
    EXPECT_EQ(right->size(), QSize(39, 39));
    EXPECT_EQ(up->size(), QSize(39, 58));
    saveScreenshot(jog, "jog-pad-24.png");
    // Gives the pad back to the panel, which then deletes it with its other children.
    jog->setParent(panel.get());
}

} // namespace
