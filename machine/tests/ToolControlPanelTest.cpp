// The compact tool-control panel, which no window places: its slots alone.
#include "MachineTestSupport.h"

#include "core/JsonMembers.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCToolControlWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The slots under test write the control and design units in theApp, which outlives a test, so the
// fixture saves both types before each test and puts them back after. Otherwise the result of one
// test would depend on those run before it.
class ToolControlPanel : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        savedControl = theApp.controlUnits.type;
        savedDesign = theApp.designUnits.type;
    }
    void TearDown() override
    {
        theApp.controlUnits.SetType(savedControl);
        theApp.designUnits.SetType(savedDesign);
        MachineFixture::TearDown();
    }
    // A missing child is reported by name but does not stop the test, and null is returned. The
    // name therefore has to match a real child wherever a call is chained onto the result.
    template<typename T> T* find(CNCToolControlWidget& panel, const char* name)
    {
        T* widget = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    int savedControl = 0, savedDesign = 0;
};

TEST_F(ToolControlPanel, LinkingBringsMetricDesignUnitsToInchControlUnits)
{
    theApp.controlUnits.SetType(3);
    theApp.designUnits.SetType(1);
    // Stored before the panel is built, because the link box takes its state from the device then;
    // with no setting it would start checked.
    WriteJsonBool(device.Settings, QLatin1StringView("LinkDesignAndControlUnits"), false);
    CNCToolControlWidget panel;
    EXPECT_FALSE(find<QCheckBox>(panel, "chkLinkUnits")->isChecked());
    // Type 3 sits at index 2: the chooser's rows are not the type numbers.
    EXPECT_EQ(find<QComboBox>(panel, "cmbControlUnits")->currentIndex(), 2);
    // Created after the setup, so the list holds just what the slot call causes.
    EventRecorder events;
    panel._onChkLinkUnitsClicked(true);
    EXPECT_TRUE(device.Settings.value("LinkDesignAndControlUnits").toBool());
    EXPECT_EQ(theApp.designUnits.type, 3);
    EXPECT_EQ(preferences.units, 3);
    // Compares the whole list, so the order and the number of events count as well.
    EXPECT_EQ(events.types,
        QList<int>({ LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
}

TEST_F(ToolControlPanel, LinkingWithBothMetricOnlyStoresTheSetting)
{
    theApp.controlUnits.SetType(0);
    theApp.designUnits.SetType(1);
    CNCToolControlWidget panel;
    EXPECT_TRUE(find<QCheckBox>(panel, "chkLinkUnits")->isChecked()) << "on when the device has no setting";
    EventRecorder events;
    panel._onChkLinkUnitsClicked(false);
    // The default of true makes a missing value fail here, so false must really have been stored.
    EXPECT_FALSE(device.Settings.value("LinkDesignAndControlUnits").toBool(true));
    panel._onChkLinkUnitsClicked(true);
    EXPECT_TRUE(device.Settings.value("LinkDesignAndControlUnits").toBool());
    // Types 0 and 1 differ but both are metric, so linking leaves the design units at 1 and sends
    // no event.
    EXPECT_EQ(theApp.designUnits.type, 1);
    EXPECT_TRUE(events.types.isEmpty());

    // Without a device there is nothing to store.
    theApp.currentDevice = nullptr;
    // The same mix of inch and metric as in the test above, where linking changed the design
    // units; with no device they stay at 1.
    theApp.controlUnits.SetType(3);
    panel._onChkLinkUnitsClicked(true);
    EXPECT_EQ(theApp.designUnits.type, 1);
}

TEST_F(ToolControlPanel, UnitsSpindleAndButtons)
{
    theApp.controlUnits.SetType(0);
    CNCToolControlWidget panel;
    QComboBox* chooser = find<QComboBox>(panel, "cmbControlUnits");
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemData(2).toInt(), 3);
    EXPECT_EQ(chooser->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(find<QSpinBox>(panel, "sbSpindleSpeed")->maximum(), 60000);
    EXPECT_EQ(find<QPushButton>(panel, "pbProbing")->text(), "Probing");
    EXPECT_TRUE(find<QPushButton>(panel, "pbCoolant")->isCheckable());

    // The panel makes no connections: clicking does nothing until an owner wires it.
    chooser->setCurrentIndex(1);
    EXPECT_NE(theApp.controlUnits.type, 1);
    panel._onCmbControlUnitsChanged(1);
    EXPECT_EQ(theApp.controlUnits.type, 1);

    panel._onSbSpindleSpeedValueChanged(8000);
    EXPECT_FLOAT_EQ(settings().spindleSpeed(), 8000);
    panel._onPbSpindleClicked();
    // The speed stored through the spin box slot is the one the spindle button sends: 8000 becomes
    // S8000.
    EXPECT_EQ(protocol.moves(), QStringList { "Raw M3 S8000" });
    EXPECT_TRUE(find<QPushButton>(panel, "pbSpindle")->isChecked());
    panel._onPbSpindleClicked();
    EXPECT_FALSE(find<QPushButton>(panel, "pbSpindle")->isChecked());
}

} // namespace
