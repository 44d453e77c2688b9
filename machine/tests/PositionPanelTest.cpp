// The Go To tab: saved positions, reading the position, moves within the travel.
#include "PanelTestSupport.h"

#include "FakeStreamLink.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/DeviceProfile.h"
#include "controls/StoredCoordinatesEditor.h"
#include "machine/widgets/CNCPositionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QTimer>
#include <QTreeWidget>

namespace {

using Calls = QStringList;

// Mind the order of the two flags: includeZ comes first and adds the {Z} to the entry's text,
// workpiece comes second and picks W: over M:.
UserCoord coord(const char* name, float x, float y, float z, bool includeZ, bool workpiece)
{
    UserCoord c;
    c.Name = QString::fromLatin1(name);
    c.XPos = x;
    c.YPos = y;
    c.ZPos = z;
    c.IncludeZ = includeZ;
    c.WorkpieceCoord = workpiece;
    return c;
}

// The panel over a device with two saved positions that differ in both respects the tests care
// about: entry 0, Corner, is in the workpiece frame without Z, and entry 1, Park, is in the
// machine frame with Z -2. Tests choose them by index, so their order matters.
class PositionPanel : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Set before makePanel, which brings the panel up to date for the device; a later change
        // to the list shows only after RebuildSavedPositions.
        device.UserCoords
            = { coord("Corner", 5, 6, 0, false, true), coord("Park", 250, 180, -2, true, false) };
        makePanel(&device);
        // Looked up only now, as find searches the panel that makePanel has just built. The panel
        // owns both widgets, so the pointers end with it.
        chooser = find<QComboBox>("cbSavedPositions");
        workpiece = find<QCheckBox>("cbOrigin");
    }
    double field(const char* name) const { return find<QDoubleSpinBox>(name)->value(); }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < chooser->count(); ++i)
            out << chooser->itemText(i);
        return out;
    }

    QComboBox* chooser = nullptr;
    QCheckBox* workpiece = nullptr;
};

TEST_F(PositionPanel, SavedPositionsAreListedWithTheirFrameAndZ)
{
    EXPECT_EQ(entries(), QStringList({ "W: Corner", "M: Park {Z}" }));
    EXPECT_EQ(chooser->currentIndex(), -1);

    // Start from the opposite of Park, the workpiece frame and Z 9, so that choosing it has to
    // change both.
    workpiece->click();
    ASSERT_TRUE(workpiece->isChecked());
    find<QDoubleSpinBox>("sbZ")->setValue(9);
    // Stands in for the user's pick: Qt sends activated only for a user's choice, not for
    // setCurrentIndex. Emitting it leaves the current index as it was.
    emit chooser->activated(1);
    EXPECT_FALSE(workpiece->isChecked());
    EXPECT_EQ(settings().positionFrame(), OT_MACHINE);
    EXPECT_DOUBLE_EQ(field("sbX"), 250);
    EXPECT_DOUBLE_EQ(field("sbY"), 180);
    EXPECT_DOUBLE_EQ(field("sbZ"), -2);
    EXPECT_TRUE(protocol.calls.isEmpty()) << "choosing does not move";

    // Without Z the field keeps what it had.
    emit chooser->activated(0);
    EXPECT_TRUE(workpiece->isChecked());
    EXPECT_EQ(settings().positionFrame(), OT_WORKPIECE);
    EXPECT_DOUBLE_EQ(field("sbX"), 5);
    // Corner's stored Z is 0, so -2 is what Park left in the field.
    EXPECT_DOUBLE_EQ(field("sbZ"), -2);

    // Nothing without a protocol or for an entry that is gone.
    theApp.protocol = nullptr;
    // Entry 1 would put 250 in X and entry 5 is past the end of the two. The protocol is back
    // before the second try, so that one tests the index alone. X still at Corner's 5 shows that
    // neither was taken.
    emit chooser->activated(1);
    theApp.protocol = &protocol;
    emit chooser->activated(5);
    EXPECT_DOUBLE_EQ(field("sbX"), 5);
}

TEST_F(PositionPanel, ValuesShowInTheControlUnits)
{
    theApp.controlUnits.SetType(3);
    panel->UpdateUnitLabels();
    EXPECT_EQ(find<QDoubleSpinBox>("sbX")->suffix(), " in");
    emit chooser->activated(1);
    // 250 mm is about 9.8425 in; the tolerance leaves room for a field that rounds to two
    // decimals.
    EXPECT_NEAR(field("sbX"), 250 / 25.4, 0.005);

    // The position is given in millimetres: 25.4, 50.8 and -12.7 must read as 1, 2 and -0.5 in.
    state().UpdatePosition(AxisPosition(25.4f, 50.8f, -12.7f), OT_MACHINE, nullptr);
    find("pbGetY")->click();
    EXPECT_NEAR(field("sbY"), 2.0, 1e-6);
    EXPECT_NEAR(field("sbX"), 250 / 25.4, 0.005);
    find("pbGetAll")->click();
    EXPECT_NEAR(field("sbX"), 1.0, 1e-6);
    EXPECT_NEAR(field("sbZ"), -0.5, 1e-6);
    // One query for each click: reading all the axes asks the machine once, not once per axis.
    EXPECT_EQ(protocol.calls, Calls({ "QueryPosition", "QueryPosition" }));

    // Moves go in millimetres.
    protocol.calls.clear();
    find("pbGoToX")->click();
    EXPECT_EQ(protocol.moves(), Calls { "JogXYZ 25.4 - - 25 5 0 1" });
}

