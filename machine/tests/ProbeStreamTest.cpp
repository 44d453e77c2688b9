// The probing page end to end: the custom G-code protocol and its stream
// thread on a serial link to the test controller.
#include "FakeController.h"
#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCProbeWizardDialog.h"
#include "machine/widgets/CNCProbeWizardExecute.h"
#include "machine/widgets/CNCProbeWizardSelectAxes.h"
#include "machine/widgets/CNCProbeWizardSelectProbe.h"
#include "machine/widgets/ProbeProgressPopup.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

struct ProbeStream : ::testing::Test
{
    // Brings up the complete chain: a pseudo-terminal with the test controller behind it, a device
    // that names it as its port, the protocol with its stream thread, and the global pointers the
    // wizard works with. An ASSERT that fails here keeps the test body from running.
    void SetUp() override
    {
        // The machine position reported here is where each sequence starts, and X100 Y50 turns up
        // again in the move back.
        fake.statusReport = "<Idle|MPos:100.000,50.000,-5.000|FS:0,0>";
        const QString path = fake.OpenPty();
        ASSERT_FALSE(path.isEmpty());
        DeviceProfile::FromJson(
            device, QJsonObject { { "Width", 300 }, { "Height", 200 }, { "XYOrigin", 0 } });
        device.Settings.insert("GCodeFlavor", "grbl");
        device.Settings.insert("TargetPort", path);
        device.Settings.insert("SuppressComments", true);
        device.Settings.insert("AllowSettingsFetch", false);
        protocol.msgCallback = &messages;
        protocol.SetDevice(&device);
        protocol.SetConnection(&serial);
        serial.Connect();
        ASSERT_TRUE(protocol.Init());
        auto* thread = static_cast<Protocol_GCode_Thread*>(protocol.StreamThread());
        // Waits until the connection sequence is over and the protocol is idle. The tests count
        // lines from a starting point, and late start-up traffic would fall into their range.
        ASSERT_TRUE(FakeController::WaitFor(
            [&] { return protocol.IsConnected() && thread->ConnectStep() >= 6 && !protocol.IsBusy(); }, 8000))
            << messages.Dump().toStdString();
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        MainWindowWidget = &mainWindow;
        TheMachineControl = &control;
        theApp.controlUnits.SetType(0);
        theApp.designUnits.SetType(0);
        SetMessageBoxResponder(&boxes);
        // This is global and could still hold an alarm from an earlier test, which would be taken
        // for one raised here.
        LastDeviceAlarm.clear();

        cncProbeDef block;
        block.SetName("Block");
        block.SetType(PT_BLOCK);
        block.SetTipDiameter(3.0f);
        // Both edges get a search distance of their own, so the X and the Y job can be told apart
        // only by their axis letter.
        block.SetXSearch(10.0f);
        block.SetYSearch(10.0f);
        // The library dialog always stores the offsets of a block.
        block.SetProbeOffset(AxisPosition(0, 0, 0));
        library = { { "Block", block } };
    }
    // The order matters. The dialog goes first because it works with the library and the global
    // pointers, then the pointers are cleared, and the protocol with its thread is shut down
    // before the serial link it uses is closed.
    void TearDown() override
    {
        dialog.reset();
        SetMessageBoxResponder(nullptr);
        TheMachineControl = nullptr;
        MainWindowWidget = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        protocol.Shutdown();
        serial.Close();
        theApp.toolModel.Reset();
    }
    // Walks the wizard as a user would: choose the block, tick the edges, move on to the probing
    // page. The returned page belongs to the dialog and is valid until the dialog is replaced or
    // reset.
    CNCProbeWizardExecute* probingPage(bool x, bool y)
    {
        dialog = std::make_unique<CNCProbeWizardDialog>(&library);
        CNCProbeWizardWidget* w = dialog->wizard();
        w->probePage()->_on_pbProbeBlockClicked();
        w->axesPage()->box("cbXPos")->setChecked(x);
        w->axesPage()->box("cbYPos")->setChecked(y);
        w->goNext();
        w->goNext();
        // Catches a page that refused to let the wizard go on; the page returned below would then
        // not be the current one.
        EXPECT_EQ(w->currentIndex(), 3);
        return w->probingPage();
    }
    // Finds the first received line with this beginning at or after from and returns -1 if there
    // is none. Passing the index of an earlier match is how the tests check order.
    int firstLine(const QByteArray& start, int from = 0) const
    {
        const QList<QByteArray> lines = fake.Lines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) return i;
        return -1;
    }
    QString Lines() const { return QString::fromLatin1(fake.Lines().join(" | ")); }

    // Declared first and so destroyed last, after the serial link and the protocol that talk to
    // it.
    FakeController fake;
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { 1 };
    RecordingCallback messages;
    Connection_Serial_Async serial;
    Core_MachineControl control;
    QWidget mainWindow;
    RecordingMessageBoxResponder boxes;
    ProbeLibrary library;
    // Declared after the library it points to and therefore destroyed before it, even without the
    // reset in TearDown.
    std::unique_ptr<CNCProbeWizardDialog> dialog;
};

} // namespace

