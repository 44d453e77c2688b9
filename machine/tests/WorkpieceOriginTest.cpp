// The zero panel's "Workpiece Origin" dialog.
#include "PanelTestSupport.h"

#include "controls/QNumEntry.h"
#include "machine/widgets/CNCZeroWidget.h"
#include "machine/widgets/WorkpieceOriginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

using Calls = QStringList;

// Gives each test a 300 by 200 device with a known origin, and opens the dialog through the zero
// panel's own button, so that the recorded protocol calls are those a user's click would cause.
class WorkpieceOrigin : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        device.Width = 300;
        device.Height = 200;
        device.Depth = 0;
        device.XYOrigin = 0;
        // Work 10,20,-15 at machine 110,60,-5: the origin is 100,40,10.
        state().UpdatePosition(AxisPosition(110, 60, -5), OT_MACHINE, nullptr);
        // Each origin coordinate is machine minus work: 110 - 10 = 100, 60 - 20 = 40 and -5 -
        // (-15) = 10.
        state().UpdatePosition(AxisPosition(10, 20, -15), OT_WORKPIECE, nullptr);
        makePanel(&device);
        zero = panel->zeroWidget();
    }
    // Runs the dialog: edit is given it while it is open, then OK or Cancel.
    void run(const std::function<void(WorkpieceOriginDialog&)>& edit, bool accept = true)
    {
        bool ran = false;
        // The click further down does not return until the dialog closes. The work is therefore
        // queued first and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = zero->findChild<WorkpieceOriginDialog*>();
            // A failed ASSERT leaves just this lambda, with ran still false, so the check after
            // the click fails too.
            ASSERT_NE(dialog, nullptr);
            ran = true;
            edit(*dialog);
            if (accept)
                dialog->findChild<QPushButton*>(QStringLiteral("pbOK"))->click();
            else
                dialog->findChild<QPushButton*>(QStringLiteral("pbCancel"))->click();
        });
        find("pbZeroEdit")->click();
        EXPECT_TRUE(ran);
    }
    // Types into a field as the user does, finishing the edit.
    static void type(WorkpieceOriginDialog& dialog, int axis, const char* text)
    {
        QNumEntry* field = dialog.entry(axis);
        field->lineEdit()->setText(QString::fromLatin1(text));
        // Setting the text from code does not emit Qt's editingFinished signal, so the step that
        // takes the text over as the field's value is called directly.
        field->lineEdit_updateValueAfterEdit();
    }

    CNCZeroWidget* zero = nullptr;
};

TEST_F(WorkpieceOrigin, OkWithoutChangesSendsNothing)
{
    run([](WorkpieceOriginDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Workpiece Origin");
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblCaption"))->text(),
            "Edit Workplace Origin Coordinates:");
        EXPECT_EQ(dialog.entry(0)->lineEdit()->text(), "100.00 mm");
        EXPECT_EQ(dialog.entry(1)->lineEdit()->text(), "40.00 mm");
        // Z runs negative from its origin here: 10 does not fit and shows the limit.
        EXPECT_EQ(dialog.entry(2)->lineEdit()->text(), "0.00 mm");
    });
    // Z shows 0 against an origin of 10, yet OK sends nothing: a difference that comes from the
    // field's limit does not count as an edit.
    EXPECT_TRUE(protocol.calls.isEmpty()) << protocol.calls.join(", ").toStdString();
    // X does change here, from 100 to 55, but the false argument closes the dialog with Cancel.
    run([](WorkpieceOriginDialog& dialog) { type(dialog, 0, "55"); }, false);
    EXPECT_TRUE(protocol.calls.isEmpty());
}