TEST_F(PositionPanel, OtherPanelsChangeTheFrameButNotTheTypedTarget)
{
    find<QDoubleSpinBox>("sbX")->setValue(42);
    settings().setPositionFrame(OT_WORKPIECE, nullptr);
    panel->ToolSettingsChanged(nullptr);
    EXPECT_TRUE(workpiece->isChecked());
    EXPECT_DOUBLE_EQ(field("sbX"), 42);
    // The second argument names who made the change. Here it is the panel's own widget, so the box
    // stays on workpiece although the setting now says machine.
    settings().setPositionFrame(OT_MACHINE, panel->positionWidget());
    panel->ToolSettingsChanged(panel->positionWidget());
    EXPECT_TRUE(workpiece->isChecked()) << "the panel's own change is not written back";
}

TEST_F(PositionPanel, ManagingKeepsTheChosenEntryWhileItsNameExists)
{
    state().UpdatePosition(AxisPosition(11, 22, 33), OT_MACHINE, nullptr);
    // Choosing Park fills the fields with 250, 180 and -2; the editor must still be given the
    // machine's position, 11, 22 and 33. The index is set separately, as the signal does not move
    // it.
    emit chooser->activated(1);
    chooser->setCurrentIndex(1);
    StoredCoordinatesEditor* seen = nullptr;
    float given[3] = {};
    bool zGiven = false;
    // The editor runs modally; delete the first entry in it and accept.
    QTimer::singleShot(0, [&] {
        seen = panel->findChild<StoredCoordinatesEditor*>();
        ASSERT_NE(seen, nullptr);
        // Copied while the editor is open: after the click the pointer is only compared with null,
        // never followed.
        given[0] = seen->newPositionX;
        given[1] = seen->newPositionY;
        given[2] = seen->newPositionZ;
        zGiven = seen->zAxisAvailable;
        auto* tree = seen->findChild<QTreeWidget*>(QStringLiteral("twList"));
        tree->setCurrentItem(tree->topLevelItem(0));
        seen->on_pbDelete_clicked();
        seen->on_buttonBox_accepted();
        seen->accept();
    });
    // Returns only when the editor has closed, so the timer has to be set before it; it fires in
    // the editor's own event loop.
    find("pbManagePositions")->click();
    ASSERT_NE(seen, nullptr);
    EXPECT_FLOAT_EQ(given[0], 11);
    EXPECT_FLOAT_EQ(given[1], 22);
    EXPECT_FLOAT_EQ(given[2], 33);
    EXPECT_TRUE(zGiven);
    EXPECT_EQ(entries(), QStringList { "M: Park {Z}" });
    // Park was entry 1 and is entry 0 now that Corner is gone: the choice follows the name, not
    // the index.
    EXPECT_EQ(chooser->currentIndex(), 0);

    // A name that is gone leaves nothing chosen; a cancelled editor changes nothing.
    device.UserCoords = { coord("Other", 1, 1, 0, false, false) };
    panel->positionWidget()->RebuildSavedPositions();
    EXPECT_EQ(chooser->currentIndex(), -1);
    QTimer::singleShot(0, [&] { panel->findChild<StoredCoordinatesEditor*>()->reject(); });
    find("pbManagePositions")->click();
    EXPECT_EQ(entries(), QStringList { "M: Other" });
}

TEST_F(PositionPanel, WithoutADeviceTheListIsEmpty)
{
    // The list is read from the application's current device, not from the one makePanel was
    // given.
    theApp.currentDevice = nullptr;
    panel->positionWidget()->RebuildSavedPositions();
    EXPECT_EQ(chooser->count(), 0);
}

// The travel limit comes from the custom protocol's clamp.
TEST_F(PositionPanel, GoToBeyondTheTravelStopsAtTheLimitAndShowsIt)
{
    UserDeviceDef router;
    DeviceProfile::FromJson(router, QJsonObject { { "Width", 300 }, { "Height", 200 }, { "XYOrigin", 0 } });
    router.Settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom grbl(1);
    grbl.SetDevice(&router);
    grbl.LoadDeviceSettings();
    auto* link = new FakeStreamLink;
    grbl.AttachStreamThread(link);
    grbl.pollIntervalMs = 2;
    theApp.protocol = &grbl;
    theApp.currentDevice = &router;

    find<QDoubleSpinBox>("sbX")->setValue(2500);
    find("pbGoToX")->click();
    // With a width of 300 from origin 0, the 2500 typed stops at 299, one millimetre inside the
    // edge, and the field is corrected to match.
    EXPECT_DOUBLE_EQ(field("sbX"), 299);
    const QByteArray sent = grbl.jobChunks.join();
    EXPECT_TRUE(sent.contains("X299")) << sent.constData();
    // grbl is local to this test, so the application must not keep pointing at it once the test
    // returns.
    theApp.protocol = &protocol;
}

} // namespace