TEST_F(ProbeStream, ExecuteOnAllProbesXThenYThenReturnsToTheStart)
{
    CNCProbeWizardExecute* page = probingPage(true, true);
    // Lines up to here belong to the connection and are left out of the search.
    const int before = fake.LineCount();
    page->probeAll();
    // The last move may still be under way when probeAll() returns, so the lines are read only
    // after the protocol is idle and its command slot is free.
    ASSERT_TRUE(
        FakeController::WaitFor([&] { return !protocol.IsBusy() && protocol.commandSlotFree; }, 8000));
    const int x = firstLine("G38.2 X", before);
    // An ASSERT, because this index is where the search for Y starts. The title and text of the
    // first message box are printed, since a failed send would be reported there.
    ASSERT_GE(x, 0) << Lines().toStdString() << " / " << boxes.requests.value(0).title.toStdString() << ": "
                    << boxes.requests.value(0).text.toStdString();
    // Searching from the X line makes a Y probe that came too early count as missing.
    const int y = firstLine("G38.2 Y", x);
    ASSERT_GT(y, x) << Lines().toStdString();
    // Then back to where the sequence started, in machine coordinates.
    EXPECT_GT(firstLine("G53 G0 X100Y50", y), y) << Lines().toStdString();
    EXPECT_TRUE(boxes.requests.isEmpty()) << boxes.requests.value(0).title.toStdString();
}

TEST_F(ProbeStream, EscapeInThePopupStopsAndNoFurtherAxisIsProbed)
{
    CNCProbeWizardExecute* page = probingPage(true, true);
    // Slows the controller's answers so that the popup stays open for several ticks of the 20 ms
    // timer.
    fake.lineDelayMs = 150;
    int escapes = 0;
    // probeAll() returns only when the sequence has ended, so the key press has to come from a
    // timer that fires in the event loop running during the wait.
    QTimer escape;
    escape.setInterval(20);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* popup = qobject_cast<ProbeProgressPopup*>(top);
            // Escape is pressed only while a job is running. Pressed earlier, it would not show
            // that a started job is stopped.
            if (!popup || !popup->isVisible() || !protocol.IsBusy()) continue;
            QTest::keyClick(popup, Qt::Key_Escape);
            ++escapes;
        }
    });
    escape.start();
    const int before = fake.LineCount();
    page->probeAll();
    // Stopped right after the sequence, so that no later popup can receive the key.
    escape.stop();
    // Without at least one key press, the missing Y probe would prove nothing about Escape.
    EXPECT_GE(escapes, 1);
    fake.lineDelayMs = 0;
    ASSERT_TRUE(FakeController::WaitFor([&] { return !protocol.IsBusy(); }, 8000));
    EXPECT_GT(fake.LineCount(), before) << "the X job had started";
    // The cancelled wait counts as a failure of X, which ends the sequence: neither the Y probe
    // nor the move back to X100 Y50 may be sent.
    EXPECT_EQ(firstLine("G38.2 Y", before), -1) << Lines().toStdString();
    EXPECT_EQ(firstLine("G53 G0 X100Y50", before), -1) << Lines().toStdString();
}