TEST_F(WorkpieceOrigin, OnlyAxesChangedByAThousandthAreSent)
{
    // 0.0005 away from 40 is below the threshold, while 40.001 reaches it. The field displays two
    // decimals, yet the third one typed arrives in the call.
    run([](WorkpieceOriginDialog& dialog) { type(dialog, 1, "40.0005"); });
    EXPECT_TRUE(protocol.calls.isEmpty()) << protocol.calls.join(", ").toStdString();
    run([](WorkpieceOriginDialog& dialog) { type(dialog, 1, "40.001"); });
    EXPECT_EQ(protocol.calls, Calls({ "OverrideWorkpieceZero 1 40.001", "InvalidatePosition" }));
    // The protocol keeps adding to this list, so it is emptied to compare the next run by itself.
    protocol.calls.clear();
    run([](WorkpieceOriginDialog& dialog) {
        // Z is typed before X, but the calls come in axis order, each followed by its own
        // InvalidatePosition.
        type(dialog, 2, "-7.5");
        type(dialog, 0, "12");
    });
    EXPECT_EQ(protocol.calls,
        Calls({ "OverrideWorkpieceZero 0 12", "InvalidatePosition", "OverrideWorkpieceZero 2 -7.5",
            "InvalidatePosition" }));
    EXPECT_TRUE(state().flagA());
}

TEST_F(WorkpieceOrigin, RangesFollowTheDeviceTravel)
{
    // XYOrigin 1 and 3 make X run from -300 to 0, and 2 and 3 make Y run from -200 to 0. ZOrigin 0
    // puts the Z range below zero and 1 above it. A depth of 0 gives a Z travel of 800; otherwise
    // the depth is the travel.
    const struct
    {
        int xyOrigin, zOrigin;
        float depth;
        float xMin, xMax, yMin, yMax, zMin, zMax;
    } cases[] = {
        { 0, 0, 0, 0, 300, 0, 200, -800, 0 },
        { 1, 1, 0, -300, 0, 0, 200, 0, 800 },
        { 2, 0, 50, 0, 300, -200, 0, -50, 0 },
        { 3, 1, 50, -300, 0, -200, 0, 0, 50 },
    };
    for (const auto& c : cases) {
        device.XYOrigin = c.xyOrigin;
        device.ZOrigin = c.zOrigin;
        device.Depth = c.depth;
        // Built anew in each pass, after the device has been changed, and never shown: the ranges
        // are there once it is constructed.
        WorkpieceOriginDialog dialog({ 0, 0, 0 }, &device);
        EXPECT_FLOAT_EQ(dialog.entry(0)->metricMin, c.xMin) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(0)->metricMax, c.xMax) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(1)->metricMin, c.yMin) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(1)->metricMax, c.yMax) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(2)->metricMin, c.zMin) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(2)->metricMax, c.zMax) << c.xyOrigin;
        // The inch limit is the same length as the metric one: 50 mm is about 1.9685 in, and times
        // 25.4 that is 50 again.
        EXPECT_FLOAT_EQ(dialog.entry(2)->inchMax * 25.4f, c.zMax) << c.xyOrigin;
        EXPECT_FLOAT_EQ(dialog.entry(0)->inchStep, 0.125f);
        EXPECT_EQ(dialog.entry(0)->inchDecimals, 3);
        EXPECT_EQ(dialog.entry(0)->metricDecimals, 2);
    }
}

TEST_F(WorkpieceOrigin, InchUnitsShowInchesAndSendMillimetres)
{
    // The origin stays in millimetres and is converted for display: 100 / 25.4 = 3.937 and 40 /
    // 25.4 = 1.575. Going back, the 4 typed below is sent as 4 * 25.4 = 101.6.
    theApp.controlUnits.SetType(3);
    run([](WorkpieceOriginDialog& dialog) {
        EXPECT_EQ(dialog.entry(0)->lineEdit()->text(), "3.937 in");
        EXPECT_EQ(dialog.entry(1)->lineEdit()->text(), "1.575 in");
        type(dialog, 0, "4");
    });
    // Stops the test on a wrong count, as the next line reads the first call.
    ASSERT_EQ(protocol.calls.size(), 2);
    EXPECT_EQ(protocol.calls[0], "OverrideWorkpieceZero 0 101.6");
}

} // namespace
